"""Window cases under Xvfb, with no window manager ("none") or under openbox.

Usage: window_manager.py <ornavel> <work dir holding elements.csv and model.ppm> <none|openbox>
The program runs on a terminal (so its keys come from the window); every
screenshot of the window is cut into the picture and its bars: the picture
must be the in-memory model scaled by the largest whole factor that fits,
centred, and everything around it black.
"""
import os
import subprocess
import sys
import time

from harness import xwin
from harness.ppm import parse as load_ppm
from harness.report import Report
from harness.run import Program, describe
from harness.xwin import screenshot, xdotool

program, work, manager = sys.argv[1], sys.argv[2], sys.argv[3]
SCREEN = (1280, 1024)
report = Report(f"window_manager [{manager}]")
fail = report.fail


with open(os.path.join(work, "model.ppm"), "rb") as f:
    _, _, MODEL = load_ppm(f.read())


def picture_problem(shot, want_size=None):
    """None when the shot is the model, whole and centred at a whole factor, on black."""
    if shot is None:
        return "no screenshot"
    w, h, rgb = shot
    if len(rgb) != 3 * w * h:
        return f"a screenshot of {len(rgb)} bytes for {w}x{h}"
    if want_size is not None and (w, h) != want_size:
        return f"window {w}x{h}, expected {want_size[0]}x{want_size[1]}"
    factor = min(w // 320, h // 200)
    if factor < 1:
        return f"window {w}x{h} smaller than one picture"
    left, top = (w - 320 * factor) // 2, (h - 200 * factor) // 2
    for y in range(h):
        row = rgb[3 * w * y:3 * w * (y + 1)]
        py = (y - top) // factor
        inside_rows = top <= y < top + 200 * factor
        if not inside_rows:
            if row.count(0) != len(row):
                return f"row {y} above or below the picture is not black"
            continue
        if row[:3 * left].count(0) != 3 * left or row[3 * (left + 320 * factor):].count(0) != len(row) - 3 * (left + 320 * factor):
            return f"row {y}: the bars beside the picture are not black"
        model_row = MODEL[3 * 320 * py:3 * 320 * (py + 1)]
        if (y - top) % factor == 0 or y == top + 200 * factor - 1:
            for px in range(320):
                for dx in (0, factor - 1):
                    x = left + px * factor + dx
                    if row[3 * x:3 * x + 3] != model_row[3 * px:3 * px + 3]:
                        return (f"{w}x{h} at {factor}x (picture at {left},{top}): picture pixel ({px},{py}) shows"
                                f" {tuple(row[3 * x:3 * x + 3])}, the model {tuple(model_row[3 * px:3 * px + 3])}")
    return None


def expect_picture(case, wid, want_size=None, timeout=4.0):
    """Waits until the window shows the model whole and centred (it redraws soon, not at once)."""
    deadline = time.monotonic() + timeout
    problem = "no screenshot"
    while time.monotonic() < deadline:
        problem = picture_problem(screenshot(wid), want_size)
        if problem is None:
            return True
        time.sleep(0.15)
    fail(case, problem)
    return False


def differs_from_model(wid, timeout=3.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        problem = picture_problem(screenshot(wid))
        if problem is not None and "picture pixel" in problem:
            return True
        time.sleep(0.15)
    return False


class Run(Program):
    """The program on a terminal of its own, its window found and focused."""

    def __init__(self):
        super().__init__([program], cwd=work, stdin="terminal", stdout="terminal")
        self.wid = xwin.find_window(pid=self.pid, timeout=15, alive=self.proc)
        if self.wid is not None:
            self.focus()

    def focus(self):
        if manager == "none":
            xdotool("windowfocus", "--sync", self.wid)
        else:
            xdotool("windowactivate", "--sync", self.wid)

    def finish(self, case, how=None, within=3.0):
        """Ends the run (ENTER unless told otherwise) and checks the clean end."""
        if how is None:
            self.focus()
            xdotool("key", "Return")
        else:
            how()
        code = self.wait(within)
        if code != 0:
            fail(case, f"{describe(code)}, expected exit code 0 within {within} s; stderr: {self.err()[:300]}")
        elif self.err():
            fail(case, f"standard error: {self.err()[:300]}")
        self.end()


def window_run(case):
    """A run whose window is up, or None (and the case failed)."""
    run = Run()
    if run.wid is None:
        named = xwin.windows(name="^Ornavel$", visible=False)
        fail(case, f"no window of its own ({describe(run.poll())}; windows named Ornavel: {named}, "
                   f"of them shown: {xwin.windows(name='^Ornavel$')}); stderr: {run.err()[:300]}")
        run.end()
        return None
    return run


def case_fullscreen():
    case = "Alt+Enter into full screen and back"
    run = window_run(case)
    if run is None:
        return
    expect_picture(case + ": the window at the start", run.wid, (960, 600))
    xdotool("key", "alt+Return")
    expect_picture(case + ": full screen", run.wid, SCREEN)
    xdotool("key", "alt+Return")
    expect_picture(case + ": back in the window", run.wid, (960, 600))
    # Five presses in quick succession: full screen, as after one.
    for _ in range(5):
        xdotool("key", "--delay", "0", "alt+Return")
        time.sleep(0.03)
    expect_picture(case + ": after five quick presses", run.wid, SCREEN)
    xdotool("key", "alt+Return")
    expect_picture(case + ": back after five and one", run.wid, (960, 600))
    run.finish(case)


def case_resize():
    case = "a resize"
    run = window_run(case)
    if run is None:
        return
    # Another client (the window manager's frame, or a tool) asks; the picture follows.
    for size in ((700, 450), (1100, 500), (640, 400)):
        xdotool("windowsize", "--sync", str(run.wid), str(size[0]), str(size[1]))
        expect_picture(f"{case} to {size[0]}x{size[1]}", run.wid, size)
    if manager != "none":
        # The window manager keeps the window at least one whole picture.
        xdotool("windowsize", str(run.wid), "200", "100")
        time.sleep(0.5)
        shot = screenshot(run.wid)
        if shot is None or shot[0] < 320 or shot[1] < 200:
            fail(case + " below one picture", f"window {shot[0] if shot else '?'}x{shot[1] if shot else '?'}")
        else:
            expect_picture(case + " below one picture", run.wid)
    run.finish(case)


def case_minimise():
    case = "minimise and restore"
    run = window_run(case)
    if run is None:
        return
    expect_picture(case + ": before", run.wid, (960, 600))
    if manager == "none":
        # No one to iconify it: what it amounts to for the window, unmapped and mapped again.
        xdotool("windowunmap", "--sync", str(run.wid))
        time.sleep(0.3)
        xdotool("windowmap", "--sync", str(run.wid))
    else:
        xdotool("windowminimize", "--sync", str(run.wid))
        time.sleep(0.3)
        if xwin.windows(pid=run.pid):
            fail(case, "the window did not go away")
        xdotool("windowactivate", "--sync", str(run.wid))
    expect_picture(case + ": restored", run.wid, (960, 600))
    run.finish(case)


def case_focus():
    case = "focus"
    run = window_run(case)
    if run is None:
        return
    expect_picture(case + ": at the start", run.wid, (960, 600))
    other = subprocess.Popen([sys.executable, "-m", "harness.xwin", "window", "focus thief"])
    try:
        other_wid = xwin.find_window(pid=other.pid, name="^focus thief$", timeout=10)
        if other_wid is None:
            fail(case, "no second window")
        else:
            if manager == "none":
                xdotool("windowfocus", "--sync", str(other_wid))
            else:
                xdotool("windowactivate", "--sync", str(other_wid))
            xdotool("key", "x")  # to the focused window, not ours
            time.sleep(0.5)
            problem = picture_problem(screenshot(run.wid), (960, 600))
            if problem is not None:
                fail(case, f"a key typed into another window changed ours: {problem}")
            run.focus()
            xdotool("key", "x")
            if not differs_from_model(run.wid):
                fail(case, "a key typed with the focus back did not show")
            xdotool("key", "BackSpace")
            expect_picture(case + ": after Backspace", run.wid, (960, 600))
    finally:
        other.terminate()
        other.wait()
    run.finish(case)


def case_close_button():
    case = "the close button"
    run = window_run(case)
    if run is None:
        return
    expect_picture(case + ": before", run.wid, (960, 600))
    # What a click on the close button does: with a window manager, the EWMH
    # request a pager or taskbar sends it (it then asks the window to close);
    # without one, the WM_DELETE_WINDOW message itself.
    run.finish(case, how=lambda: xwin.close_button(run.wid, net=manager != "none"), within=2.0)


wm = None
if manager == "openbox":
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not xwin.manager_ready():
        fail("openbox", "the window manager did not start")
try:
    for test in (case_fullscreen, case_resize, case_minimise, case_focus, case_close_button):
        test()
        print(f"window_manager [{manager}]: {test.__name__[5:]}: done")
finally:
    if wm is not None:
        wm.terminate()
        wm.wait()
sys.exit(report.status())

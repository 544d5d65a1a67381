"""The explorer in the window; the cases are described in window_explorer.sh.
Needs a display (run under xrun).
Usage: window_explorer.py <ornavel> <work> <table>"""
import glob
import os
import re
import subprocess
import sys
import time

from harness import xwin
from harness.report import Report
from harness.run import Program, describe
from harness.xwin import xdotool
from pictures import differences

ornavel, work, table = sys.argv[1:4]
report = Report("window_explorer")
DASH = " \u2014 "
SLATE = bytes((40, 46, 62))  # the view's background
env = dict(os.environ, SDL_RENDER_DRIVER="software")


def snap(wid, what):
    """The window's pixels (width, height, RGB); a screenshot that fails is tried again for 2 s."""
    end = time.monotonic() + 2.0
    while True:
        shot = xwin.screenshot(wid)
        if shot is not None:
            return shot
        if time.monotonic() >= end:
            raise RuntimeError(f"{what}: no screenshot of window {wid}")
        time.sleep(0.1)


def settled(wid, what, ok=None, within=6.0):
    """A screenshot once the window has taken what was sent: the first that
    passes `ok`, or without it the first equal to the one before; the last
    taken when time runs out (the check after it then fails)."""
    end = time.monotonic() + within
    shot = snap(wid, what)
    while time.monotonic() < end:
        if ok is not None and ok(shot[2]):
            return shot
        time.sleep(0.15)
        again = snap(wid, what)
        if ok is None and again[2] == shot[2]:
            return again
        shot = again
    return shot


def differing(a, b, w, box):
    """Pixels that differ between two screenshots inside box (x0, y0, x1, y1) of shares of the size."""
    h = len(a) // 3 // w
    x0, y0, x1, y1 = int(box[0] * w), int(box[1] * h), int(box[2] * w), int(box[3] * h)
    places = ((i, i, None) for y in range(y0, y1) for i in range(3 * (y * w + x0), 3 * (y * w + x1), 3))
    return differences(a, b, places, lambda *first: None)


def wait_title(case, wid, want, what, within=5.0):
    end = time.monotonic() + within
    while time.monotonic() < end:
        if xwin.title(wid) == want:
            return True
        time.sleep(0.05)
    report.fail(case, f"{what}: title {xwin.title(wid)!r}, expected {want!r}")
    return False


def keys(*names):
    xdotool("key", "--delay", "30", *names, check=True)
    time.sleep(0.3)


def typed(text):
    xdotool("type", "--delay", "30", text, check=True)
    time.sleep(0.3)


def pointer_at(wid, x, y):
    """The pointer moved to (x, y) of the window."""
    wx, wy, _, _ = xwin.geometry(wid)
    xdotool("mousemove", wx + x, wy + y, check=True)
    return wx + x, wy + y


class Explorer(Program):
    """The program with a terminal of its own as standard input (keys come from
    the window), or with `pipe` a pipe that ENTER is written to at the end; its
    window found by its process and focused."""

    def __init__(self, case, args, pipe=False):
        super().__init__([ornavel] + args, cwd=os.path.join(work, "run"), env=env,
                         stdin="pipe" if pipe else "terminal")
        self.case, self.pipe = case, pipe
        self.wid = xwin.find_window(pid=self.pid, name="^Ornavel", timeout=30, alive=self.proc)
        if self.wid is None:
            report.fail(case, f"{args}: no window ({describe(self.poll())}); stderr: {self.err()!r}")
            self.end()
            return
        time.sleep(1.0)
        xdotool("windowfocus", "--sync", self.wid)

    def fail(self, text):
        report.fail(self.case, text)

    def finish(self, what):
        """ENTER (already pressed in the window, or written to the pipe) ends it with 0."""
        if self.pipe:
            self.write(b"\n")
        code = self.wait(10)
        if code != 0:
            self.fail(f"{what}: {describe(code)}; stderr: {self.err()!r}")
        self.end()

    def running(self, what):
        if self.poll() is not None:
            self.fail(f"{what}: the program ended with {describe(self.poll())}")

    def peak_kib(self):
        with open(f"/proc/{self.pid}/status") as status:
            return int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))


def answer_line_steps():
    typed("42")
    keys("Left", "Insert")  # the place before the 2, overwriting


def case_reference():
    """The same answer typed without the explorer: the screen it leaves."""
    p = Explorer("the answer line without the explorer", [table])
    if not p.wid:
        return None
    answer_line_steps()
    typed("7")
    _, _, reference = settled(p.wid, "reference")
    keys("Return")
    p.finish("reference run")
    return reference


def case_f2_in_and_out(reference):
    """The faithful screen and its answer line as they were."""
    p = Explorer("F2 in and out", [table])
    if not p.wid:
        return
    answer_line_steps()
    w, h, before = settled(p.wid, "before")
    keys("F2")
    _, _, inside = settled(p.wid, "inside", lambda px: differing(before, px, w, (0, 0, 1, 1)) >= w * h // 4)
    if differing(before, inside, w, (0, 0, 1, 1)) < w * h // 4:
        p.fail("F2 did not show the explorer")
    # Keys of the explorer, ENTER among them: none reaches the answer line.
    typed("wd+x0")
    keys("Return", "BackSpace", "Left", "Delete")
    p.running("ENTER in the explorer")
    keys("F2")
    _, _, after = settled(p.wid, "after", lambda px: px == before)
    if after != before:
        p.fail(f"after F2 in and out {differing(before, after, w, (0, 0, 1, 1))} pixels differ")
    keys("F2")
    keys("Escape")  # Esc leaves too
    _, _, again = settled(p.wid, "again", lambda px: px == before)
    if again != before:
        p.fail("after Esc the picture differs")
    typed("7")
    _, _, typed_after = settled(p.wid, "typed", lambda px: px == reference)
    if reference is None or typed_after != reference:
        p.fail("the answer line did not go on as it was (text, place or insert mode)")
    keys("Return")
    p.finish("ENTER after the explorer")


def case_explore():
    """--explore: search, colour views, zoom and pan, rest, Ctrl+S, Ctrl+C, sizes, Esc."""
    case = "--explore"
    p = Explorer(case, ["--explore", table])
    if not p.wid:
        return
    w, h, _ = settled(p.wid, "start")
    wait_title(case, p.wid, "Ornavel", "the explorer with no selection")
    keys("slash")
    typed("uranium-238")
    keys("Return")
    wait_title(case, p.wid, "Ornavel" + DASH + "238U: 4.463e9 y, grey 40" + DASH + "row 98, column 216",
               "search for uranium-238")
    # W moves the selection to the record above (Z + 1): the title follows.
    typed("w")
    end = time.monotonic() + 5
    while time.monotonic() < end and "238U" in xwin.title(p.wid):
        time.sleep(0.05)
    if not re.fullmatch("Ornavel" + DASH + r"\d+Np: .* row 97, column 216", xwin.title(p.wid)):
        p.fail(f"W: title {xwin.title(p.wid)!r}")
    keys("0")
    _, _, grey = settled(p.wid, "grey")
    typed("]")
    _, _, half_life = settled(p.wid, "half-life",
                              lambda px: differing(grey, px, w, (0.7, 0.65, 1, 1)) >= 200 and
                              differing(grey, px, w, (0.1, 0.1, 0.6, 0.9)) >= 1000)
    cells = differing(grey, half_life, w, (0.1, 0.1, 0.6, 0.9))
    legend = differing(grey, half_life, w, (0.7, 0.65, 1, 1))
    print(f"']': {cells} pixels of the chart and {legend} of the legend changed")
    if cells < 1000:
        p.fail(f"']' changed {cells} pixels of the cells")
    if legend < 200:
        p.fail(f"']' changed {legend} pixels of the legend")
    # The wheel over the middle of the chart, then + and an arrow, then a drag.
    x, y = pointer_at(p.wid, w // 3, h // 2)
    xdotool("click", "--repeat", "3", "4", check=True)
    time.sleep(0.3)

    def moved(a):
        return lambda px: differing(a, px, w, (0.1, 0.1, 0.6, 0.9)) >= 1000

    _, _, wheel = settled(p.wid, "wheel", moved(half_life))
    keys("plus")
    _, _, plus = settled(p.wid, "plus", moved(wheel))
    keys("Right")
    _, _, panned = settled(p.wid, "panned", moved(plus))
    xdotool("mousemove", x, y, "mousedown", "1", "mousemove", x + 20, y + 10,
            "mousemove", x + 60, y + 40, "mouseup", "1", check=True)
    _, _, dragged = settled(p.wid, "dragged", moved(panned))
    for what, a, b in (("the wheel", half_life, wheel), ("+", wheel, plus), ("the right arrow", plus, panned),
                       ("a drag", panned, dragged)):
        n = differing(a, b, w, (0.1, 0.1, 0.6, 0.9))
        if n < 1000:
            p.fail(f"{what} changed {n} pixels of the chart")
    # At rest it sleeps.
    time.sleep(0.5)
    before_switches = p.context_switches()
    time.sleep(2.0)
    woke = p.context_switches() - before_switches
    print(f"explorer at rest: {woke} context switches in 2 s; peak {p.peak_kib()} KiB")
    if woke > 2:
        p.fail(f"{woke} context switches in 2 s in the explorer at rest")
    # Ctrl+S: the view as shown, at the window's size.
    keys("ctrl+s")
    saved = []
    end = time.monotonic() + 5
    while time.monotonic() < end and not saved:
        saved = glob.glob(os.path.join(work, "run", "ornavel-*.png"))
        time.sleep(0.05)
    if len(saved) != 1 or not re.fullmatch(r"ornavel-\d{8}-\d{6}\.png", os.path.basename(saved[0])):
        p.fail(f"Ctrl+S saved {saved}")
    else:
        size = subprocess.run(["identify", "-format", "%wx%h", saved[0]], capture_output=True, text=True).stdout
        if size != f"{w}x{h}":
            p.fail(f"Ctrl+S saved a picture of {size}, the window is {w}x{h}")
        wait_title(case, p.wid, "Ornavel" + DASH + "saved " + os.path.basename(saved[0]), "after Ctrl+S",
                   within=1.5)
    # Ctrl+C: the panel's text on the clipboard.
    keys("ctrl+c")
    clip = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True, timeout=10)
    if not clip.stdout.startswith("239Np: record 3154, row 97, column 216\n"):
        p.fail(f"Ctrl+C put {clip.stdout[:80]!r} on the clipboard ({clip.stderr.strip()!r})")
    # A new size and full screen: laid out again over the whole window.
    for what, action in (("resized", ["windowsize", p.wid, "1100", "700"]), ("F11", ["key", "F11"])):
        xdotool(*action, check=True)
        time.sleep(0.8)
        rw, rh, shot = settled(p.wid, what)
        corner = shot[3 * ((rh - 3) * rw + rw - 3):3 * ((rh - 3) * rw + rw - 3) + 3]
        print(f"{what}: {rw}x{rh}")
        if (rw, rh) == (w, h):
            p.fail(f"{what}: the window stayed {w}x{h}")
        if corner != SLATE:
            p.fail(f"{what}: the corner is {tuple(corner)}, not the view's background")
    keys("F11")
    keys("Escape")
    _, _, faithful = settled(p.wid, "faithful")
    slate = sum(1 for i in range(0, len(faithful), 3 * 97) if faithful[i:i + 3] == SLATE)
    if slate:
        p.fail(f"Esc did not bring the chart back ({slate} samples of the view's background)")
    keys("Return")
    p.finish("ENTER after --explore")


def case_pipe():
    """Standard input a pipe: the explorer's keys still come from the window."""
    case = "standard input a pipe"
    p = Explorer(case, [table], pipe=True)
    if not p.wid:
        return
    w, h, before = settled(p.wid, "pipe-before")
    keys("F2")
    keys("ctrl+f")
    typed("U-238")
    keys("Return")
    wait_title(case, p.wid, "Ornavel" + DASH + "238U: 4.463e9 y, grey 40" + DASH + "row 98, column 216",
               "search with standard input a pipe")
    p.running("ENTER in the explorer with standard input a pipe")
    keys("F2")
    _, _, after = settled(p.wid, "pipe-after", lambda px: px == before)
    if after != before:
        p.fail("with standard input a pipe the picture differs after F2 in and out")
    # The wheel over the picture brings the explorer too; Esc the picture again.
    pointer_at(p.wid, w // 2, h // 2)
    time.sleep(0.2)
    xdotool("click", "4", check=True)
    time.sleep(0.5)
    _, _, wheeled = settled(p.wid, "pipe-wheel", lambda px: differing(before, px, w, (0, 0, 1, 1)) >= w * h // 4)
    if differing(before, wheeled, w, (0, 0, 1, 1)) < w * h // 4:
        p.fail("the wheel over the picture did not show the explorer")
    keys("Escape")
    _, _, back = settled(p.wid, "pipe-back", lambda px: px == before)
    if back != before:
        p.fail("after the wheel's explorer and Esc the picture differs")
    p.finish("ENTER on the pipe")


case_f2_in_and_out(case_reference())
case_explore()
case_pipe()
sys.exit(report.status())

"""The window's exploring aids; the cases are described in window_explore.sh.
Needs a display (run under xrun).
Usage: window_explore.py <ornavel> <work> <shipped.ppm> <shipped table>"""
import glob
import os
import re
import subprocess
import sys
import time

from harness import xwin
from harness.ppm import load as load_ppm
from harness.report import Report
from harness.run import Program, describe
from harness.xwin import xdotool
from pictures import differences

ornavel, work, shipped, shipped_table = sys.argv[1:5]
report = Report("window_explore")
DASH = " \u2014 "
env = dict(os.environ, SDL_RENDER_DRIVER="software")


def fail(text):
    report.fail("window", text)


def wait_title(wid, want, what, within=5.0):
    end = time.time() + within
    while time.time() < end:
        if xwin.title(wid) == want:
            return True
        time.sleep(0.05)
    fail(f"{what}: title {xwin.title(wid)!r}, expected {want!r}")
    return False


def move(x, y):
    xdotool("mousemove", x, y, check=True)


class Explored(Program):
    """The program with standard input a pipe, its window found by its process."""

    def __init__(self, args, name):
        super().__init__([ornavel] + args, cwd=os.path.join(work, "run"), env=env, stdout="null")
        # Shown, not only made: a pointer moved over a window not yet mapped
        # reaches nobody, and the title would never follow it.
        self.wid = xwin.find_window(pid=self.pid, name=name, timeout=30, alive=self.proc)
        if self.wid is None:
            windows = xwin.windows(pid=self.pid, visible=False)
            fail(f"{args}: no window named {name!r} ({describe(self.poll())}, windows {windows}: "
                 f"{[xwin.title(w) for w in windows]}); stderr: {self.err()!r}")
            self.end()

    def finish(self):
        self.write(b"\n")
        self.close_keys()
        code = self.wait(10)
        if code != 0:
            fail(f"{describe(code)}; stderr: {self.err()}")
        self.end()


mw, mh, model = load_ppm(shipped)

# --- The record under the pointer ----------------------------------------------
move(640, 512)  # the middle of the screen: the window opens under a pointer at rest
p = Explored([shipped_table], "^Ornavel$")
if p.wid:
    time.sleep(1.0)
    x0, y0, w, h = xwin.geometry(p.wid)
    if (w, h) != (960, 600):
        fail(f"window {w}x{h}, expected 960x600")
    if xwin.title(p.wid) != "Ornavel":
        fail(f"a pointer at rest changed the title: {xwin.title(p.wid)!r}")
    # 238U at row 98, column 216: the middle of its 3x3 block.
    move(x0 + 216 * 3 + 1, y0 + 98 * 3 + 1)
    wait_title(p.wid, "Ornavel" + DASH + "238U: 4.463e9 y, grey 40" + DASH + "row 98, column 216", "over 238U")
    # An empty black pixel: the position only.
    i = 3 * (195 * 320 + 5)
    if model[i:i + 3] != b"\0\0\0":
        fail("the model has no black at row 195, column 5")
    move(x0 + 5 * 3 + 2, y0 + 195 * 3)
    wait_title(p.wid, "Ornavel" + DASH + "row 195, column 5", "over black")
    # Out of the window: the plain title.
    move(5, 5)
    wait_title(p.wid, "Ornavel", "outside the window")
    # The picture has not changed.
    small = xwin.screenshot(p.wid, sample=(320, 200))
    if small is None or small[2] != model:
        fail("the picture changed while the pointer moved")
    # At rest the process sleeps.
    time.sleep(0.5)
    before = p.context_switches()
    time.sleep(2.0)
    woke = p.context_switches() - before
    if woke > 2:
        fail(f"{woke} context switches in 2 s with the pointer at rest")
    print(f"at rest: {woke} context switches in 2 s")

    # --- F12 ---------------------------------------------------------------------
    xdotool("windowfocus", "--sync", p.wid)
    xdotool("key", "F12", check=True)
    saved = []
    end = time.time() + 5
    while time.time() < end and not saved:
        saved = glob.glob(os.path.join(work, "run", "ornavel-*.png"))
        time.sleep(0.05)
    if len(saved) != 1:
        fail(f"F12 saved {saved}")
    else:
        name = os.path.basename(saved[0])
        if not re.fullmatch(r"ornavel-\d{8}-\d{6}\.png", name):
            fail(f"saved as {name}")
        wait_title(p.wid, "Ornavel" + DASH + "saved " + name, "after F12", within=1.5)
        subprocess.run(["convert", saved[0], "-depth", "8", "ppm:" + os.path.join(work, "saved.ppm")], check=True)
        fw, fh, pic = load_ppm(os.path.join(work, "saved.ppm"))
        if (fw, fh) != (320, 200) or pic != model:
            fail("the saved picture is not the chart at the prompt")
        t0 = time.time()
        wait_title(p.wid, "Ornavel", "two seconds after F12", within=4.0)
        if time.time() - t0 < 1.0:
            fail("the notice went away too soon")
        # Never over a file: every name of the next seconds is taken, and the
        # picture gets the next free number instead.
        taken = []
        for ahead in range(0, 6):
            n = time.strftime("ornavel-%Y%m%d-%H%M%S.png", time.localtime(time.time() + ahead))
            path = os.path.join(work, "run", n)
            if not os.path.exists(path):
                with open(path, "w") as f:
                    f.write("keep")
                taken.append(path)
        xdotool("key", "F12", check=True)
        end = time.time() + 3
        while time.time() < end and "saved" not in xwin.title(p.wid):
            time.sleep(0.05)
        numbered = re.fullmatch("Ornavel" + DASH + r"saved (ornavel-\d{8}-\d{6}-2\.png)", xwin.title(p.wid))
        if not numbered:
            fail(f"F12 over a file: title {xwin.title(p.wid)!r}")
        else:
            with open(os.path.join(work, "run", numbered.group(1)), "rb") as f:
                if f.read(8) != b"\x89PNG\r\n\x1a\n":
                    fail(f"F12 over a file: {numbered.group(1)} is not a PNG")
        for path in taken:
            with open(path) as f:
                if f.read() != "keep":
                    fail(f"{path} was written over")
        time.sleep(0.3)
        if p.err():
            fail(f"F12 over a file: standard error {p.err()!r}")
    p.finish()

# --- --aspect: 4:3, crisp ---------------------------------------------------------
p = Explored(["--aspect", shipped_table], "^Ornavel$")
if p.wid:
    time.sleep(1.0)
    x0, y0, w, h = xwin.geometry(p.wid)
    if (w, h) != (960, 720):
        fail(f"--aspect: window {w}x{h}, expected 960x720")
    shot = xwin.screenshot(p.wid)
    shot = shot[2] if shot is not None else b""
    # Each row at the middle of its 3.6 lines; whole pixels across: all three the same.
    places = ((3 * (r * 320 + c), 3 * (int((r + 0.5) * 3.6) * 960 + 3 * c + dx), (r, c))
              for r in range(200) for c in range(320) for dx in range(3))
    bad = differences(model, shot, places, lambda at, m, s: fail(
        f"--aspect: row {at[0]}, column {at[1]}: {s}, expected {m}"))
    if bad:
        fail(f"--aspect: {bad} pixels differ")
    # The pointer finds its record on the taller rows too.
    move(x0 + 216 * 3 + 1, y0 + int(98.5 * 3.6))
    wait_title(p.wid, "Ornavel" + DASH + "238U: 4.463e9 y, grey 40" + DASH + "row 98, column 216", "--aspect: over 238U")
    p.finish()

# --- A named table ----------------------------------------------------------------
move(5, 5)
p = Explored([os.path.join(work, "light table.csv")], "^Ornavel .* light table[.]csv$")
if p.wid and xwin.title(p.wid) != "Ornavel" + DASH + "light table.csv":
    fail(f"named table: title {xwin.title(p.wid)!r}")
if p.wid:
    time.sleep(0.5)
    x0, y0, w, h = xwin.geometry(p.wid)
    move(x0 + 71 * 3 + 1, y0 + 190 * 3 + 1)
    wait_title(p.wid, "Ornavel" + DASH + "1n: 609.8 s, grey 19" + DASH + "row 190, column 71", "named table: over 1n")
    move(5, 5)
    wait_title(p.wid, "Ornavel" + DASH + "light table.csv", "named table: outside")
    p.finish()

sys.exit(report.status())

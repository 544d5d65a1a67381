"""Why the chart is empty, in the window; the cases are described in
window_reasons.sh. Needs a display (run under xrun).
Usage: window_reasons.py <ornavel> <work>"""
import os
import sys
import time

from harness import xwin
from harness.ppm import load as load_ppm
from harness.report import Report
from harness.run import Program, describe
from harness.xwin import xdotool

ornavel, work = sys.argv[1:3]
report = Report("window_reasons")
DASH = " \u2014 "
env = dict(os.environ, SDL_RENDER_DRIVER="software")


def shortened(text, length=110):
    return text if len(text) <= length else text[:length - 1] + "\u2026"


def first_line(p):
    return p.err().split("\n")[0]


for case in ("missing", "broken"):
    def fail(text):
        report.fail(case, text)

    p = Program([ornavel], cwd=os.path.join(work, case), env=env, stdout="null")
    wid = xwin.find_window(pid=p.pid, timeout=20, alive=p.proc)
    if wid is None:
        fail(f"no window ({describe(p.poll())}); stderr: {p.err()!r}")
        p.end()
        continue
    # The title is set as the reading stops, before the prompt waits.
    p.until(lambda: first_line(p) and xwin.title(wid).startswith("Ornavel" + DASH), 5)
    first = first_line(p)
    prefix = "ornavel: "
    want = shortened("Ornavel" + DASH + (first[len(prefix):] if first.startswith(prefix) else first))
    if xwin.title(wid) != want:
        fail(f"title {xwin.title(wid)!r}, expected {want!r}")
    print(f"{case}: {xwin.title(wid)}")
    # The pointer over the picture does not take the reason away.
    x0, y0, w, h = xwin.geometry(wid)
    for dx, dy in ((300, 300), (600, 500), (100, 550)):
        xdotool("mousemove", x0 + dx, y0 + dy, check=True)
        time.sleep(0.1)
    time.sleep(0.3)
    if xwin.title(wid) != want:
        fail(f"after the pointer moved, title {xwin.title(wid)!r}")
    # The picture is the one in memory.
    small = xwin.screenshot(wid, sample=(320, 200))
    if small is None or small[2] != load_ppm(os.path.join(work, case + ".ppm"))[2]:
        fail("the window's picture is not the one in memory")
    p.write(b"\n")
    p.close_keys()
    code = p.wait(10)
    if code != 0:
        fail(f"{describe(code)}; stderr: {p.err()!r}")
    if case == "missing" and not first.startswith("ornavel: no elements.csv in "):
        fail(f"stderr {first!r}")
    if case == "broken" and not first.startswith("elements.csv:"):
        fail(f"stderr {first!r}")
    p.end()

sys.exit(report.status())

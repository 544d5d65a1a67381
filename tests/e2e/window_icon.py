"""The window's icon; the case is described in window_icon.sh.
Needs a display (run under xrun).
Usage: window_icon.py <ornavel> <table> <icon.inc>"""
import re
import subprocess
import sys
import tempfile

from harness import xwin
from harness.report import Report
from harness.run import Program, describe

ornavel, table, inc = sys.argv[1:4]
report = Report("window_icon")
with open(inc) as f:
    expected = [int(v, 0) for v in re.findall(r"\b(?:0x[0-9a-fA-F]+|\d+)\b", re.sub(r"//.*", "", f.read()))]


def fail(text):
    report.fail("icon", text)


with tempfile.TemporaryDirectory() as work:
    p = Program([ornavel, table], work=work, stdout="null")
    wid = xwin.find_window(pid=p.pid, timeout=20, alive=p.proc)
    if wid is None:
        fail(f"no window ({describe(p.poll())}); stderr: {p.err()!r}")
    else:
        out = subprocess.run(["xprop", "-id", str(wid), "-notype", "32c", "_NET_WM_ICON"],
                             capture_output=True, text=True).stdout
        got = [int(v) for v in re.findall(r"\d+", out.split("=", 1)[1])] if "=" in out else []
        sizes, i = [], 0
        while i + 2 <= len(got):
            sizes.append((got[i], got[i + 1]))
            i += 2 + got[i] * got[i + 1]
        if sizes != [(16, 16), (32, 32), (48, 48)]:
            fail(f"icon sizes {sizes}")
        if got != expected:
            fail(f"_NET_WM_ICON holds {len(got)} values, not the {len(expected)} of the icon")
        print(f"_NET_WM_ICON: {len(got)} values, sizes {sizes}")
    p.write(b"\n")
    p.close_keys()
    code = p.wait(10)
    if code != 0:
        fail(f"{describe(code)}; stderr: {p.err()!r}")
    p.cleanup()

sys.exit(report.status())

"""The bell at the prompt; the case is described in window_bell.sh.
Needs a display (run under xrun).
Usage: window_bell.py <ornavel> <table> <bell_watch> <work>"""
import os
import signal
import sys
import time

from harness import xwin
from harness.report import Report
from harness.run import Program, describe

ornavel, table, watch, work = sys.argv[1:5]
report = Report("window_bell")
tone = os.path.join(work, "tone.raw")
env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=tone)


def fail(text):
    report.fail("bell", text)


def rung():
    return [line for line in watcher.out().decode().split("\n") if line.startswith("bell ")]


watcher = Program([watch, "8"], work=work, stdin="null")
if not watcher.until(lambda: watcher.out().startswith(b"ready\n"), 10):
    fail(f"bell_watch did not start ({describe(watcher.poll())}); stderr: {watcher.err()!r}")
p = Program([ornavel, table], work=work, env=env, stdout="null")
wid = xwin.find_window(pid=p.pid, timeout=20, alive=p.proc)
if wid is None:
    fail(f"no window ({describe(p.poll())}); stderr: {p.err()!r}")
else:
    time.sleep(0.3)
    p.write(b"a\x07b\x07")
    time.sleep(1.0)
    if os.path.exists(tone):
        fail(f"the program's own tone was played ({os.path.getsize(tone)} bytes)")
p.write(b"\n")
p.close_keys()
code = p.wait(10)
if code != 0:
    fail(f"{describe(code)}; stderr: {p.err()[-300:]!r}")
p.cleanup()
watcher.send(signal.SIGTERM)
watcher.wait(10)
if wid is not None:
    want = f"bell {wid:#x}"
    if rung() != [want, want]:
        fail(f"the server's bells: {rung()}, expected two for the window ({want})")
print(f"bells seen: {rung()}")
watcher.cleanup()
sys.exit(report.status())

"""Usage: stress.py <ornavel> <table> <runs of each kind>

Runs the program again and again (four at a time, beside busy loops on half
the processors) and ends each run one way: ENTER, the close button, SIGTERM.
Every run must end with exit code 0 and nothing on standard error. Needs a
display (run under xrun). A run that does not end says whether it ends
later or where it waits.
"""
import os
import shutil
import signal
import sys
import tempfile
import time

from harness import judge, xwin
from harness.judge import Failed
from harness.run import Program, describe

program, table, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])


def ended(run):
    """The run's end judged: exit code 0 within 10 s, standard error empty."""
    code = run.wait(10)
    if code is None:
        raise Failed(f"still running 10 s later ({run.late_end()})")
    if code != 0:
        raise Failed(f"exit code {code}; stderr: {run.err()[:200]}")
    if run.err():
        raise Failed(f"standard error: {run.err()[:200]}")


def row(end_it):
    def one(rng):
        run = Program([program], work=work, table=table, stdout="null")
        try:
            end_it(run, rng)
            ended(run)
        finally:
            run.cleanup()
    return one


def enter(run, rng):
    time.sleep(rng.uniform(0, 0.3))
    run.write(b"\n")  # refused when it has ended before: its exit code says how


def close_button(run, rng):
    wid = xwin.find_window(pid=run.pid, timeout=15, alive=run.proc)
    if wid is None:
        shown = xwin.windows(name="^Ornavel$", visible=False)
        raise Failed(f"no window ({describe(run.poll())}; windows named "
                     f"Ornavel: {len(shown)}; stderr: {run.err()[:200]})")
    time.sleep(rng.uniform(0, 0.1))
    xwin.close_button(wid)


def sigterm(run, rng):
    # From the moment the program handles SIGTERM (its first milliseconds,
    # while the libraries load, are not its own).
    if not run.until(lambda: run.handles(signal.SIGTERM), 10, step=0.001):
        raise Failed("never began to handle SIGTERM")
    time.sleep(rng.uniform(0, 0.3))
    run.send(signal.SIGTERM)


work = tempfile.mkdtemp()
try:
    status = judge.main("stress", {"ENTER": row(enter), "close button": row(close_button), "SIGTERM": row(sigterm)},
                        runs=runs, jobs=4, busy=max(1, (os.cpu_count() or 2) // 2), order="shuffled")
finally:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(status)

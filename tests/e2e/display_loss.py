"""Usage: display_loss.py <ornavel> <table> <runs of each kind>

Each run has a private X server (harness.xserver): killed 0-300 ms after the
program started, or left up while another client destroys the window. The
display number stays reserved until the program has ended, so the program
can reach no other server; a number taken by another server all the same
fails the run as the test's own fault.

Environment: ORNAVEL_LOSS_CASES (comma-separated: kill, destroy, destroy_wm,
kill_client; all unless set), ORNAVEL_LOSS_KILL_WITHIN (the latest moment of
the server's kill after the start, in seconds, 0.3 unless set)."""
import os
import re
import subprocess
import shutil
import signal
import sys
import tempfile
import time

from harness import judge, xwin
from harness.judge import Failed
from harness.run import Program, describe
from harness.xserver import XServer

program, table, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])  # runs start elsewhere
REPORT_OPEN = b"\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n"
# Lost at the prompt, or earlier while the table is read: the report of that step.
REPORT_LOST = re.compile(rb"\r\nDisplay connection lost in line \d+ of module ORNAVEL  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n")
LOST_LINE = "ornavel: lost the connection to the display"
OPEN_LINE = "ornavel: cannot open a display: "
KILL_WITHIN = float(os.environ.get("ORNAVEL_LOSS_KILL_WITHIN", "0.3"))
TAKEN = "another X server took the display number (the test's fault, not the program's)"


def start(server, renderer, work):
    env = server.env()
    if renderer != "default":
        env["SDL_RENDER_DRIVER"] = renderer
    # Standard input an open pipe that stays silent.
    return Program([program], work=work, env=env, table=table)


def kill_row(renderer, work):
    """The X server killed at a random moment: one of the two ends, within a second."""
    def row(rng):
        with XServer("1024x768x24") as server:
            run = start(server, renderer, work)
            try:
                time.sleep(rng.uniform(0, KILL_WITHIN))
                killed = time.monotonic()
                server.end(rng.choice((signal.SIGKILL, signal.SIGTERM)))
                code = run.wait(5)
                took = time.monotonic() - killed
                late = "" if code is not None else f" ({run.late_end()})"
                out, err = run.out(), run.err()
            finally:
                run.cleanup()
            if server.taken_by_other:
                raise Failed(TAKEN)
        if code is None:
            kind = "still running 5 s after the kill" + late
        elif code == 255 and REPORT_LOST.fullmatch(out) and err == LOST_LINE:
            kind = "display lost"
        elif code == 255 and out == REPORT_OPEN and err.startswith(OPEN_LINE) and "\n" not in err:
            kind = "display failed to open"
        else:
            kind = describe(code)
        if kind not in ("display lost", "display failed to open"):
            raise Failed(f"{kind}; stdout {out[:120]!r}; stderr {err[:300]!r}")
        if took > 1.0:
            raise Failed(f"{kind}, but {took:.2f} s after the kill")
        return kind, took
    return row


def window_row(renderer, work, act, judge_end, manager=False):
    """Another client acts on the program's window once it is shown (`act`:
    wid, display); `judge_end` (code, out, err) names how the program ended,
    raising Failed for a wrong end. With `manager`, under openbox."""
    def row(rng):
        with XServer("1024x768x24") as server:
            wm = None
            if manager:
                wm = subprocess.Popen(["openbox"], env=server.env(), stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            try:
                if manager and not xwin.manager_ready(server.display):
                    raise Failed("openbox did not start managing windows")
                run = start(server, renderer, work)
                try:
                    wid = xwin.find_window(pid=run.pid, display=server.display, timeout=15, alive=run.proc)
                    if wid is None:
                        code = "no window"
                    else:
                        time.sleep(rng.uniform(0, 0.2))
                        act(wid, server.display)
                        code = run.wait(1)
                        if code is None:
                            code = f"still running 1 s later ({run.late_end()})"
                    run.end()
                    out, err = run.out(), run.err()
                finally:
                    run.cleanup()
            finally:
                if wm is not None:
                    wm.kill()
                    wm.wait()
            if server.taken_by_other:
                raise Failed(TAKEN)
        if isinstance(code, str):
            raise Failed(f"{code}; stdout {out[:120]!r}; stderr {err[:300]!r}")
        return judge_end(code, out, err)
    return row


def closed_as_by_its_button(code, out, err):
    """A destroyed window ends the program as its close button does."""
    kind = describe(code)
    if kind == "exit code 0" and (out or err):
        kind = "exit code 0 with output"
    if kind != "exit code 0":
        raise Failed(f"{kind}; stdout {out[:120]!r}; stderr {err[:300]!r}")
    return kind


def display_lost(code, out, err):
    """A killed client is a lost connection: the fatal report, exit 255."""
    if code == 255 and REPORT_LOST.fullmatch(out) and err == LOST_LINE:
        return "display lost"
    raise Failed(f"{describe(code)}; stdout {out[:120]!r}; stderr {err[:300]!r}")


def main():
    work = tempfile.mkdtemp()
    cases = set(os.environ.get("ORNAVEL_LOSS_CASES", "kill,destroy,destroy_wm,kill_client").split(","))
    rows = {}
    for renderer in ("default", "opengl"):
        if "kill" in cases:
            rows[f"X server killed 0-{KILL_WITHIN * 1000:.0f} ms after start, {renderer} renderer"] = \
                kill_row(renderer, work)
        if "destroy" in cases:
            rows[f"window destroyed by another client, {renderer} renderer"] = \
                window_row(renderer, work, xwin.destroy, closed_as_by_its_button)
        if "destroy_wm" in cases:
            rows[f"window destroyed by another client under openbox, {renderer} renderer"] = \
                window_row(renderer, work, xwin.destroy, closed_as_by_its_button, manager=True)
        if "kill_client" in cases:
            rows[f"the window's client killed (XKillClient), {renderer} renderer"] = \
                window_row(renderer, work, xwin.kill_client, display_lost)
    try:
        failed = judge.run("display_loss", rows, runs, jobs=4)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failed:
        return 1
    print("display_loss: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

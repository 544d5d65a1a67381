"""Usage: display_loss.py <ornavel> <table> <runs of each kind>

Each run has a private X server (harness.xserver): killed 0-300 ms after the
program started, or left up while another client destroys the window. The
display number stays reserved until the program has ended, so the program
can reach no other server; a number taken by another server all the same
fails the run as the test's own fault."""
import shutil
import signal
import sys
import tempfile
import time

from harness import judge, xwin
from harness.judge import Failed
from harness.run import Program, describe
from harness.xserver import XServer

program, table, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
REPORT_OPEN = b"\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n"
REPORT_LOST = b"\r\nDisplay connection lost in line 200 of module ORNAVEL  at address 000F:0002\r\n"
LOST_LINE = "ornavel: lost the connection to the display"
OPEN_LINE = "ornavel: cannot open a display: "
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
                time.sleep(rng.uniform(0, 0.3))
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
        elif code == 255 and out == REPORT_LOST and err == LOST_LINE:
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


def destroy_row(renderer, work):
    """Another client destroys the window: the program ends as if it was closed."""
    def row(rng):
        with XServer("1024x768x24") as server:
            run = start(server, renderer, work)
            try:
                wid = xwin.find_window(pid=run.pid, display=server.display, timeout=15, alive=run.proc)
                if wid is None:
                    kind = "no window"
                else:
                    time.sleep(rng.uniform(0, 0.2))
                    xwin.destroy(wid, server.display)
                    code = run.wait(2)
                    kind = f"still running 2 s later ({run.late_end()})" if code is None else describe(code)
                run.end()
                out, err = run.out(), run.err()
            finally:
                run.cleanup()
            if server.taken_by_other:
                raise Failed(TAKEN)
        if kind == "exit code 0" and (out or err):
            kind = "exit code 0 with output"
        if kind != "exit code 0":
            raise Failed(f"{kind}; stdout {out[:120]!r}; stderr {err[:300]!r}")
        return kind
    return row


def main():
    work = tempfile.mkdtemp()
    rows = {}
    for renderer in ("default", "opengl"):
        rows[f"X server killed 0-300 ms after start, {renderer} renderer"] = kill_row(renderer, work)
    for renderer in ("default", "opengl"):
        rows[f"window destroyed by another client, {renderer} renderer"] = destroy_row(renderer, work)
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

#!/usr/bin/env python3
"""The real program, many times over, in the ways that used to break it.

Cases (each run in a fresh directory, with a fresh pseudo-terminal where the
case has a terminal):
  dev_zero             elements.csv is /dev/zero: SIGTERM while it is read
  fifo_without_writer  elements.csv is a FIFO nobody writes to: SIGTERM
  silent_fifo          a FIFO whose writer holds it open and writes nothing: SIGTERM
  close_while_reading  one of the three tables above: the window's close button
  sigusr1_key_pause    SIGUSR1 during the key pause (after a break) on a terminal
  closed_stdin         started with standard input closed, with and without a table
  stack_64k            started with a stack limit of 64 KiB

Every run must end within 2 s of the signal (of the start, for the last two)
in the given way: exit code 0 after SIGTERM or the close with nothing written; killed by
SIGUSR1 with the terminal's mode as it was found; 0 (or 255 and the fatal
report for the end of input when there is no table) for a closed standard
input; 0 with the small chart under the small stack. No run may leave a
sanitizer report. The terminal's mode is checked after every run on one.

Environment: ORNAVEL_STRESS_RUNS (runs per case, default 3),
ORNAVEL_STRESS_JOBS (runs at the same time, default 2),
ORNAVEL_STRESS_CASES (comma-separated names, default all).
Needs a display (run under xrun). Usage: stress_faults.py <ornavel> <repo-root>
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

LIMIT = 2.0           # seconds from the signal (or the start) to the end
SETTLE = 20.0         # seconds a run may take to reach the moment of its signal
REPORT_62 = b"\r\nInput past end of file in line 200 of module ORNAVEL  at address 000F:0002\r\n"
PAUSE_TEXT = b"Hit any key to return to system"


def sanitizer_env(directory):
    log = os.path.join(directory, "sanitizer")
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lsan.supp")
    return dict(os.environ, SDL_RENDER_DRIVER="software",
                ASAN_OPTIONS=f"detect_leaks=1:log_path={log}",
                LSAN_OPTIONS=f"suppressions={supp}:print_suppressions=0",
                UBSAN_OPTIONS=f"print_stacktrace=1:halt_on_error=1:log_path={log}")


def sanitizer_reports(directory, stderr_text):
    texts = []
    for name in os.listdir(directory):
        if name.startswith("sanitizer"):
            with open(os.path.join(directory, name), errors="replace") as f:
                texts.append(f.read()[:300])
    for marker in ("Sanitizer", "runtime error:"):
        if marker in stderr_text:
            texts.append(stderr_text[:300])
    return texts


class Case:
    """One run's directory (with elements.csv as the case makes it) and the
    program in it, judged in common: no sanitizer report, the terminal's mode
    as it was found."""

    def __init__(self, table=None):
        self.dir = tempfile.mkdtemp(dir=work)
        self.table = os.path.join(self.dir, "elements.csv")
        if table is not None:
            shutil.copy(table, self.table)
        self.run = None
        self.writer = None

    def start(self, **how):
        self.run = Program([program], cwd=self.dir, env=sanitizer_env(self.dir), **how)
        return self.run

    def endless_table(self, kind):
        """elements.csv of the given kind; returns what the program's
        descriptor for it reads as (a silent writer is kept in self.writer)."""
        if kind == "dev_zero":
            os.symlink("/dev/zero", self.table)
            return "/dev/zero"
        os.mkfifo(self.table)
        if kind == "silent_fifo":  # a writer that never writes
            self.writer = os.open(self.table, os.O_RDWR | os.O_NONBLOCK)
        return self.table

    def finish(self):
        """Common checks; returns the standard output and error."""
        stderr_text = self.run._text(self.run.err_path).decode(errors="replace")
        reports = sanitizer_reports(self.dir, stderr_text)
        if reports:
            raise Failed("sanitizer report: " + reports[0])
        if self.run.terminal is not None and self.run.terminal.change():
            raise Failed(f"the terminal's mode was not given back: {self.run.terminal.change()}")
        return self.run.out(), stderr_text.strip()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.run is not None:
            self.run.end()
        if self.writer is not None:
            os.close(self.writer)
        shutil.rmtree(self.dir, ignore_errors=True)


def ends_quietly(case, act, what, prefix=""):
    """Does `act` now; the seconds until the run ended with exit code 0 and
    nothing written, else Failed (`what` names the act, `prefix` the case)."""
    sent = time.monotonic()
    act()
    code = case.run.wait(LIMIT)
    took = time.monotonic() - sent
    if code != 0:
        raise Failed(f"{prefix}{describe(code)} {LIMIT} s after {what}, expected exit code 0")
    out, err = case.finish()
    if out or err:
        raise Failed(f"{prefix}wrote {out[:100]!r} / {err[:200]!r}")
    return took


def close_while_reading(rng):
    kind = rng.choice(["dev_zero", "fifo_without_writer", "silent_fifo"])
    with Case() as case:
        target = case.endless_table(kind)
        run = case.start(stdin="terminal")
        if not run.until(lambda: run.open_file(target=target) is not None, SETTLE):
            raise Failed(f"{kind}: the table was never seen open; {describe(run.poll())}")
        window = xwin.find_window(pid=run.pid, timeout=SETTLE, visible=False, alive=run.proc)
        if window is None:
            raise Failed(f"{kind}: no window; {describe(run.poll())}")
        time.sleep(rng.uniform(0, 0.3))
        return ends_quietly(case, lambda: xwin.close_button(window), "the close button", f"{kind}: ")


def sigterm_while_reading(kind):
    def row(rng):
        with Case() as case:
            target = case.endless_table(kind)
            run = case.start(stdin="terminal")
            if not run.until(lambda: run.open_file(target=target) is not None, SETTLE):
                raise Failed(f"the table was never seen open; {describe(run.poll())}; "
                             f"stderr {run.err()[:200]!r}")
            time.sleep(rng.uniform(0, 0.3))
            return ends_quietly(case, lambda: run.send(signal.SIGTERM), "SIGTERM")
    return row


def sigusr1_key_pause(rng):
    with Case(table=fixture) as case:
        run = case.start(stdin="terminal", stdout="terminal")
        if not run.until(lambda: run.handles(signal.SIGINT), SETTLE):
            raise Failed(f"never installed its handlers; {describe(run.poll())}")
        run.send(signal.SIGINT)  # a break at the prompt, then the key pause
        if not run.terminal.read(SETTLE, until=PAUSE_TEXT):
            raise Failed(f"no key pause; {describe(run.poll())}; output {run.terminal.output[:200]!r}")
        # Over the pause's short delay and into the wait for the key.
        time.sleep(rng.uniform(0, 0.8))
        sent = time.monotonic()
        run.send(signal.SIGUSR1)
        code = run.wait(LIMIT)
        took = time.monotonic() - sent
        if code != -signal.SIGUSR1:
            raise Failed(f"{describe(code)} {LIMIT} s after SIGUSR1, expected killed by signal "
                         f"{int(signal.SIGUSR1)}")
        case.finish()
        return took


def no_table_line(err, directory):
    """The line for no elements.csv in `directory`, naming the shipped table."""
    prefix = f"ornavel: no elements.csv in {os.path.realpath(directory)}; the shipped chart: ornavel /"
    return err.startswith(prefix) and err.endswith("/elements.csv") and "\n" not in err


def closed_stdin(rng):
    with_table = rng.random() < 0.5
    with Case(table=fixture if with_table else None) as case:
        start = time.monotonic()
        run = case.start(stdin="closed")
        code = run.wait(LIMIT)
        took = time.monotonic() - start
        out, err = case.finish()
        if with_table:
            if code != 0 or out or err:
                raise Failed(f"with a table: {describe(code)}, output {out[:100]!r}, stderr {err[:200]!r}")
        elif code != 255 or out != REPORT_62 or not no_table_line(err, case.dir):
            raise Failed(f"without a table: {describe(code)}, output {out[:100]!r}, stderr {err[:200]!r}")
        return took


def stack_64k(rng):
    with Case(table=fixture) as case:
        keys = os.path.join(case.dir, "keys")
        with open(keys, "wb") as f:
            f.write(b"\n")
        start = time.monotonic()
        run = case.start(stdin=keys, limits=["--stack=65536"])
        code = run.wait(LIMIT)
        took = time.monotonic() - start
        out, err = case.finish()
        if code != 0 or out or err:
            raise Failed(f"{describe(code)}, output {out[:100]!r}, stderr {err[:200]!r}")
        return took


def opengl_ulimit_v(rng):
    """OpenGL asked for under an address-space limit Mesa does not fit in (it
    crashed there): the software renderer draws instead, said in one line."""
    mib = rng.randint(384, 1024)
    with Case(fixture) as case:
        env = sanitizer_env(case.dir)
        env["SDL_RENDER_DRIVER"] = "opengl"
        case.run = Program([program], cwd=case.dir, env=env, limits=(f"--as={mib << 20}",))
        case.run.write(b"\n")
        start = time.monotonic()
        code = case.run.wait(LIMIT)
        took = time.monotonic() - start
        out, err = case.finish()
        said = f"ornavel: drawing without OpenGL: ulimit -v allows {mib} MiB, OpenGL may need "
        if code != 0 or out or not (err.startswith(said) and err.endswith(" MiB") and "\n" not in err):
            raise Failed(f"ulimit -v {mib} MiB: {describe(code)}, output {out[:100]!r}, stderr {err[:200]!r}")
        return took


ROWS = {
    "dev_zero": sigterm_while_reading("dev_zero"),
    "fifo_without_writer": sigterm_while_reading("fifo_without_writer"),
    "silent_fifo": sigterm_while_reading("silent_fifo"),
    "close_while_reading": close_while_reading,
    "sigusr1_key_pause": sigusr1_key_pause,
    "closed_stdin": closed_stdin,
    "stack_64k": stack_64k,
    "opengl_ulimit_v": opengl_ulimit_v,
}

if __name__ == "__main__":
    program, root = os.path.realpath(sys.argv[1]), sys.argv[2]
    fixture = os.path.join(root, "tests", "fixtures", "small_chart.csv")
    with open(program, "rb") as binary:
        if b"__asan_init" in binary.read():  # AddressSanitizer cannot start under ulimit -v
            del ROWS["opengl_ulimit_v"]
    work = tempfile.mkdtemp(prefix="stress_faults.")
    try:
        status = judge.main("stress_faults", ROWS, runs=3, jobs=2)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(status)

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
  export_killed        --export over an existing file, SIGKILL (or SIGUSR1, SIGALRM,
                       SIGTERM) at a random moment of the run
  export_file_size_limit  --export under ulimit -f 1
  f12_file_size_limit  the window under ulimit -f 1 on an X server of its own,
                       F12 pressed 20 to 50 times
  fault_from_outside   SIGSEGV, SIGBUS, SIGFPE or SIGILL sent at the prompt, while
                       the table is read or in the key pause, on a terminal
  few_descriptors      ulimit -n 4 to 9

Every run must end within 2 s of the signal (of the start, for the last two)
in the given way: exit code 0 after SIGTERM or the close with nothing written; killed by
SIGUSR1 with the terminal's mode as it was found; 0 (or 255 and the fatal
report for the end of input when there is no table) for a closed standard
input; 0 with the small chart under the small stack; the old picture or the
whole new one and no other file after a signal during --export; one line
and exit code 1 for --export past the file size limit, one line a press and
exit code 0 for F12 there; killed by the fault signal sent from outside; the
display failing to open or the chart, with the few descriptors. No run may
leave a sanitizer report. The terminal's mode is checked after every run on one.

Environment: ORNAVEL_STRESS_RUNS (runs per case, default 3),
ORNAVEL_STRESS_JOBS (runs at the same time, default 2),
ORNAVEL_STRESS_CASES (comma-separated names, default all).
Needs a display (run under xrun). Usage: stress_faults.py <ornavel> <repo-root>
"""
import os
import re
import shutil
import signal
import sys
import tempfile
import threading
import time

from harness import judge, xwin
from harness.judge import Failed
from harness.run import Program, describe
from harness.xserver import XServer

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


# --- Pictures, limits and signals from outside ------------------------------

OLD_PICTURE = b"an old picture, not a PNG"
NO_CORE = "--core=0"


def headless_env(directory):
    env = sanitizer_env(directory)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    return env


def left_in(directory):
    """The files a run left beside its own streams, table and sanitizer logs."""
    return {n for n in os.listdir(directory)
            if n not in ("out", "err", "elements.csv", "keys") and not n.startswith("sanitizer")}


_export_model = {}
_export_lock = threading.Lock()


def export_model():
    """The export's bytes and how long a whole run takes (the median of three)."""
    with _export_lock:
        if not _export_model:
            times = []
            for _ in range(3):
                with Case(table=fixture) as case:
                    start = time.monotonic()
                    case.run = Program([program, "--export", "out.png"], cwd=case.dir, env=headless_env(case.dir),
                                       stdin="null")
                    if case.run.wait(SETTLE) != 0:
                        raise Failed(f"an export without a signal failed: {case.run.err()[:200]!r}")
                    times.append(time.monotonic() - start)
                    with open(os.path.join(case.dir, "out.png"), "rb") as f:
                        _export_model["bytes"] = f.read()
            _export_model["seconds"] = sorted(times)[1]
        return _export_model["bytes"], _export_model["seconds"]


def working_in(directory):
    """True while some process has `directory` as its working directory."""
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                if os.readlink(f"/proc/{pid}/cwd") == directory:
                    return True
            except OSError:
                pass
    return False


def export_killed(rng):
    """--export over an existing file, SIGKILL (or a signal it can catch) at any
    moment: the old file or the whole new one, and nothing else."""
    picture, seconds = export_model()
    number = rng.choice([signal.SIGKILL] * 4 + [signal.SIGUSR1, signal.SIGALRM, signal.SIGTERM])
    with Case(table=fixture) as case:
        target = os.path.join(case.dir, "out.png")
        with open(target, "wb") as f:
            f.write(OLD_PICTURE)
        case.run = Program([program, "--export", "out.png"], cwd=case.dir, env=headless_env(case.dir), stdin="null")
        time.sleep(rng.uniform(0, 1.2 * seconds))
        sent = time.monotonic()
        case.run.send(number)
        code = case.run.wait(LIMIT)
        took = time.monotonic() - sent
        if code not in (0, -number):
            raise Failed(f"{number.name}: {describe(code)}")
        names = left_in(case.dir)
        if names != {"out.png"}:
            # Killed between the link and the rename over the old file: the
            # program's child that makes the two steps one, which SIGKILL does
            # not end, may still be finishing them.
            deadline = time.monotonic() + LIMIT
            while working_in(os.path.realpath(case.dir)) and time.monotonic() < deadline:
                time.sleep(0.001)
            names = left_in(case.dir)
        if names != {"out.png"}:
            raise Failed(f"{number.name}: left {sorted(names)}")
        with open(target, "rb") as f:
            now = f.read()
        if now != OLD_PICTURE and now != picture:
            raise Failed(f"{number.name}: out.png is neither the old file nor the picture ({len(now)} bytes)")
        if code == 0 and now != picture:
            raise Failed(f"{number.name}: exit code 0 but the old file")
        case.finish()
        return took


def export_file_size_limit(rng):
    """--export under ulimit -f 1 over an existing file or none: exit code 1, one
    line on standard error, the old file as it was, nothing else."""
    existing = rng.random() < 0.5
    with Case(table=fixture) as case:
        target = os.path.join(case.dir, "out.png")
        if existing:
            with open(target, "wb") as f:
                f.write(OLD_PICTURE)
        start = time.monotonic()
        case.run = Program([program, "--export", "out.png"], cwd=case.dir, env=headless_env(case.dir), stdin="null",
                           limits=["--fsize=1024:unlimited", NO_CORE])
        code = case.run.wait(SETTLE)
        took = time.monotonic() - start
        out, err = case.finish()
        if code != 1 or out or err != "ornavel: out.png: cannot write: File too large":
            raise Failed(f"{describe(code)}, output {out[:100]!r}, stderr {err[:200]!r}")
        names = left_in(case.dir)
        if names != ({"out.png"} if existing else set()):
            raise Failed(f"left {sorted(names)}")
        if existing:
            with open(target, "rb") as f:
                if f.read() != OLD_PICTURE:
                    raise Failed("the old file changed")
        return took


def f12_file_size_limit(rng):
    """The window under ulimit -f 1 on an X server of its own (its keys reach no
    other run's window), F12 pressed 20 to 50 times, then ENTER: each press
    fails with one line (standard error, a file, is itself cut off at the
    limit), exit code 0, no signal, no file left."""
    with XServer("640x480x24") as server, Case(table=os.path.join(root, "data", "elements.csv")) as case:
        env = server.env(sanitizer_env(case.dir))
        case.run = run = Program([program], cwd=case.dir, env=env, limits=["--fsize=1024:unlimited", NO_CORE])
        if not run.until(lambda: run.handles(signal.SIGINT), SETTLE):
            raise Failed(f"never installed its handlers; {describe(run.poll())}")
        window = xwin.find_window(pid=run.pid, display=server.display, timeout=SETTLE, visible=False, alive=run.proc)
        if window is None:
            raise Failed(f"no window; {describe(run.poll())}")
        presses = rng.randint(20, 50)
        for _ in range(presses):
            xwin.xdotool("key", "--window", window, "F12", display=server.display, check=True)
        time.sleep(0.2)
        run.write(b"\n")
        sent = time.monotonic()
        code = run.wait(LIMIT + 3)
        took = time.monotonic() - sent
        out, err = case.finish()
        lines = err.split("\n") if err else []
        complete = lines[:-1] if len(err.encode()) >= 1024 - 80 else lines  # the last may be cut off
        bad = [line for line in complete
               if not (line.startswith("ornavel: ornavel-") and line.endswith(".png: cannot write: File too large"))]
        if code != 0 or out or not lines or bad:
            raise Failed(f"{describe(code)} after {presses} presses, output {out[:100]!r}, stderr {err[:300]!r}")
        names = left_in(case.dir)
        if names:
            raise Failed(f"left {sorted(names)}")
        run.end()  # the program has exited (or is killed) before its server goes
        return took


FAULTS = [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL]


def fault_from_outside(rng):
    """SIGSEGV, SIGBUS, SIGFPE or SIGILL sent by another process at the prompt,
    while the table is read or in the key pause, on a terminal: killed by that
    signal within 2 s, the terminal's mode as it was found."""
    number = rng.choice(FAULTS)
    phase = rng.choice(["prompt", "reading", "key_pause"])
    with Case(table=None if phase == "reading" else fixture) as case:
        target = case.endless_table("silent_fifo") if phase == "reading" else None
        case.run = run = Program([program], cwd=case.dir, env=sanitizer_env(case.dir), stdin="terminal",
                                 stdout="terminal", limits=[NO_CORE])
        if not run.until(lambda: run.handles(signal.SIGINT), SETTLE):
            raise Failed(f"{phase}: never installed its handlers; {describe(run.poll())}")
        if phase == "reading":
            if not run.until(lambda: run.open_file(target=target) is not None, SETTLE):
                raise Failed(f"reading: the table was never seen open; {describe(run.poll())}")
            time.sleep(rng.uniform(0, 0.3))
        elif phase == "prompt":
            time.sleep(rng.uniform(0, 0.5))
        else:
            run.send(signal.SIGINT)  # a break at the prompt, then the key pause
            if not run.terminal.read(SETTLE, until=PAUSE_TEXT):
                raise Failed(f"no key pause; {describe(run.poll())}; output {run.terminal.output[:200]!r}")
            time.sleep(rng.uniform(0, 0.8))  # the pause's delay, then its wait
        sent = time.monotonic()
        run.send(number)
        code = run.wait(LIMIT)
        took = time.monotonic() - sent
        if code != -number:
            raise Failed(f"{phase}: {describe(code)} {LIMIT} s after {number.name}, expected killed by it")
        case.finish()
        return took


NO_DISPLAY = "ornavel: cannot open a display: "
FEW_DESCRIPTOR_LINES = ("ornavel: cannot make the signal pipe: Too many open files",
                        "ornavel: elements.csv: Too many files",
                        # libX11's own, when it cannot open the X authority file
                        "Authorization required, but no authorization protocol specified", "")
REPORT_5 = b"\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n"
# UBSan's dynamic type check reads an object's memory through a pipe of its
# own; with no descriptor left for it, it takes every object for a wrong one
# ("member access within address ... which does not point to an object of
# type ...", a different place for each limit: the check's own failure, not
# the program's). Its suppression file would be read only at the first report,
# when no descriptor is left to read it with, so these runs let that one check
# go on (halt_on_error=0; the sanitizer build stops at every other report
# whatever the option says) and take its reports out; any other report fails.
VPTR_REPORT = re.compile(r"^\S+: runtime error: (member access within|member call on|downcast of) address "
                         r"0x[0-9a-f]+ which does not point to an object of type '[^']+'$")
VPTR_NOTES = re.compile(r"^(0x[0-9a-f]+: note: object has invalid vptr|<memory cannot be printed>)$")


def few_descriptors(rng):
    """ulimit -n 4 to 9, the small chart, ENTER on a pipe: the display fails to
    open (255 and its fatal report) or the window shows the chart or says that
    the table could not be opened (0); no sanitizer report but the dynamic type
    check's above. Reports go to standard error: no descriptor may be left for
    a log file."""
    limit = rng.randint(4, 9)
    with Case(table=fixture) as case:
        env = dict(os.environ, SDL_RENDER_DRIVER="software", ASAN_OPTIONS="detect_leaks=0",
                   UBSAN_OPTIONS="print_stacktrace=0:halt_on_error=0")
        start = time.monotonic()
        case.run = run = Program([program], cwd=case.dir, env=env, limits=[f"--nofile={limit}", NO_CORE])
        run.write(b"\n")
        run.close_keys()
        code = run.wait(SETTLE)
        took = time.monotonic() - start
        err = run._text(run.err_path).decode(errors="replace")
        lines = [line for line in err.split("\n") if not VPTR_REPORT.match(line) and not VPTR_NOTES.match(line)]
        if any("Sanitizer" in line or "runtime error:" in line for line in lines):
            raise Failed(f"ulimit -n {limit}: sanitizer report: {err[:300]!r}")
        out = run.out()
        said = [line for line in lines if line not in FEW_DESCRIPTOR_LINES]
        if code == 255:
            good = out == REPORT_5 and len(said) == 1 and said[0].startswith(NO_DISPLAY)
        else:
            good = code == 0 and not out and not said
        if not good:
            raise Failed(f"ulimit -n {limit}: {describe(code)}, output {out[:100]!r}, stderr {said[:4]!r}")
        return took


FILE_AND_LIMIT_ROWS = {
    "export_killed": export_killed,
    "export_file_size_limit": export_file_size_limit,
    "f12_file_size_limit": f12_file_size_limit,
    "fault_from_outside": fault_from_outside,
    "few_descriptors": few_descriptors,
}


ROWS = {
    "dev_zero": sigterm_while_reading("dev_zero"),
    "fifo_without_writer": sigterm_while_reading("fifo_without_writer"),
    "silent_fifo": sigterm_while_reading("silent_fifo"),
    "close_while_reading": close_while_reading,
    "sigusr1_key_pause": sigusr1_key_pause,
    "closed_stdin": closed_stdin,
    "stack_64k": stack_64k,
    "opengl_ulimit_v": opengl_ulimit_v,
    **FILE_AND_LIMIT_ROWS,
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

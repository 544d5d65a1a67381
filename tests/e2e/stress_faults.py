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
  f12_file_size_limit  the window under ulimit -f 1, F12 pressed 20 to 50 times
  fault_from_outside   SIGSEGV, SIGBUS, SIGFPE or SIGILL sent at the prompt, while
                       the table is read or in the key pause, on a terminal
  few_descriptors      ulimit -n 4 to 9
  opengl_ulimit_v      OpenGL asked for under an address-space limit of 384 to
                       1024 MiB (release builds only: AddressSanitizer cannot
                       run under such a limit)

Every run must end within 2 s of the signal (of the start, for the last two)
in the given way: exit code 0 after SIGTERM or the close with nothing written; killed by
SIGUSR1 with the terminal's mode as it was found; 0 (or 255 and the fatal
report for the end of input when there is no table) for a closed standard
input; 0 with the small chart under the small stack; the old picture or the
whole new one and no other file after a signal during --export; one line
and exit code 1 for --export past the file size limit, one line a press and
exit code 0 for F12 there; killed by the fault signal sent from outside; the
display failing to open or the chart, with the few descriptors; 0 and one line
saying the software renderer draws instead under the address-space limit. No run may
leave a sanitizer report. The terminal's mode is checked after every run on one.

Environment: ORNAVEL_STRESS_RUNS (runs per case, default 3),
ORNAVEL_STRESS_JOBS (runs at the same time, default 2),
ORNAVEL_STRESS_CASES (comma-separated names, default all).
Needs a display (run under xvfb-run). Usage: stress_faults.py <ornavel> <repo-root>
"""
import collections
import ctypes
import fcntl
import os
import random
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time
from concurrent.futures import ThreadPoolExecutor

RUNS = int(os.environ.get("ORNAVEL_STRESS_RUNS", "3"))
JOBS = int(os.environ.get("ORNAVEL_STRESS_JOBS", "2"))
LIMIT = 2.0           # seconds from the signal (or the start) to the end
SETTLE = 20.0         # seconds a run may take to reach the moment of its signal
REPORT_62 = b"\r\nInput past end of file in line 200 of module ORNAVEL  at address 000F:0002\r\n"
PAUSE_TEXT = b"Hit any key to return to system"


class Failed(Exception):
    pass


def sanitizer_env(directory):
    log = os.path.join(directory, "sanitizer")
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lsan.supp")
    return dict(os.environ, SDL_RENDER_DRIVER="software",
                ASAN_OPTIONS=f"detect_leaks=1:log_path={log}",
                LSAN_OPTIONS=f"suppressions={supp}:print_suppressions=0",
                UBSAN_OPTIONS=f"print_stacktrace=1:halt_on_error=1:log_path={log}")


def sanitizer_reports(directory, stderr_text):
    found = [name for name in os.listdir(directory) if name.startswith("sanitizer")]
    texts = []
    for name in found:
        with open(os.path.join(directory, name), errors="replace") as f:
            texts.append(f.read()[:300])
    for marker in ("Sanitizer", "runtime error:"):
        if marker in stderr_text:
            texts.append(stderr_text[:300])
    return texts


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def wait_exit(proc, timeout):
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        return None


def describe(code):
    if code is None:
        return "still running"
    return f"killed by signal {-code}" if code < 0 else f"exit code {code}"


def plain_mode(mode):
    return mode[:6] + [[c if isinstance(c, int) else c[0] for c in mode[6]]]


class Terminal:
    """A fresh pseudo-terminal in a terminal's usual line mode."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        mode = termios.tcgetattr(self.slave)
        mode[3] |= termios.ICANON | termios.ECHO | termios.ISIG
        termios.tcsetattr(self.slave, termios.TCSANOW, mode)
        self.before = termios.tcgetattr(self.slave)
        self.output = b""

    def changed(self):
        return plain_mode(termios.tcgetattr(self.slave)) != plain_mode(self.before)

    def read_until(self, text, timeout):
        deadline = time.monotonic() + timeout
        while text not in self.output and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.02)
            if ready:
                try:
                    self.output += os.read(self.master, 4096)
                except OSError:
                    break
        return text in self.output

    def close(self):
        os.close(self.master)
        os.close(self.slave)


def take_terminal():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def table_open(pid, target):
    """True once the program holds `target` open."""
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") == target:
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


def handles_sigint(pid):
    """True once the program's own SIGINT handler is installed."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) & (1 << (signal.SIGINT - 1)) != 0
    except OSError:
        pass
    return False


def wait_until(condition, timeout, proc):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and proc.poll() is None:
        if condition():
            return True
        time.sleep(0.005)
    return False


class Run:
    def __init__(self, program, work, table=None):
        self.dir = tempfile.mkdtemp(dir=work)
        self.out = os.path.join(self.dir, "out")
        self.err = os.path.join(self.dir, "err")
        self.table = os.path.join(self.dir, "elements.csv")
        self.program = program
        self.proc = None
        self.terminal = None
        if table is not None:
            shutil.copy(table, self.table)

    def start(self, stdin, preexec=None, stdout=None, args=(), env=None, renderer=None):
        env = dict(env if env is not None else sanitizer_env(self.dir))
        if renderer is not None:
            env["SDL_RENDER_DRIVER"] = renderer
        with open(self.out, "wb") as out, open(self.err, "wb") as err:
            self.proc = subprocess.Popen([self.program, *args], cwd=self.dir, stdin=stdin,
                                         stdout=stdout if stdout is not None else out, stderr=err,
                                         env=env, preexec_fn=preexec)

    def finish(self):
        """Common checks; returns the standard output and error."""
        stderr_text = read_file(self.err).decode(errors="replace")
        reports = sanitizer_reports(self.dir, stderr_text)
        if reports:
            raise Failed("sanitizer report: " + reports[0])
        if self.terminal is not None and self.terminal.changed():
            raise Failed("the terminal's mode was not given back")
        return read_file(self.out), stderr_text.strip()

    def cleanup(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.terminal is not None:
            self.terminal.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def press_close_button(window):
    """What a window manager does for the close button: WM_DELETE_WINDOW."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        raise Failed("cannot open the display to press the close button")
    event = XEvent()
    event.client.type = 33  # ClientMessage
    event.client.window = window
    event.client.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XFlush(display)
    x.XCloseDisplay(display)


def window_of(pid, env=None):
    found = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--name", "^Ornavel$"],
                           capture_output=True, env=env)
    ids = found.stdout.split()
    return int(ids[0]) if ids else None


def make_endless_table(run, kind):
    """elements.csv of the given kind; returns what the program's descriptor for
    it reads as, and the descriptor of a silent writer (or None)."""
    if kind == "dev_zero":
        os.symlink("/dev/zero", run.table)
        return "/dev/zero", None
    os.mkfifo(run.table)
    if kind == "silent_fifo":  # a writer that never writes
        return run.table, os.open(run.table, os.O_RDWR | os.O_NONBLOCK)
    return run.table, None


def close_while_reading(program, work, fixture, rng):
    kind = rng.choice(["dev_zero", "fifo_without_writer", "silent_fifo"])
    run = Run(program, work)
    writer = None
    try:
        target, writer = make_endless_table(run, kind)
        run.terminal = Terminal()
        run.start(run.terminal.slave, preexec=take_terminal)
        if not wait_until(lambda: table_open(run.proc.pid, target), SETTLE, run.proc):
            raise Failed(f"{kind}: the table was never seen open; {describe(run.proc.poll())}")
        found = []
        if not wait_until(lambda: found.append(window_of(run.proc.pid)) or found[-1] is not None,
                          SETTLE, run.proc):
            raise Failed(f"{kind}: no window; {describe(run.proc.poll())}")
        window = found[-1]
        time.sleep(rng.uniform(0, 0.3))
        sent = time.monotonic()
        press_close_button(window)
        code = wait_exit(run.proc, LIMIT)
        took = time.monotonic() - sent
        if code != 0:
            raise Failed(f"{kind}: {describe(code)} {LIMIT} s after the close button, expected exit code 0")
        out, err = run.finish()
        if out or err:
            raise Failed(f"{kind}: wrote {out[:100]!r} / {err[:200]!r}")
        return took
    finally:
        if writer is not None:
            os.close(writer)
        run.cleanup()


def sigterm_while_reading(kind):
    def case(program, work, fixture, rng):
        run = Run(program, work)
        writer = None
        try:
            target, writer = make_endless_table(run, kind)
            run.terminal = Terminal()
            run.start(run.terminal.slave, preexec=take_terminal)
            if not wait_until(lambda: table_open(run.proc.pid, target), SETTLE, run.proc):
                raise Failed(f"the table was never seen open; {describe(run.proc.poll())}; "
                             f"stderr {read_file(run.err)[:200]!r}")
            time.sleep(rng.uniform(0, 0.3))
            sent = time.monotonic()
            run.proc.send_signal(signal.SIGTERM)
            code = wait_exit(run.proc, LIMIT)
            took = time.monotonic() - sent
            if code != 0:
                raise Failed(f"{describe(code)} {LIMIT} s after SIGTERM, expected exit code 0")
            out, err = run.finish()
            if out or err:
                raise Failed(f"wrote {out[:100]!r} / {err[:200]!r}")
            return took
        finally:
            if writer is not None:
                os.close(writer)
            run.cleanup()
    return case


def sigusr1_key_pause(program, work, fixture, rng):
    run = Run(program, work, table=fixture)
    try:
        run.terminal = Terminal()
        run.start(run.terminal.slave, preexec=take_terminal, stdout=run.terminal.slave)
        if not wait_until(lambda: handles_sigint(run.proc.pid), SETTLE, run.proc):
            raise Failed(f"never installed its handlers; {describe(run.proc.poll())}")
        run.proc.send_signal(signal.SIGINT)  # a break at the prompt, then the key pause
        if not run.terminal.read_until(PAUSE_TEXT, SETTLE):
            raise Failed(f"no key pause; {describe(run.proc.poll())}; output {run.terminal.output[:200]!r}")
        # Over the pause's short delay and into the wait for the key.
        time.sleep(rng.uniform(0, 0.8))
        sent = time.monotonic()
        run.proc.send_signal(signal.SIGUSR1)
        code = wait_exit(run.proc, LIMIT)
        took = time.monotonic() - sent
        if code != -signal.SIGUSR1:
            raise Failed(f"{describe(code)} {LIMIT} s after SIGUSR1, expected killed by signal "
                         f"{int(signal.SIGUSR1)}")
        run.finish()
        return took
    finally:
        run.cleanup()


def no_table_line(err, directory):
    """The line for no elements.csv in `directory`, naming the shipped table."""
    prefix = f"ornavel: no elements.csv in {os.path.realpath(directory)}; the shipped chart: ornavel /"
    return err.startswith(prefix) and err.endswith("/elements.csv") and "\n" not in err


def closed_stdin(program, work, fixture, rng):
    with_table = rng.random() < 0.5
    run = Run(program, work, table=fixture if with_table else None)
    try:
        start = time.monotonic()
        run.start(None, preexec=lambda: os.close(0))
        code = wait_exit(run.proc, LIMIT)
        took = time.monotonic() - start
        out, err = run.finish()
        if with_table:
            if code != 0 or out or err:
                raise Failed(f"with a table: {describe(code)}, output {out[:100]!r}, stderr {err[:200]!r}")
        elif code != 255 or out != REPORT_62 or not no_table_line(err, run.dir):
            raise Failed(f"without a table: {describe(code)}, output {out[:100]!r}, stderr {err[:200]!r}")
        return took
    finally:
        run.cleanup()


def small_stack():
    resource.setrlimit(resource.RLIMIT_STACK, (64 * 1024, 64 * 1024))


def stack_64k(program, work, fixture, rng):
    run = Run(program, work, table=fixture)
    try:
        keys_r, keys_w = os.pipe()
        os.write(keys_w, b"\n")
        os.close(keys_w)
        start = time.monotonic()
        run.start(keys_r, preexec=small_stack)
        os.close(keys_r)
        code = wait_exit(run.proc, LIMIT)
        took = time.monotonic() - start
        out, err = run.finish()
        if code != 0 or out or err:
            raise Failed(f"{describe(code)}, output {out[:100]!r}, stderr {err[:200]!r}")
        return took
    finally:
        run.cleanup()


# --- Pictures, limits and signals from outside ------------------------------

OLD_PICTURE = b"an old picture, not a PNG"
PNG_END = b"IEND\xaeB`\x82"


def headless_env(directory):
    env = sanitizer_env(directory)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    return env


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


_export_model = {}
_export_lock = threading.Lock()


def export_model(program, work, fixture):
    """The export's bytes and how long a whole run takes (the median of three)."""
    with _export_lock:
        if not _export_model:
            times = []
            for _ in range(3):
                run = Run(program, work, table=fixture)
                try:
                    start = time.monotonic()
                    run.start(subprocess.DEVNULL, args=["--export", "out.png"], env=headless_env(run.dir))
                    if wait_exit(run.proc, SETTLE) != 0:
                        raise Failed(f"an export without a signal failed: {read_file(run.err)[:200]!r}")
                    times.append(time.monotonic() - start)
                    _export_model["bytes"] = read_file(os.path.join(run.dir, "out.png"))
                finally:
                    run.cleanup()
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


def export_killed(program, work, fixture, rng):
    """--export over an existing file, SIGKILL (or a signal it can catch) at any
    moment: the old file or the whole new one, and nothing else."""
    picture, seconds = export_model(program, work, fixture)
    number = rng.choice([signal.SIGKILL] * 4 + [signal.SIGUSR1, signal.SIGALRM, signal.SIGTERM])
    run = Run(program, work, table=fixture)
    try:
        with open(os.path.join(run.dir, "out.png"), "wb") as f:
            f.write(OLD_PICTURE)
        run.start(subprocess.DEVNULL, args=["--export", "out.png"], env=headless_env(run.dir))
        time.sleep(rng.uniform(0, 1.2 * seconds))
        sent = time.monotonic()
        run.proc.send_signal(number)
        code = wait_exit(run.proc, LIMIT)
        took = time.monotonic() - sent
        if code not in (0, -number):
            raise Failed(f"{number.name}: {describe(code)}")
        def left():
            names = set(os.listdir(run.dir)) - {"out", "err", "elements.csv"}
            return {n for n in names if not n.startswith("sanitizer")}
        names = left()
        if names != {"out.png"}:
            # Killed between the link and the rename over the old file: the
            # program's child that makes the two steps one, which SIGKILL does
            # not end, may still be finishing them.
            deadline = time.monotonic() + LIMIT
            while working_in(os.path.realpath(run.dir)) and time.monotonic() < deadline:
                time.sleep(0.001)
            names = left()
        if names != {"out.png"}:
            raise Failed(f"{number.name}: left {sorted(names)}")
        now = read_file(os.path.join(run.dir, "out.png"))
        if now != OLD_PICTURE and now != picture:
            raise Failed(f"{number.name}: out.png is neither the old file nor the picture ({len(now)} bytes)")
        if code == 0 and now != picture:
            raise Failed(f"{number.name}: exit code 0 but the old file")
        run.finish()
        return took
    finally:
        run.cleanup()


def file_size_limit(kilobytes):
    def limit():
        no_core()
        resource.setrlimit(resource.RLIMIT_FSIZE, (kilobytes * 1024, resource.RLIM_INFINITY))
    return limit


def export_file_size_limit(program, work, fixture, rng):
    """--export under ulimit -f 1 over an existing file or none: exit code 1, one
    line on standard error, the old file as it was, nothing else."""
    existing = rng.random() < 0.5
    run = Run(program, work, table=fixture)
    try:
        if existing:
            with open(os.path.join(run.dir, "out.png"), "wb") as f:
                f.write(OLD_PICTURE)
        start = time.monotonic()
        run.start(subprocess.DEVNULL, preexec=file_size_limit(1), args=["--export", "out.png"],
                  env=headless_env(run.dir))
        code = wait_exit(run.proc, SETTLE)
        took = time.monotonic() - start
        out, err = run.finish()
        if code != 1 or out or err != "ornavel: out.png: cannot write: File too large":
            raise Failed(f"{describe(code)}, output {out[:100]!r}, stderr {err[:200]!r}")
        names = {n for n in os.listdir(run.dir) if not n.startswith("sanitizer")}
        want = {"out", "err", "elements.csv"} | ({"out.png"} if existing else set())
        if names != want or (existing and read_file(os.path.join(run.dir, "out.png")) != OLD_PICTURE):
            raise Failed(f"left {sorted(names - {'out', 'err', 'elements.csv'})}, the old file changed or gone")
        return took
    finally:
        run.cleanup()


def private_server():
    """An X server of the run's own, so that its keys reach no other run's
    window; returns it and its display name."""
    r, w = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                              pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    return server, ":" + number.decode().strip()


def f12_file_size_limit(program, work, fixture, rng):
    """The window under ulimit -f 1 on an X server of its own, F12 pressed 20 to
    50 times, then ENTER: each press fails with one line (standard error, a
    file, is itself cut off at the limit), exit code 0, no signal, no file left."""
    shipped = os.path.join(ROOT, "data", "elements.csv")
    run = Run(program, work, table=shipped)
    keys_r, keys_w = os.pipe()
    server, display = private_server()
    try:
        env = sanitizer_env(run.dir)
        env["DISPLAY"] = display
        run.start(keys_r, preexec=file_size_limit(1), env=env)
        os.close(keys_r)
        keys_r = None
        if not wait_until(lambda: handles_sigint(run.proc.pid), SETTLE, run.proc):
            raise Failed(f"never installed its handlers; {describe(run.proc.poll())}")
        found = []
        if not wait_until(lambda: found.append(window_of(run.proc.pid, env)) or found[-1] is not None,
                          SETTLE, run.proc):
            raise Failed(f"no window; {describe(run.proc.poll())}")
        presses = rng.randint(20, 50)
        for _ in range(presses):
            subprocess.run(["xdotool", "key", "--window", str(found[-1]), "F12"], check=True, env=env)
        time.sleep(0.2)
        os.write(keys_w, b"\n")
        sent = time.monotonic()
        code = wait_exit(run.proc, LIMIT + 3)
        took = time.monotonic() - sent
        out, err = run.finish()
        lines = err.split("\n") if err else []
        complete = lines[:-1] if len(err.encode()) >= 1024 - 80 else lines  # the last may be cut off
        bad = [l for l in complete
               if not (l.startswith("ornavel: ornavel-") and l.endswith(".png: cannot write: File too large"))]
        if code != 0 or out or not lines or bad:
            raise Failed(f"{describe(code)} after {presses} presses, output {out[:100]!r}, stderr {err[:300]!r}")
        names = {n for n in os.listdir(run.dir) if not n.startswith("sanitizer")}
        if names != {"out", "err", "elements.csv"}:
            raise Failed(f"left {sorted(names - {'out', 'err', 'elements.csv'})}")
        return took
    finally:
        if keys_r is not None:
            os.close(keys_r)
        os.close(keys_w)
        run.cleanup()  # the program has exited (or is killed) before its server goes
        server.terminate()
        server.wait()


FAULTS = [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL]


def fault_from_outside(program, work, fixture, rng):
    """SIGSEGV, SIGBUS, SIGFPE or SIGILL sent by another process at the prompt,
    while the table is read or in the key pause, on a terminal: killed by that
    signal within 2 s, the terminal's mode as it was found."""
    number = rng.choice(FAULTS)
    phase = rng.choice(["prompt", "reading", "key_pause"])
    run = Run(program, work, table=None if phase == "reading" else fixture)
    writer = None
    try:
        if phase == "reading":
            target, writer = make_endless_table(run, "silent_fifo")
        run.terminal = Terminal()

        def preexec():
            take_terminal()
            no_core()
        run.start(run.terminal.slave, preexec=preexec, stdout=run.terminal.slave)
        if not wait_until(lambda: handles_sigint(run.proc.pid), SETTLE, run.proc):
            raise Failed(f"{phase}: never installed its handlers; {describe(run.proc.poll())}")
        if phase == "reading":
            if not wait_until(lambda: table_open(run.proc.pid, target), SETTLE, run.proc):
                raise Failed(f"reading: the table was never seen open; {describe(run.proc.poll())}")
            time.sleep(rng.uniform(0, 0.3))
        elif phase == "prompt":
            time.sleep(rng.uniform(0, 0.5))
        else:
            run.proc.send_signal(signal.SIGINT)  # a break at the prompt, then the key pause
            if not run.terminal.read_until(PAUSE_TEXT, SETTLE):
                raise Failed(f"no key pause; {describe(run.proc.poll())}; output {run.terminal.output[:200]!r}")
            time.sleep(rng.uniform(0, 0.8))  # the pause's delay, then its wait
        sent = time.monotonic()
        run.proc.send_signal(number)
        code = wait_exit(run.proc, LIMIT)
        took = time.monotonic() - sent
        if code != -number:
            raise Failed(f"{phase}: {describe(code)} {LIMIT} s after {number.name}, expected killed by it")
        run.finish()
        return took
    finally:
        if writer is not None:
            os.close(writer)
        run.cleanup()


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


def few_descriptors(program, work, fixture, rng):
    """ulimit -n 4 to 9, the small chart, ENTER on a pipe: the display fails to
    open (255 and its fatal report) or the window shows the chart or says that
    the table could not be opened (0); no sanitizer report but the dynamic type
    check's above. Reports go to standard error: no descriptor may be left for
    a log file."""
    limit = rng.randint(4, 9)
    run = Run(program, work, table=fixture)
    keys_r, keys_w = os.pipe()
    try:
        os.write(keys_w, b"\n")
        os.close(keys_w)
        keys_w = None
        env = sanitizer_env(run.dir)
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        env["UBSAN_OPTIONS"] = "print_stacktrace=0:halt_on_error=0"

        def preexec():
            no_core()
            resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
        start = time.monotonic()
        run.start(keys_r, preexec=preexec, env=env)
        code = wait_exit(run.proc, SETTLE)
        took = time.monotonic() - start
        err = read_file(run.err).decode(errors="replace")
        lines = [l for l in err.split("\n") if not VPTR_REPORT.match(l) and not VPTR_NOTES.match(l)]
        if any("Sanitizer" in l or "runtime error:" in l for l in lines):
            raise Failed(f"ulimit -n {limit}: sanitizer report: {err[:300]!r}")
        out = read_file(run.out)
        said = [l for l in lines if l not in FEW_DESCRIPTOR_LINES]
        if code == 255:
            good = out == REPORT_5 and len(said) == 1 and said[0].startswith(NO_DISPLAY)
        else:
            good = code == 0 and not out and not said
        if not good:
            raise Failed(f"ulimit -n {limit}: {describe(code)}, output {out[:100]!r}, stderr {said[:4]!r}")
        return took
    finally:
        os.close(keys_r)
        if keys_w is not None:
            os.close(keys_w)
        run.cleanup()


def opengl_ulimit_v(program, work, fixture, rng):
    """Mesa's OpenGL under an address-space limit it does not fit in crashed;
    the program draws with the software renderer instead and says so."""
    mib = rng.randint(384, 1024)
    run = Run(program, work, table=fixture)
    try:
        keys_r, keys_w = os.pipe()
        os.write(keys_w, b"\n")
        os.close(keys_w)
        start = time.monotonic()
        run.start(keys_r, renderer="opengl",
                  preexec=lambda: resource.setrlimit(resource.RLIMIT_AS, (mib << 20, mib << 20)))
        os.close(keys_r)
        code = wait_exit(run.proc, LIMIT)
        took = time.monotonic() - start
        out, err = run.finish()
        said = f"ornavel: drawing without OpenGL: ulimit -v allows {mib} MiB, OpenGL may need "
        if code != 0 or out or not (err.startswith(said) and err.endswith(" MiB") and "\n" not in err):
            raise Failed(f"ulimit -v {mib} MiB: {describe(code)}, output {out[:100]!r}, stderr {err[:200]!r}")
        return took
    finally:
        run.cleanup()


CASES = {
    "dev_zero": sigterm_while_reading("dev_zero"),
    "fifo_without_writer": sigterm_while_reading("fifo_without_writer"),
    "silent_fifo": sigterm_while_reading("silent_fifo"),
    "close_while_reading": close_while_reading,
    "sigusr1_key_pause": sigusr1_key_pause,
    "closed_stdin": closed_stdin,
    "stack_64k": stack_64k,
    "export_killed": export_killed,
    "export_file_size_limit": export_file_size_limit,
    "f12_file_size_limit": f12_file_size_limit,
    "fault_from_outside": fault_from_outside,
    "few_descriptors": few_descriptors,
    "opengl_ulimit_v": opengl_ulimit_v,
}
ROOT = "."


def main():
    global ROOT
    program, root = os.path.realpath(sys.argv[1]), sys.argv[2]
    ROOT = os.path.realpath(root)
    fixture = os.path.join(root, "tests", "fixtures", "small_chart.csv")
    chosen = os.environ.get("ORNAVEL_STRESS_CASES", ",".join(CASES)).split(",")
    with open(program, "rb") as binary:
        sanitized = b"__asan_init" in binary.read()
    if sanitized and "opengl_ulimit_v" in chosen:
        print("stress_faults: opengl_ulimit_v skipped: AddressSanitizer cannot run under ulimit -v")
        chosen.remove("opengl_ulimit_v")
    work = tempfile.mkdtemp(prefix="stress_faults.")
    results = collections.defaultdict(lambda: {"ok": 0, "failed": 0, "max": 0.0, "messages": collections.Counter()})
    lock = threading.Lock()

    def one(name, index):
        rng = random.Random(f"{name}:{index}")
        try:
            took = CASES[name](program, work, fixture, rng)
            with lock:
                results[name]["ok"] += 1
                results[name]["max"] = max(results[name]["max"], took)
        except Exception as failure:  # the runner's own trouble counts as a failure too
            if not isinstance(failure, Failed):
                failure = Failed(f"{type(failure).__name__}: {failure}")
            with lock:
                results[name]["failed"] += 1
                results[name]["messages"][str(failure)] += 1
                if results[name]["messages"][str(failure)] == 1:
                    print(f"FAIL: {name} #{index}: {failure}", file=sys.stderr, flush=True)

    try:
        with ThreadPoolExecutor(max_workers=JOBS) as pool:
            # Interleaved, so that every case meets every other under load.
            for index in range(RUNS):
                for name in chosen:
                    pool.submit(one, name, index)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    failed = 0
    for name in chosen:
        r = results[name]
        failed += r["failed"]
        print(f"stress_faults: {name}: {r['ok']}/{r['ok'] + r['failed']} as expected, "
              f"slowest end {r['max']:.3f} s")
        for message, count in r["messages"].most_common(5):
            print(f"    {count} x {message}")
    if failed:
        return 1
    print("stress_faults: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Signals, closed outputs and a display that goes away, with the real program
# and standard input and output on pipes (the terminal cases are in
# break_pty.sh):
# - SIGINT while the table is read, or a stream of them over the reading and
#   the plotting, interrupts nothing: the whole table is read and drawn, and
#   the interrupt becomes a break request at the prompt: "*Break*", no key
#   pause (standard input is no console), exit code 0;
# - SIGTERM and SIGHUP at the prompt end the program at once with exit code 0;
#   SIGTERM while the table is read ends it at once, also with exit code 0,
#   and so does a second SIGINT a second or more after the first one while
#   the reading waits; SIGQUIT is ignored;
# - standard output (or standard error) a pipe whose reader has gone, or closed
#   outright: the fatal report or "*Break*" is lost, the program still ends the
#   way it should, with exit code 255 after a fatal report and 0 otherwise;
# - the X server ending while the program waits at the prompt, or in the key
#   pause on a terminal: the program ends within a second with one line on
#   standard error, the fatal report on standard output (exit code 255) or its
#   break's exit code 0 in the key pause, and the terminal's mode given back.
# Usage: signals.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$(realpath "$1")
for tool in xvfb-run Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "signals: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/signals.py" <<'PY'
import os, pty, select, signal, subprocess, sys, tempfile, termios, threading, time, fcntl

program, work = sys.argv[1], sys.argv[2]
failures = []
HEADER = b"Nuclide,Row,Column,Z,N,HalfLife,Unit,Decay,Spin,Year\r\n"
RECORDS = 300_000
BIG = HEADER + b"".join(b'X,%d,%d,1,1,1,s,"B-","0+",1950\r\n' % (k % 200, k % 320) for k in range(1, 5001)) \
      + b",,,,,,,,,\r" * (RECORDS - 5000)
MANY = f"elements.csv:5002:1: warning: {RECORDS} records; only the first 5000 are drawn, not those from this line on"
REPORT_62 = b"\r\nInput past end of file in line 200 of module ORNAVEL  at address 000F:0002\r\n"
REPORT_5 = b"\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n"
REPORT_LOST = b"\r\nDisplay connection lost in line 200 of module ORNAVEL  at address 000F:0002\r\n"
ENV = dict(os.environ)
# The command --help gives for the table that comes with the program; a run
# without a table names it.
SHIPPED_CHART = next(line.split(": ", 1)[1] for line in subprocess.run(
    [program, "--help"], capture_output=True, text=True).stdout.splitlines()
    if line.startswith("The shipped chart: "))


def fail(case, message):
    failures.append(case)
    print(f"FAIL: {case}: {message}", file=sys.stderr)


def describe(code):
    return f"killed by signal {-code}" if code is not None and code < 0 else f"exit code {code}"


class Run:
    """The program in a fresh directory, standard input an open pipe, output captured."""

    def __init__(self, table=None, fifo=False, env=ENV, stdout=None, stderr=None, close_stdout=False):
        self.dir = tempfile.mkdtemp(dir=work)
        path = os.path.join(self.dir, "elements.csv")
        if fifo:
            os.mkfifo(path)
        elif table is not None:
            with open(path, "wb") as f:
                f.write(table)
        self.keys_r, self.keys = os.pipe()
        self.out_path = os.path.join(self.dir, "out")
        self.err_path = os.path.join(self.dir, "err")
        out = stdout if stdout is not None else open(self.out_path, "wb")
        err = stderr if stderr is not None else open(self.err_path, "wb")
        # A closed standard output: the shell closes it and becomes the program.
        command = ["bash", "-c", 'exec "$0" >&-', program] if close_stdout else [program]
        self.proc = subprocess.Popen(command, cwd=self.dir, stdin=self.keys_r, stdout=out, stderr=err, env=env)
        os.close(self.keys_r)
        self.started = time.monotonic()

    def feed_fifo(self, data, pause_at=None, pause=0.0, on_pause=None):
        """Writes the table into the FIFO (opening blocks until the program opens it).
        The pause ends early when the run is finished."""
        self.writer_done = threading.Event()

        def write():
            with open(os.path.join(self.dir, "elements.csv"), "wb", buffering=0) as f:
                view = memoryview(data)
                if pause_at is not None:
                    f.write(view[:pause_at])
                    if on_pause:
                        on_pause()
                    self.writer_done.wait(pause)
                    view = view[pause_at:]
                try:
                    f.write(view)
                except BrokenPipeError:
                    pass
        self.writer = threading.Thread(target=write)
        self.writer.start()

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def text(self, path):
        try:
            with open(path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def out(self):
        return self.text(self.out_path)

    def err(self):
        return self.text(self.err_path).decode(errors="replace").strip()

    def wait_for_err(self, text, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.err():
                return True
            time.sleep(0.01)
        return False

    def at_prompt(self, timeout=10):
        """Waits until the window shows (the set-up is done) and a little more."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--name", "^Ornavel( |$)"], capture_output=True)
            if found.returncode == 0 and found.stdout.strip():
                time.sleep(0.3)
                return True
            time.sleep(0.05)
        return False

    def finish(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        try:
            os.close(self.keys)
        except OSError:
            pass
        if hasattr(self, "writer"):
            self.writer_done.set()
            self.writer.join(5)


def check(case, run, code, out, err, timeout=30):
    got = run.wait(timeout)
    if got is None:
        fail(case, f"still running after {timeout} s")
    elif got != code:
        fail(case, f"{describe(got)}, expected exit code {code}; stderr: {run.err()[:300]}")
    if out is not None and run.out() != out:
        fail(case, f"standard output {run.out()[:200]!r}, expected {out!r}")
    if err is not None and run.err() != err:
        fail(case, f"standard error {run.err()[:300]!r}, expected {err!r}")
    run.finish()
    print(f"signals: {case}: done")


# --- SIGINT interrupts nothing -------------------------------------------------------

def sigint_while_reading():
    case = "SIGINT while the table is read"
    run = Run(fifo=True)
    run.feed_fifo(BIG, pause_at=len(BIG) // 2, pause=0.3, on_pause=lambda: run.proc.send_signal(signal.SIGINT))
    check(case, run, 0, b"*Break*", MANY)


def sigint_stream_over_reading_and_plotting():
    # Kept within half a second: SIGINTs further apart while the table is
    # still read end the program (see second_sigint_ends_a_stalled_reading).
    case = "a stream of SIGINTs over the reading and the plotting"
    run = Run(fifo=True)
    stop = threading.Event()

    def storm():
        end = time.monotonic() + 0.5
        while not stop.is_set() and run.proc.poll() is None and time.monotonic() < end:
            run.proc.send_signal(signal.SIGINT)
            time.sleep(0.002)
    sender = threading.Thread(target=storm)
    run.feed_fifo(BIG, pause_at=4096, pause=0.0, on_pause=sender.start)
    # The count is written when the reading is done and the plotting begins.
    if not run.wait_for_err("records;", 30):
        fail(case, "the reading never ended")
    time.sleep(0.002)
    stop.set()
    sender.join()
    check(case, run, 0, b"*Break*", MANY)


# --- Termination signals ---------------------------------------------------------------

def ends_at_prompt(signal_number, name):
    case = f"{name} at the prompt"
    run = Run(table=HEADER)
    if not run.at_prompt():
        fail(case, "no window")
    sent = time.monotonic()
    run.proc.send_signal(signal_number)
    code = run.wait(5)
    if code is not None and time.monotonic() - sent > 1.0:
        fail(case, f"took {time.monotonic() - sent:.2f} s to end")
    check(case, run, 0, b"", "")


def sigterm_while_reading():
    case = "SIGTERM while the table is read"
    run = Run(fifo=True)
    sent = []

    def terminate():
        sent.append(time.monotonic())
        run.proc.send_signal(signal.SIGTERM)
    # The writer pauses for longer than the program may take to end.
    run.feed_fifo(BIG, pause_at=len(BIG) // 2, pause=3.0, on_pause=terminate)
    code = run.wait(10)
    if code is not None and sent and time.monotonic() - sent[0] > 1.0:
        fail(case, f"took {time.monotonic() - sent[0]:.2f} s to end")
    check(case, run, 0, b"", "")


def second_sigint_ends_a_stalled_reading():
    case = "a second SIGINT while the reading waits"
    run = Run(fifo=True)
    first = threading.Event()

    def interrupt():
        run.proc.send_signal(signal.SIGINT)
        first.set()
    run.feed_fifo(BIG, pause_at=len(BIG) // 2, pause=6.0, on_pause=interrupt)
    if not first.wait(10):
        fail(case, "the first half of the table was never read")
    time.sleep(1.2)
    if run.proc.poll() is not None:
        fail(case, f"ended by the first SIGINT alone: {describe(run.proc.returncode)}")
    sent = time.monotonic()
    run.proc.send_signal(signal.SIGINT)
    code = run.wait(5)
    if code is not None and time.monotonic() - sent > 1.0:
        fail(case, f"took {time.monotonic() - sent:.2f} s to end")
    check(case, run, 0, b"", "")


def sigquit_is_ignored():
    case = "SIGQUIT at the prompt, then ENTER"
    run = Run(table=HEADER)
    if not run.at_prompt():
        fail(case, "no window")
    run.proc.send_signal(signal.SIGQUIT)
    time.sleep(0.3)
    if run.proc.poll() is not None:
        fail(case, f"ended by SIGQUIT: {describe(run.proc.returncode)}")
    os.write(run.keys, b"\n")
    check(case, run, 0, b"", "")


# --- Closed outputs ----------------------------------------------------------------------

def closed_outputs():
    no_display = {k: v for k, v in ENV.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    for where in ("a pipe without reader", "closed"):
        def start(**kwargs):
            if where == "closed":
                return Run(close_stdout=True, **kwargs)
            r, w = os.pipe()
            os.close(r)  # the reader is gone before anything is written
            run = Run(stdout=w, **kwargs)
            os.close(w)
            return run

        # (Standard error may hold the display libraries' own complaints here.)
        case = f"standard output {where}: the fatal report of a missing display"
        check(case, start(env=no_display), 255, None, None)

        case = f"standard output {where}: the fatal report at the end of input after a failed reading"
        run = start()
        if not run.at_prompt():
            fail(case, "no window")
        os.close(run.keys)
        check(case, run, 255, None,
              f"ornavel: no elements.csv in {os.path.realpath(run.dir)}; the shipped chart: {SHIPPED_CHART}")

        case = f"standard output {where}: a break at the prompt"
        run = start(table=HEADER)
        if not run.at_prompt():
            fail(case, "no window")
        run.proc.send_signal(signal.SIGINT)
        check(case, run, 0, None, "")

    case = "standard error a pipe without reader: the reading's message"
    r, w = os.pipe()
    os.close(r)
    run = Run(stderr=w)
    os.close(w)
    if not run.at_prompt():
        fail(case, "no window")
    os.write(run.keys, b"\n")
    check(case, run, 0, b"", None)


# --- The X server goes away --------------------------------------------------------------

class XServer:
    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        self.display = ":" + number.decode().strip()

    def window_up(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--name", "^Ornavel$"], capture_output=True,
                                   env=dict(os.environ, DISPLAY=self.display))
            if found.returncode == 0 and found.stdout.strip():
                return True
            time.sleep(0.05)
        return False

    def kill(self):
        self.proc.terminate()
        self.proc.wait(10)


def display_gone_at_prompt():
    case = "the X server ends while the program waits at the prompt"
    server = XServer()
    env = dict(ENV, DISPLAY=server.display)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    run = Run(table=HEADER + b'X,100,50,1,1,1,s,"B-","0+",1950\r\n', env=env)
    if not server.window_up():
        fail(case, "no window")
    time.sleep(0.3)
    server.kill()
    gone = time.monotonic()
    code = run.wait(5)
    if code is not None and time.monotonic() - gone > 1.0:
        fail(case, f"took {time.monotonic() - gone:.2f} s to end")
    check(case, run, 255, REPORT_LOST, "ornavel: lost the connection to the display")


def take_terminal():
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def display_gone_in_key_pause():
    case = "the X server ends during the key pause on a terminal"
    server = XServer()
    master, slave = pty.openpty()
    mode = termios.tcgetattr(slave)
    mode[3] |= termios.ICANON | termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, mode)
    before = termios.tcgetattr(slave)
    directory = tempfile.mkdtemp(dir=work)
    with open(os.path.join(directory, "elements.csv"), "wb") as f:
        f.write(HEADER)
    env = dict(ENV, DISPLAY=server.display)
    env.pop("SDL_VIDEODRIVER", None)
    err_path = os.path.join(directory, "err")
    with open(err_path, "wb") as err:
        proc = subprocess.Popen([program], cwd=directory, stdin=slave, stdout=slave, stderr=err, env=env,
                                start_new_session=True, preexec_fn=take_terminal)
    output = b""

    def read_until(text, timeout):
        nonlocal output
        deadline = time.monotonic() + timeout
        while text not in output and time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.05)
            if ready:
                try:
                    output += os.read(master, 4096)
                except OSError:
                    break
        return text in output

    if not server.window_up():
        fail(case, "no window")
    time.sleep(0.3)
    proc.send_signal(signal.SIGINT)
    if not read_until(b"Hit any key to return to system", 5):
        fail(case, f"no key pause; output {output!r}")
    # After the pause's short delay the terminal delivers single keys: the wait.
    deadline = time.monotonic() + 5
    while termios.tcgetattr(slave)[3] & termios.ICANON and time.monotonic() < deadline:
        read_until(b"never", 0.02)
    if termios.tcgetattr(slave)[3] & termios.ICANON:
        fail(case, "the key pause never waited for a key")
    server.kill()
    gone = time.monotonic()
    try:
        code = proc.wait(5)
    except subprocess.TimeoutExpired:
        code = None
    if code is None:
        fail(case, "still running 5 s after the X server ended")
        proc.kill()
        proc.wait()
    else:
        if time.monotonic() - gone > 1.0:
            fail(case, f"took {time.monotonic() - gone:.2f} s to end")
        if code != 0:
            fail(case, f"{describe(code)}, expected the break's exit code 0")
    if termios.tcgetattr(slave) != before:
        fail(case, "the terminal's mode was not given back")
    with open(err_path, "rb") as f:
        err = f.read().decode(errors="replace").strip()
    if err != "ornavel: lost the connection to the display":
        fail(case, f"standard error {err!r}")
    os.close(master)
    os.close(slave)
    print(f"signals: {case}: done")


for test in (sigint_while_reading, sigint_stream_over_reading_and_plotting,
             lambda: ends_at_prompt(signal.SIGTERM, "SIGTERM"), lambda: ends_at_prompt(signal.SIGHUP, "SIGHUP"),
             sigterm_while_reading, second_sigint_ends_a_stalled_reading, sigquit_is_ignored, closed_outputs,
             display_gone_at_prompt, display_gone_in_key_pause):
    test()
if failures:
    sys.exit(1)
print("signals: all checks passed")
PY

timeout 110 xvfb-run -a -s "-screen 0 1024x768x24" python3 "$work/signals.py" "$ornavel" "$work"

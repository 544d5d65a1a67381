#!/usr/bin/env python3
"""Ctrl-C and termination signals with standard input and output on a terminal.

The program runs on a fresh pseudo-terminal that is its controlling terminal,
as under a terminal emulator. An interrupt (SIGINT, or Ctrl-C typed on the
terminal) at the prompt or while the table is still being read becomes a break
request: "*Break*", then the key pause, which one byte typed on the terminal
ends; the exit code is 0. SIGTERM ends the program at once with 0. Whatever
happened, the terminal is left in the mode it was found in.

Needs a display (run under xvfb-run), xdotool to find the window and
ImageMagick (import, convert) to take its picture.
Usage: break_pty.py <ornavel> <repo-root> <screen_dump>
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

PAUSE_TEXT = b"Hit any key to return to system"
BREAK_TEXT = b"*Break*\r\n" + PAUSE_TEXT
# The big table: far more records than the store holds, so that reading it
# takes a noticeable time (about half a second here).
BIG_TABLE_RECORDS = 200_000

failures = []


def fail(case, message):
    failures.append(f"{case}: {message}")
    print(f"FAIL: {case}: {message}", file=sys.stderr)


def take_terminal():
    # In the child, after setsid(): standard input becomes the controlling
    # terminal, so the kernel treats the program as a terminal's foreground job.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Run:
    """One run of the program on its own pseudo-terminal."""

    def __init__(self, program, directory):
        self.master, self.slave = pty.openpty()
        mode = termios.tcgetattr(self.slave)
        # A terminal's usual line mode, with Ctrl-C as a signal shown as ^C;
        # without output post-processing, so the captured bytes are the program's own.
        mode[3] |= termios.ICANON | termios.ECHO | termios.ECHOCTL | termios.ISIG
        mode[1] &= ~termios.ONLCR
        termios.tcsetattr(self.slave, termios.TCSANOW, mode)
        self.mode_before = termios.tcgetattr(self.slave)
        self.stderr_path = os.path.join(directory, "stderr.txt")
        self.output = b""
        with open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(
                [program], cwd=directory, stdin=self.slave, stdout=self.slave, stderr=err,
                start_new_session=True, preexec_fn=take_terminal,
                env=dict(os.environ))

    def read_output(self, timeout, until=None):
        """Collects the terminal's output for `timeout` seconds, or until `until` shows."""
        deadline = time.monotonic() + timeout
        while until is None or until not in self.output:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.master], [], [], min(left, 0.05))
            if ready:
                try:
                    self.output += os.read(self.master, 4096)
                except OSError:
                    break
        return until is None or until in self.output

    def type(self, data):
        os.write(self.master, data)

    def wait_exit(self, timeout):
        """The exit code, or None when the program still runs after `timeout` s."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            code = self.proc.poll()
            if code is not None:
                self.read_output(0.1)
                return code
            self.read_output(0.05)
        return None

    def mode(self):
        return termios.tcgetattr(self.slave)

    def wait_key_by_key(self, timeout):
        """True once the terminal delivers single keys (line mode off): the key wait."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.mode()[3] & termios.ICANON:
                return True
            self.read_output(0.02)
        return False

    def stderr(self):
        with open(self.stderr_path, "rb") as err:
            return err.read().decode(errors="replace").strip()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)


def describe_exit(code):
    if code is None:
        return "still running"
    if code < 0:
        return f"killed by signal {-code}"
    return f"exit code {code}"


LOCAL_FLAGS = ["ISIG", "ICANON", "ECHO", "ECHOE", "ECHOK", "ECHONL", "ECHOCTL", "ECHOKE",
               "IEXTEN", "NOFLSH", "TOSTOP"]


def mode_change(before, after):
    """What differs between two terminal modes, in words; empty when they are equal."""
    def plain(mode):  # control characters come as bytes or, in key-by-key mode, as numbers
        return mode[:6] + [[c if isinstance(c, int) else c[0] for c in mode[6]]]
    before, after = plain(before), plain(after)
    if before == after:
        return ""
    changes = []
    for flag in LOCAL_FLAGS:
        bit = getattr(termios, flag)
        if before[3] & bit != after[3] & bit:
            changes.append(f"{flag} {'cleared' if before[3] & bit else 'set'}")
    names = ["input flags", "output flags", "control flags", "local flags",
             "input speed", "output speed", "control characters"]
    changes += [f"{name} {b!r} -> {a!r}" for name, b, a in zip(names, before, after) if b != a]
    return "; ".join(changes)


def wait_for_window():
    """Waits until the program's window is up, then a moment more for the prompt."""
    try:
        subprocess.run(["xdotool", "search", "--sync", "--name", "^Ornavel$"],
                       stdout=subprocess.DEVNULL, timeout=20, check=True)
    except (subprocess.TimeoutExpired, subprocess.CalledProcessError):
        return False
    time.sleep(0.5)
    return True


def check_ended(case, run, expected_output, timeout=3, output_is_prefix=False):
    code = run.wait_exit(timeout)
    if code != 0:
        fail(case, f"{describe_exit(code)}, expected exit code 0; "
                   f"output {run.output!r}; stderr {run.stderr()!r}")
    if output_is_prefix:
        if not run.output.startswith(expected_output):
            fail(case, f"output {run.output!r}, expected it to begin with {expected_output!r}")
    elif run.output != expected_output:
        fail(case, f"output {run.output!r}, expected {expected_output!r}")
    if code is not None:
        change = mode_change(run.mode_before, run.mode())
        if change:
            fail(case, f"the terminal's mode is not given back: {change}")


def reach_key_pause(case, run):
    """After an interrupt: the break text shows and the key wait begins."""
    if not run.read_output(5, until=PAUSE_TEXT):
        fail(case, f"no key pause; output {run.output!r}; {describe_exit(run.proc.poll())}; "
                   f"stderr {run.stderr()!r}")
        return False
    if not run.wait_key_by_key(5):
        fail(case, "the key pause never took the terminal out of line mode "
                   "(a single key could not end it)")
        return False
    return True


def start_at_prompt(case, program, directory):
    run = Run(program, directory)
    if not wait_for_window():
        fail(case, f"no window appeared; {describe_exit(run.proc.poll())}; stderr {run.stderr()!r}")
        run.close()
        return None
    return run


def case_interrupt_at_prompt(program, directory, deliver, case, echo=b""):
    """An interrupt at the prompt, then one byte for the key pause. `echo` is
    what the terminal itself shows for the interrupt."""
    run = start_at_prompt(case, program, directory)
    if run is None:
        return
    try:
        deliver(run)
        if reach_key_pause(case, run):
            run.type(b"k")  # not echoed: the output must not show it
            check_ended(case, run, echo + BREAK_TEXT + b"\r\n")
    finally:
        run.close()


def case_second_interrupt_is_the_key(program, directory):
    case = "a second SIGINT during the key pause"
    run = start_at_prompt(case, program, directory)
    if run is None:
        return
    try:
        os.kill(run.proc.pid, signal.SIGINT)
        if reach_key_pause(case, run):
            os.kill(run.proc.pid, signal.SIGINT)  # Ctrl-C is a key like any other here
            check_ended(case, run, BREAK_TEXT + b"\r\n")
    finally:
        run.close()


def case_sigterm(program, directory, during_pause):
    case = "SIGTERM during the key pause" if during_pause else "SIGTERM at the prompt"
    run = start_at_prompt(case, program, directory)
    if run is None:
        return
    try:
        if during_pause:
            os.kill(run.proc.pid, signal.SIGINT)
            if not reach_key_pause(case, run):
                return
        os.kill(run.proc.pid, signal.SIGTERM)
        # After a break the pause is cut short; how its last line end is
        # written is the program's own affair.
        check_ended(case, run, BREAK_TEXT if during_pause else b"",
                    timeout=2, output_is_prefix=during_pause)
    finally:
        run.close()


def table_position(pid):
    """The read offset of the program's open elements.csv, or None when not open."""
    fd_dir = f"/proc/{pid}/fd"
    try:
        for fd in os.listdir(fd_dir):
            try:
                target = os.readlink(os.path.join(fd_dir, fd))
            except OSError:
                continue
            if target.endswith("/elements.csv"):
                with open(f"/proc/{pid}/fdinfo/{fd}") as info:
                    for line in info:
                        if line.startswith("pos:"):
                            return int(line.split()[1])
    except OSError:
        pass
    return None


def write_big_table(path):
    with open(path, "w", newline="") as table:
        table.write("Nuclide,Row,Column,Z,N,HalfLife,Unit,Decay,Spin,Year\r\n")
        for i in range(BIG_TABLE_RECORDS):
            table.write(f"X{i},{30 + i % 150},{i % 320},1,1,{1 + i % 97}.5,ms,"
                        f"\"B-=100\",\"1/2+\",1932\r\n")
    return os.path.getsize(path)


def load_ppm(data):
    """Width, height and RGB bytes of a binary PPM without comments."""
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and depth == b"255", data[:20]
    return int(width), int(height), pixels


def window_picture(directory):
    """The program's window as 320 x 200 RGB bytes, one per chart pixel."""
    found = subprocess.run(["xdotool", "search", "--name", "^Ornavel$"],
                           capture_output=True, timeout=10)
    ids = found.stdout.split()
    if not ids:
        return None
    shot = os.path.join(directory, "shot.png")
    subprocess.run(["import", "-window", ids[0].decode(), shot], check=True, timeout=10)
    converted = subprocess.run(["convert", shot, "-sample", "320x200!", "ppm:-"],
                               capture_output=True, check=True, timeout=10)
    return load_ppm(converted.stdout)[2]


def first_difference(a, b, rows):
    for i in range(0, 320 * rows * 3, 3):
        if a[i:i + 3] != b[i:i + 3]:
            pixel = i // 3
            return f"x={pixel % 320} y={pixel // 320}: model {tuple(a[i:i + 3])} window {tuple(b[i:i + 3])}"
    return None


def case_interrupt_while_reading(program, screen_dump, directory):
    case = "SIGINT while the table is read"
    size = write_big_table(os.path.join(directory, "elements.csv"))
    model = subprocess.run([screen_dump], cwd=directory, capture_output=True, timeout=30)
    if model.returncode != 0:
        fail(case, f"screen_dump failed: {model.stderr!r}")
        return
    run = Run(program, directory)
    try:
        # The moment the table is open the reading has begun.
        deadline = time.monotonic() + 10
        position = None
        while position is None and run.proc.poll() is None and time.monotonic() < deadline:
            position = table_position(run.proc.pid)
        if position is None:
            fail(case, f"the table was never seen open; {describe_exit(run.proc.poll())}; "
                       f"stderr {run.stderr()!r}")
            return
        if position >= size:
            fail(case, "the whole table was read before the signal could be sent: "
                       "the case does not test what it should")
            return
        os.kill(run.proc.pid, signal.SIGINT)
        if not reach_key_pause(case, run):
            return
        # The interrupt did not cut the reading short: the chart was drawn in
        # full (an abandoned reading plots nothing). Rows 1 to 20 of the text
        # grid hold only the chart and the title block.
        seen = window_picture(directory)
        if seen is None:
            fail(case, "no window to take a picture of during the key pause")
        else:
            difference = first_difference(load_ppm(model.stdout)[2], seen, rows=160)
            if difference:
                fail(case, f"the chart above the prompt differs from the in-memory picture "
                           f"of the whole table; first at {difference}")
        run.type(b" ")
        check_ended(case, run, BREAK_TEXT + b"\r\n")
    finally:
        run.close()


def main():
    program, root, screen_dump = sys.argv[1], sys.argv[2], sys.argv[3]
    work = tempfile.mkdtemp(prefix="break_pty.")
    try:
        small = os.path.join(work, "small")
        big = os.path.join(work, "big")
        os.mkdir(small)
        os.mkdir(big)
        shutil.copy(os.path.join(root, "tests", "fixtures", "small_chart.csv"),
                    os.path.join(small, "elements.csv"))

        case_interrupt_at_prompt(program, small, lambda run: os.kill(run.proc.pid, signal.SIGINT),
                                 "SIGINT at the prompt")
        # The terminal's own Ctrl-C: the kernel signals the foreground job and
        # echoes it as ^C (the terminal's line mode has echo on).
        case_interrupt_at_prompt(program, small, lambda run: run.type(b"\x03"),
                                 "Ctrl-C typed on the terminal", echo=b"^C")
        case_second_interrupt_is_the_key(program, small)
        case_sigterm(program, small, during_pause=False)
        case_sigterm(program, small, during_pause=True)
        case_interrupt_while_reading(program, screen_dump, big)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        return 1
    print("break_pty: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

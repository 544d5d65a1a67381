#!/usr/bin/env python3
"""Ctrl-C and termination signals with standard input and output on a terminal.

The program runs on a fresh pseudo-terminal that is its controlling terminal,
as under a terminal emulator. An interrupt (SIGINT, or Ctrl-C typed on the
terminal) at the prompt or while the table is still being read becomes a break
request: "*Break*", then the key pause, which one byte typed on the terminal
ends; the exit code is 0. SIGTERM ends the program at once with 0. Whatever
happened, the terminal is left in the mode it was found in.

Needs a display (run under xrun) and ImageMagick (import, convert) to take
the window's picture.
Usage: break_pty.py <ornavel> <repo-root> <screen_dump>
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

from harness import xwin
from harness.ppm import parse as load_ppm
from harness.report import Report
from harness.run import Program, Terminal, describe as describe_exit

PAUSE_TEXT = b"Hit any key to return to system"
BREAK_TEXT = b"*Break*\r\n" + PAUSE_TEXT
# The big table: far more records than the store holds.
BIG_TABLE_RECORDS = 200_000

report = Report("break_pty")
fail = report.fail


class Run(Program):
    """One run of the program on its own pseudo-terminal, its controlling terminal."""

    def __init__(self, program, directory):
        # A terminal's usual line mode, with Ctrl-C as a signal shown as ^C;
        # without output post-processing, so the captured bytes are the program's own.
        terminal = Terminal(local=termios.ICANON | termios.ECHO | termios.ECHOCTL | termios.ISIG,
                            no_output=termios.ONLCR)
        super().__init__([program], cwd=directory, stdin="terminal", stdout="terminal", terminal=terminal)

    @property
    def output(self):
        return self.terminal.output

    def wait_exit(self, timeout):
        """The exit code, or None when the program still runs after `timeout` s."""
        code = self.wait(timeout)
        if code is not None:
            self.terminal.read(0.1)
        return code


def wait_for_window(run):
    """Waits until the program's window is up, then a moment more for the prompt."""
    if xwin.find_window(pid=run.pid, visible=False, timeout=20, alive=run.proc) is None:
        return False
    time.sleep(0.5)
    return True


def check_ended(case, run, expected_output, timeout=3, output_is_prefix=False):
    code = run.wait_exit(timeout)
    if code != 0:
        fail(case, f"{describe_exit(code)}, expected exit code 0; "
                   f"output {run.output!r}; stderr {run.err()!r}")
    if output_is_prefix:
        if not run.output.startswith(expected_output):
            fail(case, f"output {run.output!r}, expected it to begin with {expected_output!r}")
    elif run.output != expected_output:
        fail(case, f"output {run.output!r}, expected {expected_output!r}")
    if code is not None:
        change = run.terminal.change()
        if change:
            fail(case, f"the terminal's mode is not given back: {change}")


def reach_key_pause(case, run):
    """After an interrupt: the break text shows and the key wait begins."""
    if not run.terminal.read(5, until=PAUSE_TEXT):
        fail(case, f"no key pause; output {run.output!r}; {describe_exit(run.proc.poll())}; "
                   f"stderr {run.err()!r}")
        return False
    if not run.terminal.key_by_key(5):
        fail(case, "the key pause never took the terminal out of line mode "
                   "(a single key could not end it)")
        return False
    return True


def start_at_prompt(case, program, directory):
    run = Run(program, directory)
    if not wait_for_window(run):
        fail(case, f"no window appeared; {describe_exit(run.proc.poll())}; stderr {run.err()!r}")
        run.end()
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
            run.terminal.type(b"k")  # not echoed: the output must not show it
            check_ended(case, run, echo + BREAK_TEXT + b"\r\n")
    finally:
        run.end()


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
        run.end()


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
        run.end()


def write_big_table(path):
    with open(path, "w", newline="") as table:
        table.write("Nuclide,Row,Column,Z,N,HalfLife,Unit,Decay,Spin,Year\r\n")
        for i in range(BIG_TABLE_RECORDS):
            table.write(f"X{i},{30 + i % 150},{i % 320},1,1,{1 + i % 97}.5,ms,"
                        f"\"B-=100\",\"1/2+\",1932\r\n")
    return os.path.getsize(path)


def window_picture(run):
    """The program's window as 320 x 200 RGB bytes, one per chart pixel."""
    wid = xwin.find_window(pid=run.pid, visible=False, timeout=10)
    if wid is None:
        return None
    shot = xwin.screenshot(wid, sample=(320, 200))
    return None if shot is None else shot[2]


def first_difference(a, b, rows):
    for i in range(0, 320 * rows * 3, 3):
        if a[i:i + 3] != b[i:i + 3]:
            pixel = i // 3
            return f"x={pixel % 320} y={pixel // 320}: model {tuple(a[i:i + 3])} window {tuple(b[i:i + 3])}"
    return None


def case_interrupt_while_reading(program, screen_dump, directory):
    case = "SIGINT while the table is read"
    model_dir = os.path.join(directory, "model")
    os.mkdir(model_dir)
    write_big_table(os.path.join(model_dir, "elements.csv"))
    model = subprocess.run([screen_dump], cwd=model_dir, capture_output=True, timeout=30)
    if model.returncode != 0:
        fail(case, f"screen_dump failed: {model.stderr!r}")
        return
    with open(os.path.join(model_dir, "elements.csv"), "rb") as f:
        table = f.read()
    # The table comes through a FIFO whose writer stops half-way until the
    # interrupt is sent: it arrives while the table is read, however busy
    # the machine (the file alone was at times read whole before the signal).
    os.mkfifo(os.path.join(directory, "elements.csv"))
    half_written, interrupted = threading.Event(), threading.Event()

    def write():
        try:
            with open(os.path.join(directory, "elements.csv"), "wb", buffering=0) as fifo:
                fifo.write(table[:len(table) // 2])
                half_written.set()
                interrupted.wait(20)
                time.sleep(0.2)
                fifo.write(table[len(table) // 2:])
        except BrokenPipeError:
            pass
    writer = threading.Thread(target=write)
    writer.start()
    run = Run(program, directory)
    try:
        if not half_written.wait(20):
            fail(case, f"the first half of the table was never read; {describe_exit(run.proc.poll())}; "
                       f"stderr {run.err()!r}")
            return
        os.kill(run.proc.pid, signal.SIGINT)
        interrupted.set()
        if not reach_key_pause(case, run):
            return
        # The interrupt did not cut the reading short: the chart was drawn in
        # full (an abandoned reading plots nothing). Rows 1 to 20 of the text
        # grid hold only the chart and the title block.
        seen = window_picture(run)
        if seen is None:
            fail(case, "no window to take a picture of during the key pause")
        else:
            difference = first_difference(load_ppm(model.stdout)[2], seen, rows=160)
            if difference:
                fail(case, f"the chart above the prompt differs from the in-memory picture "
                           f"of the whole table; first at {difference}")
        run.terminal.type(b" ")
        check_ended(case, run, BREAK_TEXT + b"\r\n")
    finally:
        interrupted.set()
        run.end()
        writer.join(10)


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
        case_interrupt_at_prompt(program, small, lambda run: run.terminal.type(b"\x03"),
                                 "Ctrl-C typed on the terminal", echo=b"^C")
        case_second_interrupt_is_the_key(program, small)
        case_sigterm(program, small, during_pause=False)
        case_sigterm(program, small, during_pause=True)
        case_interrupt_while_reading(program, screen_dump, big)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report.status()


if __name__ == "__main__":
    sys.exit(main())

"""Signals, closed outputs and a display that goes away, with the real
program and standard input and output on pipes; the cases are described in
signals.sh. Needs a display (run under xrun).
Usage: signals.py <ornavel> <work directory>"""
import os
import signal
import subprocess
import sys
import termios
import threading
import time

from harness import xwin
from harness.report import Report
from harness.run import Program, Terminal, describe
from harness.xserver import XServer

program, work = sys.argv[1], sys.argv[2]
report = Report("signals")
HEADER = b"Nuclide,Row,Column,Z,N,HalfLife,Unit,Decay,Spin,Year\r\n"
RECORDS = 300_000
BIG = HEADER + b"".join(b'X,%d,%d,1,1,1,s,"B-","0+",1950\r\n' % (k % 200, k % 320) for k in range(1, 5001)) \
      + b",,,,,,,,,\r" * (RECORDS - 5000)
MANY = f"elements.csv:5002:1: warning: {RECORDS} records; only the first 5000 are drawn, not those from this line on"
REPORT_LOST = b"\r\nDisplay connection lost in line 200 of module ORNAVEL  at address 000F:0002\r\n"
ENV = dict(os.environ)
# The command --help gives for the table that comes with the program; a run
# without a table names it.
SHIPPED_CHART = next(line.split(": ", 1)[1] for line in subprocess.run(
    [program, "--help"], capture_output=True, text=True).stdout.splitlines()
    if line.startswith("The shipped chart: "))


class Run(Program):
    """The program in a fresh directory, standard input an open pipe, output
    captured; its table written there, or a FIFO fed by feed_fifo."""

    def __init__(self, table=None, fifo=False, env=ENV, **how):
        directory = os.path.join(work, f"run{len(os.listdir(work))}")
        os.mkdir(directory)
        path = os.path.join(directory, "elements.csv")
        if fifo:
            os.mkfifo(path)
        elif table is not None:
            with open(path, "wb") as f:
                f.write(table)
        super().__init__([program], cwd=directory, env=env, **how)
        self.writer = None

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

    def at_prompt(self, timeout=10):
        """Waits until the window shows (the set-up is done) and a little more."""
        if xwin.find_window(pid=self.pid, visible=False, timeout=timeout) is None:
            return False
        time.sleep(0.3)
        return True

    def end(self):
        super().end()
        if self.writer is not None:
            self.writer_done.set()
            self.writer.join(5)


def check(case, run, code, out, err, timeout=30):
    got = run.wait(timeout)
    if got is None:
        report.fail(case, f"still running after {timeout} s")
    elif got != code:
        report.fail(case, f"{describe(got)}, expected exit code {code}; stderr: {run.err()[:300]}")
    if out is not None and run.out() != out:
        report.fail(case, f"standard output {run.out()[:200]!r}, expected {out!r}")
    if err is not None and run.err() != err:
        report.fail(case, f"standard error {run.err()[:300]!r}, expected {err!r}")
    run.end()
    report.done(case)


def ended_within(case, run, since, limit=1.0, timeout=5):
    """Waits up to `timeout` s; a run that ends later than `limit` s after `since` fails."""
    code = run.wait(timeout)
    if code is not None and time.monotonic() - since > limit:
        report.fail(case, f"took {time.monotonic() - since:.2f} s to end")
    return code


# --- SIGINT interrupts nothing -------------------------------------------------------

def sigint_while_reading():
    case = "SIGINT while the table is read"
    run = Run(fifo=True)
    run.feed_fifo(BIG, pause_at=len(BIG) // 2, pause=0.3, on_pause=lambda: run.send(signal.SIGINT))
    check(case, run, 0, b"*Break*", MANY)


def sigint_stream_over_reading_and_plotting():
    # Kept within half a second: SIGINTs further apart while the table is
    # still read end the program (see second_sigint_ends_a_stalled_reading).
    case = "a stream of SIGINTs over the reading and the plotting"
    run = Run(fifo=True)
    stop = threading.Event()

    def storm():
        end = time.monotonic() + 0.5
        while not stop.is_set() and run.poll() is None and time.monotonic() < end:
            run.send(signal.SIGINT)
            time.sleep(0.002)
    sender = threading.Thread(target=storm)
    run.feed_fifo(BIG, pause_at=4096, pause=0.0, on_pause=sender.start)
    # The count is written when the reading is done and the plotting begins.
    if not run.wait_for_err("records;", 30):
        report.fail(case, "the reading never ended")
    time.sleep(0.002)
    stop.set()
    sender.join()
    check(case, run, 0, b"*Break*", MANY)


# --- Termination signals ---------------------------------------------------------------

def ends_at_prompt(signal_number, name):
    case = f"{name} at the prompt"
    run = Run(table=HEADER)
    if not run.at_prompt():
        report.fail(case, "no window")
    sent = time.monotonic()
    run.send(signal_number)
    ended_within(case, run, sent)
    check(case, run, 0, b"", "")


def sigterm_while_reading():
    case = "SIGTERM while the table is read"
    run = Run(fifo=True)
    sent = []

    def terminate():
        sent.append(time.monotonic())
        run.send(signal.SIGTERM)
    # The writer pauses for longer than the program may take to end.
    run.feed_fifo(BIG, pause_at=len(BIG) // 2, pause=3.0, on_pause=terminate)
    code = run.wait(10)
    if code is not None and sent and time.monotonic() - sent[0] > 1.0:
        report.fail(case, f"took {time.monotonic() - sent[0]:.2f} s to end")
    check(case, run, 0, b"", "")


def second_sigint_ends_a_stalled_reading():
    case = "a second SIGINT while the reading waits"
    run = Run(fifo=True)
    first = threading.Event()

    def interrupt():
        run.send(signal.SIGINT)
        first.set()
    run.feed_fifo(BIG, pause_at=len(BIG) // 2, pause=6.0, on_pause=interrupt)
    if not first.wait(10):
        report.fail(case, "the first half of the table was never read")
    time.sleep(1.2)
    if run.poll() is not None:
        report.fail(case, f"ended by the first SIGINT alone: {describe(run.poll())}")
    sent = time.monotonic()
    run.send(signal.SIGINT)
    ended_within(case, run, sent)
    check(case, run, 0, b"", "")


def sigquit_is_ignored():
    case = "SIGQUIT at the prompt, then ENTER"
    run = Run(table=HEADER)
    if not run.at_prompt():
        report.fail(case, "no window")
    run.send(signal.SIGQUIT)
    time.sleep(0.3)
    if run.poll() is not None:
        report.fail(case, f"ended by SIGQUIT: {describe(run.poll())}")
    run.write(b"\n")
    check(case, run, 0, b"", "")


# --- Closed outputs ----------------------------------------------------------------------

def closed_outputs():
    no_display = {k: v for k, v in ENV.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    for where in ("a pipe without reader", "closed"):
        def start(**kwargs):
            if where == "closed":
                return Run(stdout="closed", **kwargs)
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
            report.fail(case, "no window")
        run.close_keys()
        check(case, run, 255, None,
              f"ornavel: no elements.csv in {os.path.realpath(run.dir)}; the shipped chart: {SHIPPED_CHART}")

        case = f"standard output {where}: a break at the prompt"
        run = start(table=HEADER)
        if not run.at_prompt():
            report.fail(case, "no window")
        run.send(signal.SIGINT)
        check(case, run, 0, None, "")

    case = "standard error a pipe without reader: the reading's message"
    r, w = os.pipe()
    os.close(r)
    run = Run(stderr=w)
    os.close(w)
    if not run.at_prompt():
        report.fail(case, "no window")
    run.write(b"\n")
    check(case, run, 0, b"", None)


# --- The X server goes away --------------------------------------------------------------

def display_gone_at_prompt():
    case = "the X server ends while the program waits at the prompt"
    with XServer("1024x768x24") as server:
        run = Run(table=HEADER + b'X,100,50,1,1,1,s,"B-","0+",1950\r\n', env=server.env(ENV))
        if xwin.find_window(pid=run.pid, visible=False, timeout=10, display=server.display) is None:
            report.fail(case, "no window")
        time.sleep(0.3)
        server.end(signal.SIGTERM)
        ended_within(case, run, time.monotonic())
        check(case, run, 255, REPORT_LOST, "ornavel: lost the connection to the display")
        if server.taken_by_other:
            report.fail(case, "another X server took the display number (the test's fault)")


def display_gone_in_key_pause():
    case = "the X server ends during the key pause on a terminal"
    with XServer("1024x768x24") as server:
        terminal = Terminal(local=termios.ICANON | termios.ECHO)
        run = Run(table=HEADER, env=server.env(ENV), stdin="terminal", stdout="terminal", terminal=terminal)
        if xwin.find_window(pid=run.pid, visible=False, timeout=10, display=server.display) is None:
            report.fail(case, "no window")
        time.sleep(0.3)
        run.send(signal.SIGINT)
        if not terminal.read(5, until=b"Hit any key to return to system"):
            report.fail(case, f"no key pause; output {terminal.output!r}")
        # After the pause's short delay the terminal delivers single keys: the wait.
        if not terminal.key_by_key(5):
            report.fail(case, "the key pause never waited for a key")
        server.end(signal.SIGTERM)
        gone = time.monotonic()
        code = run.wait(5)
        if code is None:
            report.fail(case, "still running 5 s after the X server ended")
        else:
            if time.monotonic() - gone > 1.0:
                report.fail(case, f"took {time.monotonic() - gone:.2f} s to end")
            if code != 0:
                report.fail(case, f"{describe(code)}, expected the break's exit code 0")
        if terminal.mode() != terminal.before:
            report.fail(case, "the terminal's mode was not given back")
        if run.err() != "ornavel: lost the connection to the display":
            report.fail(case, f"standard error {run.err()!r}")
        run.end()
        if server.taken_by_other:
            report.fail(case, "another X server took the display number (the test's fault)")
    report.done(case)


for test in (sigint_while_reading, sigint_stream_over_reading_and_plotting,
             lambda: ends_at_prompt(signal.SIGTERM, "SIGTERM"), lambda: ends_at_prompt(signal.SIGHUP, "SIGHUP"),
             sigterm_while_reading, second_sigint_ends_a_stalled_reading, sigquit_is_ignored, closed_outputs,
             display_gone_at_prompt, display_gone_in_key_pause):
    test()
sys.exit(report.status())

"""The harness's private X servers keep their display number after they are
killed (SIGKILL and SIGTERM), until released: a server started on that number
(as xvfb-run does) refuses to start, the abstract socket (what Xvfb -displayfd
tries) cannot be bound, and a client is refused; after the release the number
is free again. Usage: xserver_reservation.py"""
import errno
import signal
import socket
import subprocess
import sys
import time

from Xlib import display as xdisplay, error as xerror

from harness.report import Report
from harness.xserver import SOCKET, XServer

report = Report("xserver_reservation")


def explicit_server_starts(number):
    """True when `Xvfb :number` starts (it is stopped again at once)."""
    server = subprocess.Popen(["Xvfb", f":{number}", "-nolisten", "tcp", "-displayfd", "1"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    said = server.stdout.readline()
    if server.poll() is None:
        server.terminate()
    server.wait()
    return said.strip() == str(number).encode()


def abstract_bind_errno(number):
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.bind("\0" + SOCKET.format(number))
        return 0
    except OSError as failure:
        return failure.errno
    finally:
        probe.close()


for sig in (signal.SIGKILL, signal.SIGTERM):
    case = f"killed by {signal.Signals(sig).name}"
    server = XServer("640x480x24")
    number = server.number
    xdisplay.Display(server.display).close()  # it was up
    time.sleep(1)  # the server's start-up helpers (xkbcomp) have ended
    server.end(sig)
    if server.taken_by_other:
        report.fail(case, "the number was taken by another server")
    if explicit_server_starts(number):
        report.fail(case, f"Xvfb :{number} started on the reserved number")
    if abstract_bind_errno(number) != errno.EADDRINUSE:
        report.fail(case, "the abstract socket could be bound by another process")
    try:
        xdisplay.Display(server.display).close()
        report.fail(case, "a client connected to the ended server's number")
    except (xerror.DisplayError, xerror.ConnectionClosedError, OSError):
        pass
    server.release()
    if not explicit_server_starts(number):
        report.fail(case, f"Xvfb :{number} does not start after the release")
    report.done(case)
sys.exit(report.status())

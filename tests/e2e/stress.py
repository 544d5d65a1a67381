"""Usage: stress.py <ornavel> <table> <runs of each kind>

Runs the program again and again (four at a time, beside busy loops on half
the processors) and ends each run one way: ENTER, the close button, SIGTERM.
"""
import ctypes
import ctypes.util
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

program, table, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
work = tempfile.mkdtemp()
shutil.copy(table, os.path.join(work, "elements.csv"))

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x_lock = threading.Lock()
# A window that went away before the message reached it is the run's to
# report (it ends with its exit code), not a reason for this script to stop.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ERROR_HANDLER(lambda display, event: 0)
x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
x11.XSetErrorHandler(ignore_errors)


def close_button(wid):
    """What a window manager sends when the close button is clicked."""
    with x_lock:
        display = x11.XOpenDisplay(None)
        if not display:
            return False
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = wid
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, wid, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)
        return True


def window_of(pid, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "^Ornavel$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return int(found[0])
        time.sleep(0.02)
    return None


def handles_sigterm(pid, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/status") as f:
                caught = next(int(line.split()[1], 16) for line in f if line.startswith("SigCgt:"))
            if caught & (1 << (signal.SIGTERM - 1)):
                return True
        except (OSError, StopIteration):
            return False
        time.sleep(0.001)
    return False


def one_run(kind, number):
    """None when the run ended as it must, else what went wrong."""
    err_path = os.path.join(work, f"err.{kind}.{number}")
    read_end, write_end = os.pipe()
    with open(err_path, "wb") as err:
        proc = subprocess.Popen([program], cwd=work, stdin=read_end, stdout=subprocess.DEVNULL, stderr=err)
    os.close(read_end)
    try:
        if kind == "ENTER":
            time.sleep(random.uniform(0, 0.3))
            try:
                os.write(write_end, b"\n")
            except BrokenPipeError:
                pass  # it ended before: its exit code says how
        elif kind == "close button":
            wid = window_of(proc.pid)
            if wid is None:
                return "no window"
            time.sleep(random.uniform(0, 0.1))
            if not close_button(wid):
                return "cannot reach the X server to close the window"
        else:
            # From the moment the program handles SIGTERM (its first
            # milliseconds, while the libraries load, are not its own).
            if not handles_sigterm(proc.pid):
                return "never began to handle SIGTERM"
            time.sleep(random.uniform(0, 0.3))
            proc.send_signal(signal.SIGTERM)
        try:
            code = proc.wait(10)
        except subprocess.TimeoutExpired:
            where = ""  # ORNAVEL_STRESS_BACKTRACE=1: where it waits
            if os.environ.get("ORNAVEL_STRESS_BACKTRACE"):
                where = "\n" + subprocess.run(["gdb", "-p", str(proc.pid), "-batch", "-ex", "thread apply all bt 25"],
                                              capture_output=True, text=True).stdout
            proc.kill()
            proc.wait()
            return "still running 10 s later" + where
    finally:
        os.close(write_end)
    with open(err_path, "rb") as f:
        err = f.read().decode(errors="replace").strip()
    os.remove(err_path)
    if code != 0:
        return f"exit code {code}; stderr: {err[:200]}"
    if err:
        return f"standard error: {err[:200]}"
    return None


load = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(max(1, (os.cpu_count() or 2) // 2))]
counts, problems = {}, []
lock = threading.Lock()
jobs = [(kind, n) for n in range(runs) for kind in ("ENTER", "close button", "SIGTERM")]
random.shuffle(jobs)


def worker():
    while True:
        with lock:
            if not jobs:
                return
            kind, number = jobs.pop()
        problem = one_run(kind, number)
        with lock:
            good, bad = counts.get(kind, (0, 0))
            counts[kind] = (good + (problem is None), bad + (problem is not None))
            if problem is not None:
                problems.append(f"{kind} #{number}: {problem}")


try:
    threads = [threading.Thread(target=worker) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
finally:
    for p in load:
        p.kill()
        p.wait()
shutil.rmtree(work, ignore_errors=True)
for kind in ("ENTER", "close button", "SIGTERM"):
    good, bad = counts.get(kind, (0, 0))
    print(f"stress: ended by {kind}: {good} clean, {bad} not")
for problem in problems:
    print(f"FAIL: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)

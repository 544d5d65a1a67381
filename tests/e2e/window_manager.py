"""Window cases under Xvfb, with no window manager ("none") or under openbox.

Usage: window_manager.py <ornavel> <work dir holding elements.csv and model.ppm> <none|openbox>
The program runs on a terminal (so its keys come from the window); every
screenshot of the window is cut into the picture and its bars: the picture
must be the in-memory model scaled by the largest whole factor that fits,
centred, and everything around it black.
"""
import ctypes
import ctypes.util
import fcntl
import os
import pty
import subprocess
import sys
import termios
import time

program, work, manager = sys.argv[1], sys.argv[2], sys.argv[3]
SCREEN = (1280, 1024)
failures = []


def fail(case, message):
    failures.append(case)
    print(f"FAIL: [{manager}] {case}: {message}", file=sys.stderr)


def load_ppm(data):
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] != b"\n":
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    return int(fields[1]), int(fields[2]), data[pos + 1:]


with open(os.path.join(work, "model.ppm"), "rb") as f:
    _, _, MODEL = load_ppm(f.read())


def xdotool(*args, check=False):
    done = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    if check and done.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)}: {done.stderr.strip()}")
    return done.stdout.strip()


def screenshot(wid):
    """The window's pixels as (width, height, RGB bytes), or None."""
    shot = subprocess.run(["import", "-window", str(wid), "-depth", "8", "ppm:-"], capture_output=True)
    if shot.returncode != 0 or not shot.stdout:
        return None
    return load_ppm(shot.stdout)


def picture_problem(shot, want_size=None):
    """None when the shot is the model, whole and centred at a whole factor, on black."""
    if shot is None:
        return "no screenshot"
    w, h, rgb = shot
    if len(rgb) != 3 * w * h:
        return f"a screenshot of {len(rgb)} bytes for {w}x{h}"
    if want_size is not None and (w, h) != want_size:
        return f"window {w}x{h}, expected {want_size[0]}x{want_size[1]}"
    factor = min(w // 320, h // 200)
    if factor < 1:
        return f"window {w}x{h} smaller than one picture"
    left, top = (w - 320 * factor) // 2, (h - 200 * factor) // 2
    for y in range(h):
        row = rgb[3 * w * y:3 * w * (y + 1)]
        py = (y - top) // factor
        inside_rows = top <= y < top + 200 * factor
        if not inside_rows:
            if row.count(0) != len(row):
                return f"row {y} above or below the picture is not black"
            continue
        if row[:3 * left].count(0) != 3 * left or row[3 * (left + 320 * factor):].count(0) != len(row) - 3 * (left + 320 * factor):
            return f"row {y}: the bars beside the picture are not black"
        model_row = MODEL[3 * 320 * py:3 * 320 * (py + 1)]
        if (y - top) % factor == 0 or y == top + 200 * factor - 1:
            for px in range(320):
                for dx in (0, factor - 1):
                    x = left + px * factor + dx
                    if row[3 * x:3 * x + 3] != model_row[3 * px:3 * px + 3]:
                        return (f"{w}x{h} at {factor}x (picture at {left},{top}): picture pixel ({px},{py}) shows"
                                f" {tuple(row[3 * x:3 * x + 3])}, the model {tuple(model_row[3 * px:3 * px + 3])}")
    return None


def expect_picture(case, wid, want_size=None, timeout=4.0):
    """Waits until the window shows the model whole and centred (it redraws soon, not at once)."""
    deadline = time.monotonic() + timeout
    problem = "no screenshot"
    while time.monotonic() < deadline:
        problem = picture_problem(screenshot(wid), want_size)
        if problem is None:
            return True
        time.sleep(0.15)
    fail(case, problem)
    return False


def differs_from_model(wid, timeout=3.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        problem = picture_problem(screenshot(wid))
        if problem is not None and "picture pixel" in problem:
            return True
        time.sleep(0.15)
    return False


x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


def close_button(wid):
    """What a click on the close button does: with a window manager, the EWMH
    request a pager or taskbar sends it (it then asks the window to close);
    without one, the WM_DELETE_WINDOW message itself."""
    display = x11.XOpenDisplay(None)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = wid
    event.xclient.format = 32
    if manager == "none":
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        target, mask = wid, 0
    else:
        event.xclient.message_type = x11.XInternAtom(display, b"_NET_CLOSE_WINDOW", 0)
        event.xclient.data[1] = 2  # from a pager
        target, mask = x11.XDefaultRootWindow(display), (1 << 19) | (1 << 20)
    x11.XSendEvent(display, target, 0, mask, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def take_terminal():
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Run:
    """The program on a terminal of its own, its window found and focused."""

    def __init__(self):
        self.master, slave = pty.openpty()
        self.err_path = os.path.join(work, "err.txt")
        with open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen([program], cwd=work, stdin=slave, stdout=slave, stderr=err,
                                         start_new_session=True, preexec_fn=take_terminal)
        os.close(slave)
        self.wid = None
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline and self.wid is None:
            found = xdotool("search", "--onlyvisible", "--name", "^Ornavel$")
            if found:
                self.wid = int(found.split()[0])
            else:
                time.sleep(0.05)
        if self.wid is not None:
            self.focus()

    def focus(self):
        if manager == "none":
            xdotool("windowfocus", "--sync", str(self.wid))
        else:
            xdotool("windowactivate", "--sync", str(self.wid))

    def err(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode(errors="replace").strip()

    def end(self, case, how=None, within=3.0):
        """Ends the run (ENTER unless told otherwise) and checks the clean end."""
        if how is None:
            self.focus()
            xdotool("key", "Return")
        else:
            how()
        try:
            code = self.proc.wait(within)
        except subprocess.TimeoutExpired:
            code = None
            self.proc.kill()
            self.proc.wait()
        if code != 0:
            fail(case, f"exit code {code}, expected 0 within {within} s; stderr: {self.err()[:300]}")
        elif self.err():
            fail(case, f"standard error: {self.err()[:300]}")
        os.close(self.master)


def case_fullscreen():
    case = "Alt+Enter into full screen and back"
    run = Run()
    if run.wid is None:
        fail(case, "no window")
        return
    expect_picture(case + ": the window at the start", run.wid, (960, 600))
    xdotool("key", "alt+Return")
    expect_picture(case + ": full screen", run.wid, SCREEN)
    xdotool("key", "alt+Return")
    expect_picture(case + ": back in the window", run.wid, (960, 600))
    # Five presses in quick succession: full screen, as after one.
    for _ in range(5):
        xdotool("key", "--delay", "0", "alt+Return")
        time.sleep(0.03)
    expect_picture(case + ": after five quick presses", run.wid, SCREEN)
    xdotool("key", "alt+Return")
    expect_picture(case + ": back after five and one", run.wid, (960, 600))
    run.end(case)


def case_resize():
    case = "a resize"
    run = Run()
    if run.wid is None:
        fail(case, "no window")
        return
    # Another client (the window manager's frame, or a tool) asks; the picture follows.
    for size in ((700, 450), (1100, 500), (640, 400)):
        xdotool("windowsize", "--sync", str(run.wid), str(size[0]), str(size[1]))
        expect_picture(f"{case} to {size[0]}x{size[1]}", run.wid, size)
    if manager != "none":
        # The window manager keeps the window at least one whole picture.
        xdotool("windowsize", str(run.wid), "200", "100")
        time.sleep(0.5)
        shot = screenshot(run.wid)
        if shot is None or shot[0] < 320 or shot[1] < 200:
            fail(case + " below one picture", f"window {shot[0] if shot else '?'}x{shot[1] if shot else '?'}")
        else:
            expect_picture(case + " below one picture", run.wid)
    run.end(case)


def case_minimise():
    case = "minimise and restore"
    run = Run()
    if run.wid is None:
        fail(case, "no window")
        return
    expect_picture(case + ": before", run.wid, (960, 600))
    if manager == "none":
        # No one to iconify it: what it amounts to for the window, unmapped and mapped again.
        xdotool("windowunmap", "--sync", str(run.wid))
        time.sleep(0.3)
        xdotool("windowmap", "--sync", str(run.wid))
    else:
        xdotool("windowminimize", "--sync", str(run.wid))
        time.sleep(0.3)
        if xdotool("search", "--onlyvisible", "--name", "^Ornavel$"):
            fail(case, "the window did not go away")
        xdotool("windowactivate", "--sync", str(run.wid))
    expect_picture(case + ": restored", run.wid, (960, 600))
    run.end(case)


def case_focus():
    case = "focus"
    run = Run()
    if run.wid is None:
        fail(case, "no window")
        return
    expect_picture(case + ": at the start", run.wid, (960, 600))
    other = subprocess.Popen(["python3", "-c", OTHER_WINDOW])
    try:
        other_wid = None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and other_wid is None:
            found = xdotool("search", "--onlyvisible", "--name", "^focus thief$")
            other_wid = int(found.split()[0]) if found else None
            time.sleep(0.05)
        if other_wid is None:
            fail(case, "no second window")
        else:
            if manager == "none":
                xdotool("windowfocus", "--sync", str(other_wid))
            else:
                xdotool("windowactivate", "--sync", str(other_wid))
            xdotool("key", "x")  # to the focused window, not ours
            time.sleep(0.5)
            problem = picture_problem(screenshot(run.wid), (960, 600))
            if problem is not None:
                fail(case, f"a key typed into another window changed ours: {problem}")
            run.focus()
            xdotool("key", "x")
            if not differs_from_model(run.wid):
                fail(case, "a key typed with the focus back did not show")
            xdotool("key", "BackSpace")
            expect_picture(case + ": after Backspace", run.wid, (960, 600))
    finally:
        other.terminate()
        other.wait()
    run.end(case)


# A plain window of another client that takes the focus.
OTHER_WINDOW = r"""
import ctypes, ctypes.util, time
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 4 + [ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0)
x.XSelectInput(d, w, 1 | 2)  # KeyPress, KeyRelease
x.XStoreName(d, w, b"focus thief")
x.XMapWindow(d, w)
x.XFlush(d)
time.sleep(60)
"""


def case_close_button():
    case = "the close button"
    run = Run()
    if run.wid is None:
        fail(case, "no window")
        return
    expect_picture(case + ": before", run.wid, (960, 600))
    run.end(case, how=lambda: close_button(run.wid), within=2.0)


wm = None
if manager == "openbox":
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                          text=True).stdout.find("window id") >= 0:
            break
        time.sleep(0.05)
    else:
        fail("openbox", "the window manager did not start")
try:
    for test in (case_fullscreen, case_resize, case_minimise, case_focus, case_close_button):
        test()
        print(f"window_manager [{manager}]: {test.__name__[5:]}: done")
finally:
    if wm is not None:
        wm.terminate()
        wm.wait()
if failures:
    sys.exit(1)
print(f"window_manager [{manager}]: all checks passed")

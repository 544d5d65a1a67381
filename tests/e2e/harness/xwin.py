"""Windows on an X display, through python3-xlib: finding the program's
window, its title and geometry, what a window manager's close button sends,
destroying it from another client, a screenshot. `display` is ":N"; None
means $DISPLAY. Run as a program: `python3 -m harness.xwin close WID`
(WM_DELETE_WINDOW), `close-net WID` (_NET_CLOSE_WINDOW to the root), or
`window NAME` (another client's plain window, up for a minute), or `find
[--pid PID] [--name REGEX] [--timeout S]` (the window's id, or exit status 1)."""
import contextlib
import os
import re
import subprocess
import sys
import time

from Xlib import X, Xatom, display as xdisplay, error as xerror, protocol

from .ppm import parse


@contextlib.contextmanager
def connection(display=None):
    """A client connection whose protocol errors (a window that went away
    meanwhile) are ignored: the run they belong to ends with its own code."""
    conn = xdisplay.Display(display)
    conn.set_error_handler(lambda *args: None)
    try:
        yield conn
    finally:
        conn.close()


def _text(window, conn, name):
    prop = window.get_full_property(conn.intern_atom(name), X.AnyPropertyType)
    if prop is None:
        return None
    value = prop.value
    return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)


def _windows(conn, window):
    try:
        children = window.query_tree().children
    except xerror.XError:
        return
    for child in children:
        yield child
        yield from _windows(conn, child)


def windows(pid=None, name=None, display=None, visible=True):
    """Ids of the windows whose _NET_WM_PID is `pid` (any, for None) and whose
    title matches the regular expression `name`, mapped ones only unless told."""
    found = []
    with connection(display) as conn:
        pid_atom = conn.intern_atom("_NET_WM_PID")
        for window in _windows(conn, conn.screen().root):
            try:
                if pid is not None:
                    prop = window.get_full_property(pid_atom, X.AnyPropertyType)
                    if prop is None or not len(prop.value) or prop.value[0] != pid:
                        continue
                if name is not None:
                    title = _text(window, conn, "_NET_WM_NAME") or _text(window, conn, "WM_NAME")
                    if title is None or not re.search(name, title):
                        continue
                if visible and window.get_attributes().map_state != X.IsViewable:
                    continue
            except xerror.XError:
                continue
            found.append(window.id)
    return found


def find_window(pid=None, name="^Ornavel( |$)", display=None, timeout=15.0, visible=True, alive=None):
    """The first window `windows` finds within `timeout` s, or None. `alive`, a
    subprocess.Popen: give up as soon as it has ended."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = windows(pid, name, display, visible)
        except (xerror.DisplayError, xerror.ConnectionClosedError, OSError):
            found = []  # the server is busy starting or ending: not yet
        if found:
            return found[0]
        if time.monotonic() >= deadline or (alive is not None and alive.poll() is not None):
            return None
        time.sleep(0.02)


def title(wid, display=None):
    with connection(display) as conn:
        window = conn.create_resource_object("window", wid)
        try:
            return _text(window, conn, "_NET_WM_NAME") or _text(window, conn, "WM_NAME") or ""
        except xerror.XError:
            return ""


def geometry(wid, display=None):
    """x, y (on the root window), width, height."""
    with connection(display) as conn:
        window = conn.create_resource_object("window", wid)
        g = window.get_geometry()
        at = window.translate_coords(conn.screen().root, 0, 0)
        return -at.x, -at.y, g.width, g.height


def close_button(wid, display=None, net=False):
    """What a click on the close button amounts to. Without a window manager
    (net=False): the WM_DELETE_WINDOW message it would send the window. With
    one (net=True): the EWMH _NET_CLOSE_WINDOW request a pager or taskbar
    sends the root window, which the manager turns into the former."""
    with connection(display) as conn:
        window = conn.create_resource_object("window", wid)
        root = conn.screen().root
        if net:
            event = protocol.event.ClientMessage(
                window=window, client_type=conn.intern_atom("_NET_CLOSE_WINDOW"),
                data=(32, [0, 2, 0, 0, 0]))  # 2: from a pager
            root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        else:
            event = protocol.event.ClientMessage(
                window=window, client_type=conn.intern_atom("WM_PROTOCOLS"),
                data=(32, [conn.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
            window.send_event(event, event_mask=0)
        conn.sync()


def destroy(wid, display=None):
    """Another client destroys the window."""
    with connection(display) as conn:
        conn.create_resource_object("window", wid).destroy()
        conn.sync()


def kill_client(wid, display=None):
    """Another client has the server close the connection that made the window."""
    with connection(display) as conn:
        conn.create_resource_object("window", wid).kill_client()
        conn.sync()


def screenshot(wid, display=None, sample=None):
    """The window's pixels as (width, height, RGB bytes), or None; `sample`
    (w, h) scales it by picking pixels, as ImageMagick's -sample does."""
    env = dict(os.environ, DISPLAY=display) if display else None
    shot = subprocess.run(["import", "-window", str(wid), "-depth", "8", "ppm:-"], capture_output=True, env=env)
    if shot.returncode != 0 or not shot.stdout:
        return None
    data = shot.stdout
    if sample is not None:
        data = subprocess.run(["convert", "ppm:-", "-sample", f"{sample[0]}x{sample[1]}!", "-depth", "8", "ppm:-"],
                              input=data, capture_output=True).stdout
    return parse(data)


def xdotool(*args, display=None, check=False):
    """xdotool's answer (its input and window-manager requests)."""
    env = dict(os.environ, DISPLAY=display) if display else None
    done = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, env=env)
    if check and done.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(map(str, args))}: {done.stderr.strip()}")
    return done.stdout.strip()


def manager_ready(display=None, timeout=20.0):
    """True once a window manager manages new windows: a probe window of ours
    is reparented into a frame. A manager that has only just started may drop
    a map asked for while it starts (the program's window would then stay
    unmapped for good), so the probe is mapped again every half second."""
    with connection(display) as conn:
        root = conn.screen().root
        probe = root.create_window(0, 0, 10, 10, 0, X.CopyFromParent)
        probe.set_wm_name("window manager probe")
        deadline = time.monotonic() + timeout
        try:
            while time.monotonic() < deadline:
                probe.map()
                conn.sync()
                again = time.monotonic() + 0.5
                while time.monotonic() < again:
                    if probe.query_tree().parent.id != root.id:
                        return True
                    time.sleep(0.02)
                probe.unmap()
                conn.sync()
        finally:
            probe.destroy()
            conn.sync()
    return False


def plain_window(name, seconds=60):
    """Another client's plain window titled `name`, which takes key events,
    kept up for `seconds` (run it as a process of its own)."""
    with connection() as conn:
        window = conn.screen().root.create_window(0, 0, 200, 100, 0, X.CopyFromParent,
                                                  event_mask=X.KeyPressMask | X.KeyReleaseMask)
        window.set_wm_name(name)
        window.change_property(conn.intern_atom("_NET_WM_PID"), Xatom.CARDINAL, 32, [os.getpid()])
        window.map()
        conn.flush()
        time.sleep(seconds)


USAGE = ("usage: python3 -m harness.xwin close WID | close-net WID | window NAME\n"
         "       python3 -m harness.xwin find [--pid PID] [--name REGEX] [--timeout S]")


def main(args):
    if len(args) == 2 and args[0] in ("close", "close-net"):
        close_button(int(args[1], 0), net=args[0] == "close-net")
    elif len(args) == 2 and args[0] == "window":
        plain_window(args[1])
    elif args[:1] == ["find"] and len(args) % 2 == 1:
        options = dict(zip(args[1::2], args[2::2]))
        wid = find_window(pid=int(options["--pid"]) if "--pid" in options else None,
                          name=options.get("--name", "^Ornavel( |$)"), timeout=float(options.get("--timeout", 20)),
                          visible=False)
        if wid is None:
            return 1
        print(wid)
    else:
        print(USAGE, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""X servers private to one test, from before they start until the program
under test has ended.

A display number is a name shared by every X server on the machine, and two
kinds of server pick one differently: `Xvfb -displayfd` takes the lowest
number whose abstract socket (@/tmp/.X11-unix/X<N>) it can bind and never looks
at lock files; `Xvfb :N` (what xvfb-run -a starts) refuses a number whose
/tmp/.X<N>-lock names a live process, or whose abstract socket is bound. A
server killed while a program is still starting frees both names, another
server takes the number, and the program connects to that one and runs on.

So the number is held by the test, not by the server:
- before the server starts, the test links /tmp/.X<N>-lock into place (an
  atomic create that fails when the lock exists) naming its own live process,
  and starts `Xvfb :N -nolock`, which never writes or removes the lock; a
  server of the second kind cannot take N for as long as the test lives;
- when the server ends, however it is killed, the test binds the abstract
  socket at once (it tries from the moment the signal is sent) and holds it
  without listening: a server of the first kind cannot take N, and a program
  still trying to connect is refused, as by no server at all. (A helper the
  server had started, xkbcomp, may hold the name a moment longer.) When the
  name is still bound two seconds after the server has gone, another server
  has it: `taken_by_other` says so, and a test counts that as its own failure;
- only when the program under test has ended does the test release both
  (`release`, or leaving the `with` block). A test killed outright takes its
  servers along (they die with the thread that started them) and leaves a
  lock naming a process that is gone, which every server treats as free.
The server resets when its last client leaves, as xvfb-run's does (the
window tests' pointer and focus start afresh with each program); a
connection made during the reset may be dropped, which xwin.find_window
rides over.
Numbers are drawn at random from 2000 to 29999, far above where both kinds
start looking (0 and 99), and a number with a lock or a socket file is never
used, so servers that ignore both rules do not meet ours either.

Run as a program it stands in for xvfb-run: `python3 -m harness.xserver
[--screen WxHxD] -- command...` runs the command with DISPLAY naming a private
server and ends the server (then releases the number) once the command exits.
"""
import errno
import os
import random
import select
import signal
import socket
import subprocess
import sys
import threading
import time

LOCK = "/tmp/.X{}-lock"
SOCKET = "/tmp/.X11-unix/X{}"
NUMBERS = (2000, 29999)
_taking = threading.Lock()


class NoServer(Exception):
    """No X server could be started."""


def _abstract(number):
    return "\0" + SOCKET.format(number)


def _bind_abstract(number):
    """A socket bound (not listening) to the number's abstract name, or None."""
    guard = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        guard.bind(_abstract(number))
        return guard
    except OSError as failure:
        guard.close()
        if failure.errno != errno.EADDRINUSE:
            raise
        return None


def _take_lock(number):
    """True when /tmp/.X<number>-lock now exists and names this process."""
    path = LOCK.format(number)
    staging = f"{path}.{os.getpid()}.{threading.get_ident()}"
    with open(staging, "w") as f:
        f.write("%10d\n" % os.getpid())
    try:
        os.link(staging, path)
        return True
    except FileExistsError:
        return False
    finally:
        os.unlink(staging)


def _drop_lock(number):
    path = LOCK.format(number)
    try:
        with open(path) as f:
            ours = f.read().strip() == str(os.getpid())
        if ours:
            os.unlink(path)
    except OSError:
        pass


class XServer:
    """An Xvfb on a display number reserved for this test (see the module's text).

    server.display (":N"), server.env(base) (DISPLAY set, XAUTHORITY and
    Wayland's variables gone), server.end(sig) (kill it; the number stays
    reserved), server.taken_by_other, server.release(). As a context manager
    the server is ended and the number released on leaving the block. The
    server is killed if the thread that started it ends first (so that no
    server outlives a test killed by its time limit): start and end it in the
    same thread."""

    def __init__(self, screen="1280x1024x24", extra=(), timeout=30.0):
        self.proc = None
        self.guard = None
        self.taken_by_other = False
        self.number = None
        for _ in range(20):
            number = self._reserve()
            if self._start(number, screen, extra, timeout):
                return
            _drop_lock(number)
        raise NoServer("no X server would start on a free display number")

    @staticmethod
    def _reserve():
        rng = random.SystemRandom()
        while True:
            number = rng.randint(*NUMBERS)
            with _taking:
                if os.path.lexists(SOCKET.format(number)) or not _take_lock(number):
                    continue
                probe = _bind_abstract(number)
                if probe is None:
                    _drop_lock(number)
                    continue
                probe.close()
                return number

    def _start(self, number, screen, extra, timeout):
        ready_r, ready_w = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["setpriv", "--pdeathsig", "KILL", "Xvfb", f":{number}", "-nolock", "-displayfd", str(ready_w),
                 "-screen", "0", screen, "-nolisten", "tcp", *extra],
                pass_fds=(ready_w,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
        finally:
            os.close(ready_w)
        said = b""
        deadline = time.monotonic() + timeout
        try:
            while not said.endswith(b"\n") and time.monotonic() < deadline:
                if select.select([ready_r], [], [], 0.1)[0]:
                    chunk = os.read(ready_r, 16)
                    if not chunk:
                        break
                    said += chunk
        finally:
            os.close(ready_r)
        if said.strip() != str(number).encode():
            self.proc.kill()
            self.proc.wait()
            self.proc = None
            return False
        self.number = number
        self.display = f":{number}"
        return True

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        for name in ("XAUTHORITY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            env.pop(name, None)
        env["DISPLAY"] = self.display
        return env

    def end(self, sig=signal.SIGTERM, timeout=10.0):
        """Ends the server with `sig`, holding its display number (see above)."""
        if self.proc is None or self.guard is not None:
            return
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        gone_at = None
        while self.guard is None:
            self.guard = _bind_abstract(self.number)
            if self.guard is not None:
                break
            if self.proc.poll() is not None:
                gone_at = gone_at or time.monotonic()
                if time.monotonic() - gone_at > 2.0:
                    self.taken_by_other = True
                    break
                time.sleep(0.001)
            else:
                time.sleep(0.0002)
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def release(self):
        """Frees the display number; call it once the program under test has ended."""
        if self.number is None:
            return
        self.end()
        if self.guard is not None:
            # What a killed server leaves behind; nobody else could have made it.
            try:
                os.unlink(SOCKET.format(self.number))
            except OSError:
                pass
            self.guard.close()
            self.guard = None
        _drop_lock(self.number)
        self.number = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()


def main(argv):
    """python3 -m harness.xserver [--screen WxHxD] -- command...: xvfb-run's job."""
    screen = "1280x1024x24"
    if argv[:1] == ["--screen"]:
        screen, argv = argv[1], argv[2:]
    if argv[:1] == ["--"]:
        argv = argv[1:]
    if not argv:
        print("usage: python3 -m harness.xserver [--screen WxHxD] -- command...", file=sys.stderr)
        return 2
    with XServer(screen) as server:
        command = subprocess.Popen(argv, env=server.env())
        # The command's own end is what we wait for; a signal to us goes to it.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, lambda number, frame: command.send_signal(number))
        code = command.wait()
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

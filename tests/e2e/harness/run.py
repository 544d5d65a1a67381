"""The program under test as a process: in a directory of its own, standard
input an open pipe (silent until written), closed, a file or a terminal,
standard output and error captured in files or on the terminal; waiting with a
time limit, the exit described in words, what /proc says about it.

Nothing here runs Python code between fork and exec (no preexec_fn: the
harness has threads): a controlling terminal comes from `setsid -c`, limits
from `prlimit`, a closed descriptor from `sh -c 'exec ... <&-'`, each of which
ends by executing the program, so its process id is the run's."""
import os
import select
import shutil
import subprocess
import tempfile
import termios
import time

LOCAL_FLAGS = ["ISIG", "ICANON", "ECHO", "ECHOE", "ECHOK", "ECHONL", "ECHOCTL", "ECHOKE",
               "IEXTEN", "NOFLSH", "TOSTOP"]


def describe(code):
    """An exit as words: None (still running), a signal, an exit code."""
    if code is None:
        return "still running"
    return f"killed by signal {-code}" if code < 0 else f"exit code {code}"


def plain_mode(mode):
    """A terminal mode whose control characters compare equal in either form
    (bytes in line mode, numbers in key-by-key mode)."""
    return mode[:6] + [[c if isinstance(c, int) else c[0] for c in mode[6]]]


def mode_change(before, after):
    """What differs between two terminal modes, in words; empty when they are equal."""
    before, after = plain_mode(before), plain_mode(after)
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


class Terminal:
    """A fresh pseudo-terminal in a terminal's usual line mode (`local` flags
    set, `no_output` output flags cleared); what the program writes to it
    collects in `output`."""

    def __init__(self, local=termios.ICANON | termios.ECHO | termios.ISIG, no_output=0):
        self.master, self.slave = os.openpty()
        mode = termios.tcgetattr(self.slave)
        mode[3] |= local
        mode[1] &= ~no_output
        termios.tcsetattr(self.slave, termios.TCSANOW, mode)
        self.before = termios.tcgetattr(self.slave)
        self.output = b""

    def mode(self):
        return termios.tcgetattr(self.slave)

    def change(self):
        """How the mode differs from the one the terminal was made with; empty if not."""
        return mode_change(self.before, self.mode())

    def read(self, timeout, until=None):
        """Collects output for `timeout` s, or until `until` shows; True if it did."""
        deadline = time.monotonic() + timeout
        while until is None or until not in self.output:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            if select.select([self.master], [], [], min(left, 0.02))[0]:
                try:
                    self.output += os.read(self.master, 4096)
                except OSError:
                    break
        return until is None or until in self.output

    def type(self, data):
        os.write(self.master, data)

    def key_by_key(self, timeout):
        """True once line mode is off (single keys are delivered): a key wait."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.mode()[3] & termios.ICANON:
                return True
            self.read(0.02)
        return False

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


class Program:
    """One run of `argv` in `cwd` (a fresh directory under `work` when None).

    stdin:  "pipe" (open and silent; `keys` is its write end), "closed", "null",
            "terminal" (the run's `terminal`, also its controlling terminal), a
            path, or a descriptor;
    stdout, stderr: "file" (read with out() / err()), "null", "closed", "terminal", or a
            descriptor; limits: prlimit options such as "--stack=65536";
    table: a file copied into the directory as elements.csv first.
    """

    def __init__(self, argv, cwd=None, work=None, env=None, stdin="pipe", stdout="file", stderr="file",
                 terminal=None, limits=(), table=None):
        self.dir = cwd if cwd is not None else tempfile.mkdtemp(dir=work)
        self.own_dir = cwd is None
        if table is not None:  # copied in as the table the program looks for
            shutil.copy(table, os.path.join(self.dir, "elements.csv"))
        self.out_path = os.path.join(self.dir, "out")
        self.err_path = os.path.join(self.dir, "err")
        self.keys = None
        self.terminal = terminal
        if (stdin == "terminal" or stdout == "terminal" or stderr == "terminal") and terminal is None:
            self.terminal = Terminal()
        command = list(argv)
        if os.sep in command[0]:  # the run's directory is not ours
            command[0] = os.path.abspath(command[0])
        if limits:
            command = ["prlimit", *limits, "--", *command]
        closing = [how for what, how in ((stdin, "<&-"), (stdout, ">&-"), (stderr, "2>&-")) if what == "closed"]
        if closing:
            command = ["sh", "-c", 'exec "$@" ' + " ".join(closing), "sh", *command]
        if stdin == "terminal":
            command = ["setsid", "-c", *command]  # setsid(), then the terminal made controlling
        opened = []

        def descriptor(what, mode):
            if what == "terminal":
                return self.terminal.slave
            if what == "null" or what == "closed":
                return subprocess.DEVNULL
            if what == "file":
                f = open(self.out_path if mode == "out" else self.err_path, "wb")
                opened.append(f)
                return f
            if isinstance(what, str):
                f = open(what, "rb")
                opened.append(f)
                return f
            return what

        keys_r = None
        if stdin == "pipe":
            keys_r, self.keys = os.pipe()
            source = keys_r
        else:
            source = descriptor(stdin, "in")
        try:
            self.proc = subprocess.Popen(command, cwd=self.dir, env=env, stdin=source,
                                         stdout=descriptor(stdout, "out"), stderr=descriptor(stderr, "err"))
        finally:
            for f in opened:
                f.close()
            if keys_r is not None:
                os.close(keys_r)
        self.pid = self.proc.pid
        self.started = time.monotonic()

    def send(self, sig):
        self.proc.send_signal(sig)

    def write(self, data):
        """Bytes on the standard input pipe; False when the program has closed it."""
        try:
            os.write(self.keys, data)
            return True
        except BrokenPipeError:
            return False

    def close_keys(self):
        if self.keys is not None:
            os.close(self.keys)
            self.keys = None

    def poll(self):
        return self.proc.poll()

    def wait(self, timeout):
        """The exit code (negative: the signal), or None if still running after `timeout` s."""
        deadline = time.monotonic() + timeout
        if self.terminal is None:
            try:
                return self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                return None
        while time.monotonic() < deadline:  # the terminal's output is read meanwhile
            code = self.proc.poll()
            if code is not None:
                return code
            self.terminal.read(0.02)
        return self.proc.poll()

    def _text(self, path):
        try:
            with open(path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def out(self):
        return self._text(self.out_path)

    def err(self):
        return self._text(self.err_path).decode(errors="replace").strip()

    def wait_for_err(self, text, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.err():
                return True
            time.sleep(0.01)
        return False

    def until(self, condition, timeout, step=0.005):
        """True once `condition()` holds within `timeout` s; False if not, or the run ended."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.proc.poll() is None:
            if condition():
                return True
            time.sleep(step)
        return False

    def handles(self, sig):
        """True once the program's own handler for `sig` is installed (SigCgt)."""
        try:
            with open(f"/proc/{self.pid}/status") as status:
                for line in status:
                    if line.startswith("SigCgt:"):
                        return int(line.split()[1], 16) & (1 << (sig - 1)) != 0
        except OSError:
            pass
        return False

    def open_file(self, target=None, suffix=None):
        """(descriptor, read position) of a file the program holds open whose
        path is `target` or ends with `suffix`; None when there is none."""
        fd_dir = f"/proc/{self.pid}/fd"
        try:
            for fd in os.listdir(fd_dir):
                try:
                    path = os.readlink(os.path.join(fd_dir, fd))
                except OSError:
                    continue
                if path == target or (suffix is not None and path.endswith(suffix)):
                    with open(f"/proc/{self.pid}/fdinfo/{fd}") as info:
                        pos = next(int(line.split()[1]) for line in info if line.startswith("pos:"))
                    return int(fd), pos
        except (OSError, StopIteration):
            pass
        return None

    def context_switches(self):
        with open(f"/proc/{self.pid}/status") as status:
            return sum(int(line.split()[1]) for line in status
                       if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")))

    def late_end(self, grace=10.0):
        """For a run found still running past its limit: how it ended within
        `grace` s more (it is then slow, not stuck), or where it waits."""
        started = time.monotonic()
        code = self.wait(grace)
        if code is not None:
            return f"it ended {time.monotonic() - started:.2f} s later still: {describe(code)}"
        try:
            with open(f"/proc/{self.pid}/wchan") as f:
                where = f.read()
        except OSError:
            where = "?"
        trace = subprocess.run(["gdb", "-p", str(self.pid), "-batch", "-ex", "thread apply all bt 12"],
                               capture_output=True, text=True).stdout if shutil.which("gdb") else ""
        frames = " | ".join(line for line in trace.splitlines() if line.startswith("#"))[:1500]
        return f"still running {grace:.0f} s more, waiting in {where}: {frames}"

    def end(self):
        """Kills the run if it is still going and closes what it was given."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.close_keys()
        if self.terminal is not None:
            self.terminal.close()

    def cleanup(self):
        self.end()
        if self.own_dir:
            shutil.rmtree(self.dir, ignore_errors=True)

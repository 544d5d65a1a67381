"""Usage: display_loss.py <ornavel> <table> <runs of each kind>

Environment: ORNAVEL_LOSS_CASES (comma-separated: kill, destroy, destroy_wm,
kill_client; all unless set), ORNAVEL_LOSS_KILL_WITHIN (the latest moment of
the server's kill after the start, in seconds, 0.3 unless set)."""
import ctypes
import ctypes.util
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

program, table, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])  # runs start elsewhere
work = tempfile.mkdtemp()
shutil.copy(table, os.path.join(work, "elements.csv"))
REPORT_OPEN = b"\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n"
# The loss is reported at the step that was running: the prompt's (line 200)
# most often, the table's reading when the program was slower than the kill.
REPORT_LOST = re.compile(rb"\r\nDisplay connection lost in line \d+ of module ORNAVEL  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n")
LOST_LINE = "ornavel: lost the connection to the display"
OPEN_LINE = "ornavel: cannot open a display: "
problems = []
lock = threading.Lock()


servers = []  # every server started, stopped at the end whatever became of its run


def start_server():
    r, w = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with lock:
        servers.append(server)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    return server, ":" + number.decode().strip()


def start_program(display, renderer, name):
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env["DISPLAY"] = display
    if renderer != "default":
        env["SDL_RENDER_DRIVER"] = renderer
    out_path, err_path = os.path.join(work, name + ".out"), os.path.join(work, name + ".err")
    read_end, write_end = os.pipe()  # standard input: open, silent
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        proc = subprocess.Popen([program], cwd=work, stdin=read_end, stdout=out, stderr=err, env=env)
    os.close(read_end)
    return proc, write_end, out_path, err_path


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def kill_run(renderer, number, counts):
    """The X server killed at a random moment: one of the two ends, within a second."""
    server, display = start_server()
    name = f"kill.{renderer}.{number}"
    proc, keys, out_path, err_path = start_program(display, renderer, name)
    time.sleep(random.uniform(0, float(os.environ.get("ORNAVEL_LOSS_KILL_WITHIN", "0.3"))))
    server.send_signal(random.choice((signal.SIGKILL, signal.SIGTERM)))
    killed = time.monotonic()
    server.wait()
    try:
        code = proc.wait(5)
        took = time.monotonic() - killed
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        code, took = None, None
    os.close(keys)
    out, err = read(out_path), read(err_path).decode(errors="replace").strip()
    if code is None:
        kind = "still running 5 s after the kill"
    elif code < 0:
        kind = f"killed by signal {-code}"
    elif code == 255 and REPORT_LOST.fullmatch(out) and err == LOST_LINE:
        kind = "display lost"
    elif code == 255 and out == REPORT_OPEN and err.startswith(OPEN_LINE) and "\n" not in err:
        kind = "display failed to open"
    else:
        kind = f"exit code {code}"
    with lock:
        counts[kind] = counts.get(kind, 0) + 1
        if kind not in ("display lost", "display failed to open"):
            problems.append(f"{renderer} #{number}: {kind}; stdout {out[:120]!r}; stderr {err[:300]!r}")
        elif took is not None and took > 1.0:
            problems.append(f"{renderer} #{number}: {kind}, but {took:.2f} s after the kill")


x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKillClient.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


def destroy_run(renderer, number, counts, manager=False):
    """Another client destroys the window: the program ends as if it was closed
    (with a window manager too, which has the window reparented)."""
    server, display = start_server()
    name = f"destroy.{renderer}.{number}"
    wm = None
    if manager:
        wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=display),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)
    proc, keys, out_path, err_path = start_program(display, renderer, name)
    wid = None
    deadline = time.monotonic() + 15
    env = dict(os.environ, DISPLAY=display)
    while time.monotonic() < deadline and wid is None and proc.poll() is None:
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(proc.pid),
                                "--name", "^Ornavel$"], capture_output=True, text=True, env=env).stdout.split()
        wid = int(found[0]) if found else None
        time.sleep(0.02)
    kind = "no window"
    if wid is not None:
        time.sleep(random.uniform(0, 0.2))
        other = x11.XOpenDisplay(display.encode())
        x11.XDestroyWindow(other, wid)
        x11.XSync(other, 0)
        x11.XCloseDisplay(other)
        try:
            code = proc.wait(1)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            code = None
        kind = "still running 1 s later" if code is None else f"exit code {code}"
    else:
        proc.kill()
        proc.wait()
    os.close(keys)
    if wm is not None:
        wm.kill()
        wm.wait()
    server.terminate()
    server.wait()
    out, err = read(out_path), read(err_path).decode(errors="replace").strip()
    if kind == "exit code 0" and (out or err):
        kind = "exit code 0 with output"
    with lock:
        counts[kind] = counts.get(kind, 0) + 1
        if kind != "exit code 0":
            problems.append(f"window destroyed, {renderer} #{number}: {kind}; stdout {out[:120]!r}; stderr {err[:300]!r}")


def destroy_wm_run(renderer, number, counts):
    destroy_run(renderer, number, counts, manager=True)


def kill_client_run(renderer, number, counts):
    """Another client has the server close the program's connection
    (XKillClient on its window): the display lost, within a second."""
    server, display = start_server()
    name = f"killclient.{renderer}.{number}"
    proc, keys, out_path, err_path = start_program(display, renderer, name)
    wid = None
    deadline = time.monotonic() + 15
    env = dict(os.environ, DISPLAY=display)
    while time.monotonic() < deadline and wid is None and proc.poll() is None:
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(proc.pid),
                                "--name", "^Ornavel$"], capture_output=True, text=True, env=env).stdout.split()
        wid = int(found[0]) if found else None
        time.sleep(0.02)
    kind = "no window"
    if wid is not None:
        time.sleep(random.uniform(0, 0.2))
        other = x11.XOpenDisplay(display.encode())
        x11.XKillClient(other, wid)
        x11.XSync(other, 0)
        x11.XCloseDisplay(other)
        try:
            code = proc.wait(1)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            code = None
        kind = "still running 1 s later" if code is None else f"exit code {code}"
    else:
        proc.kill()
        proc.wait()
    os.close(keys)
    server.terminate()
    server.wait()
    out, err = read(out_path), read(err_path).decode(errors="replace").strip()
    if kind == "exit code 255" and REPORT_LOST.fullmatch(out) and err == LOST_LINE:
        kind = "display lost"
    with lock:
        counts[kind] = counts.get(kind, 0) + 1
        if kind != "display lost":
            problems.append(f"client killed, {renderer} #{number}: {kind}; stdout {out[:120]!r}; stderr {err[:300]!r}")


def run_all(job, kinds):
    results = {}
    for renderer in kinds:
        counts = {}
        todo = list(range(runs))
        def worker():
            while True:
                with lock:
                    if not todo:
                        return
                    number = todo.pop()
                try:
                    job(renderer, number, counts)
                except Exception as error:  # a run the script could not make is a failure too
                    with lock:
                        problems.append(f"{renderer} #{number}: the run failed: {error!r}")
        threads = [threading.Thread(target=worker) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        results[renderer] = counts
    return results


JOBS = {
    "kill": ("X server killed 0-%d ms after start" % (1000 * float(os.environ.get("ORNAVEL_LOSS_KILL_WITHIN", "0.3"))),
             kill_run),
    "destroy": ("window destroyed by another client", destroy_run),
    "destroy_wm": ("window destroyed by another client under openbox", destroy_wm_run),
    "kill_client": ("the window's client killed (XKillClient)", kill_client_run),
}
chosen = os.environ.get("ORNAVEL_LOSS_CASES", ",".join(JOBS)).split(",")
if "destroy_wm" in chosen and shutil.which("openbox") is None:
    print("display_loss: openbox not installed; the window manager's case skipped")
    chosen.remove("destroy_wm")
for title, job in (JOBS[name] for name in chosen):
    for renderer, counts in run_all(job, ("default", "opengl")).items():
        summary = ", ".join(f"{kind}: {n}" for kind, n in sorted(counts.items()))
        print(f"display_loss: {title}, {renderer} renderer: {summary}")
for server in servers:
    if server.poll() is None:
        server.kill()
        server.wait()
shutil.rmtree(work, ignore_errors=True)
for problem in problems:
    print(f"FAIL: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)

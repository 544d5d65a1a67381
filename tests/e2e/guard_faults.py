"""Usage: guard_faults.py <ornavel> <table> <runs of each site> <kills>

The connection to the X server cut at each guarded call in turn (the
program's fault switch ORNAVEL_BREAK_X_AT names the call): the title after a
pointer move, F12's notice, the notice's end, the present, the event poll,
the wait on the connection.
Every run must end the way a lost display ends: exit code 255, the fatal
report for "Display connection lost" on standard output, one line on
standard error. Then the X server killed at a random moment while the
title changes as fast as it can (the pointer moving, F12 pressed): the end
of a lost display, or of a display that failed to open when the kill came
first. Each run has an X server of its own, alive until the program has
exited (or killed by the run itself), so no other server can take its
display."""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

program, table, runs, kills = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
work = tempfile.mkdtemp()
shutil.copy(table, os.path.join(work, "elements.csv"))
REPORT_LOST = b"\r\nDisplay connection lost in line 200 of module ORNAVEL  at address 000F:0002\r\n"
LOST_LINE = b"ornavel: lost the connection to the display\n"
REPORT_OPEN = b"\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n"
OPEN_LINE = b"ornavel: cannot open a display: "


def start_server():
    r, w = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    return server, ":" + number.decode().strip()


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), capture_output=True,
                          text=True, timeout=10).stdout


def find_window(display, pid):
    end = time.monotonic() + 10
    while time.monotonic() < end:
        found = xdotool(display, "search", "--onlyvisible", "--pid", str(pid)).split()
        if found:
            return found[0]
        time.sleep(0.05)
    return None


def move_over_picture(display, wid):
    geometry = dict(line.split("=", 1) for line in xdotool(display, "getwindowgeometry", "--shell", wid).split())
    x, y = int(geometry["X"]), int(geometry["Y"])
    for dx, dy in ((100, 100), (400, 300), (700, 500)):
        xdotool(display, "mousemove", str(x + dx), str(y + dy))
        time.sleep(0.05)


def press_f12(display, wid):
    xdotool(display, "windowfocus", "--sync", wid)
    xdotool(display, "key", "F12")


# What brings each guarded call about once the window is up.
SITES = {
    "poll": None,
    "present": None,
    "wait": None,
    "pointer title": move_over_picture,
    "notice": press_f12,
    "notice end": press_f12,
}


def run(site, number):
    server, display = start_server()
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env.update(DISPLAY=display, ORNAVEL_BREAK_X_AT=site)
    cwd = os.path.join(work, f"run{number}")
    os.mkdir(cwd)
    shutil.copy(os.path.join(work, "elements.csv"), cwd)
    read_end, write_end = os.pipe()  # standard input: open, silent
    proc = subprocess.Popen([program], cwd=cwd, stdin=read_end, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env)
    os.close(read_end)
    try:
        trigger = SITES[site]
        if trigger is not None:
            wid = find_window(display, proc.pid)
            if wid is not None:
                trigger(display, wid)
        try:
            out, err = proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            return f"still running 10 s after the break (stderr {err[-300:]!r})"
    finally:
        os.close(write_end)
        server.terminate()  # only once the program has exited
        server.wait()
        shutil.rmtree(cwd, ignore_errors=True)
    if proc.returncode == 255 and out == REPORT_LOST and err == LOST_LINE:
        return None
    return f"exit {proc.returncode}, stdout {out[-200:]!r}, stderr {err[-600:]!r}"


def kill_run(number):
    """The server killed while titles change: lost, or not opened, nothing else."""
    server, display = start_server()
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env["DISPLAY"] = display
    cwd = os.path.join(work, f"kill{number}")
    os.mkdir(cwd)
    shutil.copy(os.path.join(work, "elements.csv"), cwd)
    read_end, write_end = os.pipe()
    proc = subprocess.Popen([program], cwd=cwd, stdin=read_end, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env)
    os.close(read_end)
    # The pointer sweeps the window's middle and F12 is pressed, in one
    # xdotool that runs until the server goes.
    steps = []
    for i in range(400):
        steps += ["mousemove", str(200 + (i * 37) % 900), str(250 + (i * 53) % 550)]
        if i % 100 == 0:
            steps += ["key", "F12"]
    mover = subprocess.Popen(["xdotool", *steps], env=dict(os.environ, DISPLAY=display),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(random.uniform(0, 1.5))
    server.kill()
    server.wait()
    try:
        out, err = proc.communicate(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        return "still running 5 s after the kill", None
    finally:
        os.close(write_end)
        mover.kill()
        mover.wait()
        shutil.rmtree(cwd, ignore_errors=True)
    # F12 pressed again within the same second finds its name taken: said, and no fault.
    err = re.sub(rb"^ornavel: ornavel-\d{8}-\d{6}\.png: a file of that name exists\n", b"", err, flags=re.M)
    if proc.returncode == 255 and out == REPORT_LOST and err == LOST_LINE:
        return None, "lost"
    if proc.returncode == 255 and out == REPORT_OPEN and err.startswith(OPEN_LINE) and err.count(b"\n") == 1:
        return None, "not opened"
    return f"exit {proc.returncode}, stdout {out[-200:]!r}, stderr {err[-600:]!r}", None


failures = 0
for site in SITES:
    bad = 0
    for number in range(runs):
        problem = run(site, number)
        if problem:
            bad += 1
            print(f"FAIL: break at {site!r}, run {number}: {problem}", file=sys.stderr)
    print(f"{site}: {runs} runs, {bad} bad")
    failures += bad
ends = {"lost": 0, "not opened": 0}
bad = 0
for number in range(kills):
    problem, end = kill_run(number)
    if problem:
        bad += 1
        print(f"FAIL: X server killed while the title changes, run {number}: {problem}", file=sys.stderr)
    else:
        ends[end] += 1
print(f"killed while the title changes: {kills} runs, {ends['lost']} lost, {ends['not opened']} not opened, {bad} bad")
failures += bad
shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)

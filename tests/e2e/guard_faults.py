"""Usage: guard_faults.py <ornavel> <table> <runs of each site> <kills>

The connection to the X server cut at each guarded call in turn (the
program's fault switch ORNAVEL_BREAK_X_AT names the call): the title after a
pointer move, F12's notice, the notice's end, the reason a missing table
gives, the bell, the present, the event poll, the wait on the connection,
the explorer's way in, its frame, its way out, the clipboard, full screen.
Every run must end the way a lost display ends: exit code 255, the fatal
report for "Display connection lost" on standard output, one line on
standard error. Then the X server killed at a random moment while the
title changes as fast as it can (the pointer moving, F12 pressed), and
again in the explorer (wheel, W/A/S/D, F2 out and in, a search): the end
of a lost display, or of a display that failed to open when the kill came
first. Each run has an X server of its own, alive until the program has
exited (or killed by the run itself), its display number held until then,
so no other server can take it."""
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness import xwin
from harness.run import Program
from harness.xserver import XServer

program, table, runs, kills = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
work = tempfile.mkdtemp()
REPORT_LOST = b"\r\nDisplay connection lost in line 200 of module ORNAVEL  at address 000F:0002\r\n"
# A kill may come while the table is still read: the report of that step.
REPORT_LOST_ANY = re.compile(rb"\r\nDisplay connection lost in line \d+ of module ORNAVEL  at address "
                             rb"[0-9A-F]{4}:[0-9A-F]{4}\r\n")
LOST_LINE = b"ornavel: lost the connection to the display\n"
REPORT_OPEN = b"\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n"
OPEN_LINE = b"ornavel: cannot open a display: "


def streams(run):
    """Standard output and error exactly as written."""
    with open(run.err_path, "rb") as err:
        return run.out(), err.read()


def move_over_picture(display, wid):
    x, y, _, _ = xwin.geometry(wid, display)
    for dx, dy in ((100, 100), (400, 300), (700, 500)):
        xwin.xdotool("mousemove", x + dx, y + dy, display=display)
        time.sleep(0.05)


def press_f12(display, wid):
    xwin.xdotool("windowfocus", "--sync", wid, display=display)
    xwin.xdotool("key", "F12", display=display)


def ring_bell(display, wid):
    """A key the answer line does not use rings the bell (the answer typed in the window)."""
    xwin.xdotool("windowfocus", "--sync", wid, display=display)
    xwin.xdotool("key", "F5", display=display)


def explorer_keys(*keys):
    """Into the explorer with F2 and the keys after it (standard input is a pipe: keys from the window)."""
    def press(display, wid):
        xwin.xdotool("windowfocus", "--sync", wid, display=display)
        xwin.xdotool("key", "--delay", "50", "F2", *keys, display=display)
    return press


# What brings each guarded call about once the window is up.
SITES = {
    "poll": None,
    "present": None,
    "wait": None,
    "pointer title": move_over_picture,
    "notice": press_f12,
    "notice end": press_f12,
    "reason": None,  # run without a table: the title names why the chart is empty
    "bell": ring_bell,
    "explorer": explorer_keys(),
    "explorer frame": explorer_keys(),
    "explorer close": explorer_keys("F2"),
    "clipboard": explorer_keys("w", "ctrl+c"),
    "full screen": explorer_keys("F11"),
}


def run(site, number):
    with XServer("1280x1024x24") as server:  # released only once the program has exited
        env = server.env()
        env["ORNAVEL_BREAK_X_AT"] = site
        # Standard input open and silent; for the reason's title, no table.
        # The bell rings for a key of the answer line's, read from the window.
        argv = [program] + (["--window-input"] if site == "bell" else [])
        proc = Program(argv, work=work, env=env, table=None if site == "reason" else table)
        try:
            trigger = SITES[site]
            if trigger is not None:
                wid = xwin.find_window(proc.pid, display=server.display, timeout=10, alive=proc.proc)
                if wid is not None:
                    trigger(server.display, wid)
            code = proc.wait(10)
            if code is None:
                proc.end()
                return f"still running 10 s after the break (stderr {streams(proc)[1][-300:]!r})"
            out, err = streams(proc)
        finally:
            proc.cleanup()
    if site == "reason":  # the missing table said first
        err = re.sub(rb"^ornavel: no elements\.csv in .*\n", b"", err, count=1)
    if code == 255 and out == REPORT_LOST and err == LOST_LINE:
        return None
    return f"exit {code}, stdout {out[-200:]!r}, stderr {err[-600:]!r}"


def kill_run(number, explore):
    """The server killed while titles change (or, with `explore`, while the
    explorer zooms, pans, selects and searches): lost, or not opened, nothing else."""
    with XServer("1280x1024x24") as server:  # the number stays held after the kill
        proc = Program([program] + (["--explore"] if explore else []), work=work, env=server.env(), table=table)
        # The pointer sweeps the window's middle and F12 is pressed, in one
        # xdotool that runs until the server goes.
        steps = []
        for i in range(400):
            steps += ["mousemove", str(200 + (i * 37) % 900), str(250 + (i * 53) % 550)]
            if i % 100 == 0:
                steps += ["key", "F12"]
            if explore:
                steps += ["click", "4" if i % 3 else "5", "key", "wdsa"[i % 4]]
                if i % 50 == 0:
                    steps += ["key", "F2", "key", "F2", "key", "bracketright", "type", "/u238", "key", "Return"]
        mover = subprocess.Popen(["xdotool", *steps], env=server.env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(random.uniform(0, 1.5))
        server.end(signal.SIGKILL)
        try:
            code = proc.wait(5)
            if code is None:
                return "still running 5 s after the kill", None
            out, err = streams(proc)
        finally:
            proc.cleanup()
            mover.kill()
            mover.wait()
    if server.taken_by_other:
        return "another X server took the display number", None
    # F12 pressed again within the same second finds its name taken: said, and no fault.
    err = re.sub(rb"^ornavel: ornavel-\d{8}-\d{6}\.png: a file of that name exists\n", b"", err, flags=re.M)
    if code == 255 and REPORT_LOST_ANY.fullmatch(out) and err == LOST_LINE:
        return None, "lost"
    if code == 255 and out == REPORT_OPEN and err.startswith(OPEN_LINE) and err.count(b"\n") == 1:
        return None, "not opened"
    return f"exit {code}, stdout {out[-200:]!r}, stderr {err[-600:]!r}", None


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
for explore, what in ((False, "while the title changes"), (True, "in the explorer")):
    ends = {"lost": 0, "not opened": 0}
    bad = 0
    for number in range(kills):
        problem, end = kill_run(number, explore)
        if problem:
            bad += 1
            print(f"FAIL: X server killed {what}, run {number}: {problem}", file=sys.stderr)
        else:
            ends[end] += 1
    print(f"killed {what}: {kills} runs, {ends['lost']} lost, {ends['not opened']} not opened, {bad} bad")
    failures += bad
shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)

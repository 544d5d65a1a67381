"""Usage: wayland.py <ornavel> <table> <model.ppm> <kills>

The window under a Wayland compositor: weston with its x11 backend inside a
private X server (harness.xserver), the program with SDL_VIDEODRIVER=wayland and no DISPLAY. The
chart shows as the program holds it in memory; at the prompt the process
sleeps (no context switch in 5 s) and draws without OpenGL (one thread, no
OpenGL driver loaded; its peak resident memory is printed); keys typed in the window reach the prompt and ENTER ends it
(exit code 0); the window's close button ends it (exit code 0); and the
compositor killed at a random moment, `kills` times, ends the program as a
lost X server does: the fatal report for the lost display and exit code 255
(or, killed before the window was up, the report that no display opened).
Each weston and X server stays private to its run until the program has exited.
"""
import os
import random
import re
import shutil
import signal
import sys
import tempfile
import time

from harness import xwin
from harness.ppm import load as load_ppm
from harness.run import Program
from harness.xserver import XServer

program, table, model_path, kills = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
MW, MH, MODEL = load_ppm(model_path)
LOST_LINE = b"ornavel: lost the connection to the display\n"
REPORT_OPEN = b"\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n"
OPEN_LINE = b"ornavel: cannot open a display: "
failures = []


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    failures.append(text)


class Compositor:
    """A private X server and a weston inside it, gone again by stop()."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="ornavel-wl-")
        self.last = None
        os.chmod(self.runtime, 0o700)
        self.x = XServer(screen="1280x1024x24")
        self.display = self.x.display
        env = self.x.env()
        env["XDG_RUNTIME_DIR"] = self.runtime
        self.weston = Program(["weston", "--backend=x11-backend.so", "--socket=wayland-ornavel",
                               "--use-pixman", "--width=1200", "--height=900", "--idle-time=0"],
                              work=self.runtime, env=env, stdin="null")
        socket = os.path.join(self.runtime, "wayland-ornavel")
        end = time.time() + 20
        while not os.path.exists(socket) and time.time() < end and self.weston.poll() is None:
            time.sleep(0.05)
        time.sleep(0.5)  # its shell and panel up
        self.ok = os.path.exists(socket) and self.weston.poll() is None
        if self.ok:
            self.pointer_to_panel()

    def pointer_to_panel(self):
        """The pointer onto the panel's right end, where no window can be, so
        that it is never drawn over the picture; in small steps, since weston
        follows moves, not jumps."""
        for i in range(1, 31):
            self.xdotool("mousemove", 640 + (1190 - 640) * i // 30, 512 + (6 - 512) * i // 30)
            time.sleep(0.01)

    def client_env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "SDL_RENDER_DRIVER")}
        env.update(WAYLAND_DISPLAY="wayland-ornavel", SDL_VIDEODRIVER="wayland", XDG_RUNTIME_DIR=self.runtime)
        return env

    def screenshot(self):
        shot = xwin.screenshot("root", display=self.display)
        self.last = shot
        if shot is None:
            raise RuntimeError("no screenshot of the root window")
        return shot

    def xdotool(self, *args):
        xwin.xdotool(*args, display=self.display, check=True)

    def kill_weston(self):
        self.weston.end()

    def stop(self):
        if self.weston.poll() is None:
            self.weston.send(signal.SIGTERM)
            self.weston.wait(5)
        self.weston.end()
        self.x.release()
        shutil.rmtree(self.runtime, ignore_errors=True)


def find_picture(shot, factor=3):
    """Where the model, each pixel a factor x factor block, lies in the screenshot, or None."""
    sw, sh, pixels = shot
    first = next(i for i in range(MW * MH) if MODEL[3 * i:3 * i + 3] != b"\0\0\0")
    fx, fy = first % MW, first // MW
    colour = MODEL[3 * first:3 * first + 3]
    samples = [(x, y) for y in range(0, MH, 3) for x in range(0, MW, 2)]
    start = 0
    while True:
        at = pixels.find(colour, start)
        if at < 0: return None
        start = at + 1
        if at % 3: continue
        ox, oy = (at // 3) % sw - fx * factor, (at // 3) // sw - fy * factor
        if ox < 0 or oy < 0 or ox + MW * factor > sw or oy + MH * factor > sh: continue
        if all(pixels[3 * ((oy + y * factor + 1) * sw + ox + x * factor + 1):][:3] == MODEL[3 * (y * MW + x):][:3]
               for x, y in samples):
            return ox, oy


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))


def opengl_drivers(pid):
    """The OpenGL drivers the process has loaded (Mesa's EGL and DRI drivers, LLVM)."""
    with open(f"/proc/{pid}/maps") as maps:
        names = {os.path.basename(line.split()[-1]) for line in maps if "/" in line}
    return sorted(n for n in names if n.startswith(("libEGL_mesa", "libLLVM", "libgallium")) or "_dri.so" in n)


def start(comp, terminal):
    """The program on the compositor, standard input a terminal (its keys come from the window) or a silent pipe."""
    return Program([program, table], work=comp.runtime, env=comp.client_env(),
                   stdin="terminal" if terminal else "pipe")


def wait_shown(comp, p, within=20):
    end = time.time() + within
    while time.time() < end and p.poll() is None:
        place = find_picture(comp.screenshot())
        if place:
            return place
        time.sleep(0.2)
    return None


def finish(p, what, timeout=10):
    """(exit code or None, standard output, standard error), the run ended."""
    code = p.wait(timeout)
    if code is None:
        fail(f"{what}: still running {timeout} s on")
    p.end()
    return code, p.out(), p._text(p.err_path)


# --- The chart, the sleep, the memory, the keys --------------------------------------
comp = Compositor()
if not comp.ok:
    print("wayland: weston did not start; skipped", file=sys.stderr)
    comp.stop()
    sys.exit(77)
try:
    p = start(comp, terminal=True)
    place = wait_shown(comp, p)
    if place is None:
        if comp.last is not None:
            w, h, pixels = comp.last
            with open(os.path.join(os.path.dirname(model_path), "never.ppm"), "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (w, h) + pixels)
        fail(f"the chart never showed (exit code {p.poll()}); the screen: never.ppm")
    else:
        print(f"chart shown at {place}, every sampled pixel as in memory")
        time.sleep(1.0)
        before = p.context_switches()
        time.sleep(5.0)
        woke = p.context_switches() - before
        peak = peak_kib(p.pid)
        threads = len(os.listdir(f"/proc/{p.pid}/task"))
        print(f"at the prompt: {woke} context switches in 5 s, peak RSS {peak / 1024:.1f} MiB, {threads} threads")
        if woke != 0: fail(f"{woke} wake-ups in 5 s at the prompt")
        # No OpenGL renderer: none of its worker threads, and no OpenGL
        # driver loaded for the EGL surface SDL makes for every Wayland window.
        if threads != 1: fail(f"{threads} threads: a renderer of SDL's own draws the window")
        drivers = opengl_drivers(p.pid)
        if drivers: fail("an OpenGL driver is loaded: " + ", ".join(drivers))
        # Keys typed in the window, which has the focus since it appeared.
        comp.xdotool("type", "--delay", "40", "hello")
        time.sleep(0.5)
        shot = comp.screenshot()
        if find_picture(shot) is not None: fail("typed text did not reach the prompt (the picture is unchanged)")
        comp.xdotool("key", "Return")
    rc, out, err = finish(p, "ENTER typed in the window")
    if rc is not None and (rc != 0 or err):
        fail(f"ENTER in the window: exit code {rc}, stderr {err[-300:]!r}")
    elif rc == 0:
        print("keys typed in the window reached the prompt; ENTER ended it (exit code 0)")

    # --- The close button -----------------------------------------------------------
    p = start(comp, terminal=True)
    place = wait_shown(comp, p)
    if place is None:
        fail("close: the chart never showed")
    else:
        # The decoration's close button, the top right corner above the
        # picture, reached in small steps from the corner of the screen (the
        # compositor follows the pointer's moves, not its jumps).
        # A busy compositor may take the click before the pointer's arrival:
        # pressed again, from the corner again, until the program ends.
        tx, ty = place[0] + 960 - 12, place[1] - 12
        for attempt in range(3):
            comp.xdotool("mousemove", "0", "0")
            for i in range(1, 41):
                comp.xdotool("mousemove", str(tx * i // 40), str(ty * i // 40))
                time.sleep(0.02)
            time.sleep(0.3)
            comp.xdotool("click", "1")
            if p.wait(3) is not None:
                break
    rc, out, err = finish(p, "the close button")
    if place is not None and rc is not None:
        if rc != 0 or out or err: fail(f"close: exit code {rc}, stdout {out!r}, stderr {err[-300:]!r}")
        else: print("the close button ended it (exit code 0)")
finally:
    comp.stop()

# --- The compositor killed at a random moment -----------------------------------------
ends = {"lost": 0, "not opened": 0}
for number in range(kills):
    comp = Compositor()
    if not comp.ok:
        fail(f"kill {number}: weston did not start")
        comp.stop()
        continue
    try:
        p = start(comp, terminal=False)
        time.sleep(random.uniform(0, 1.5))
        comp.kill_weston()
        rc, out, err = finish(p, f"kill {number}", timeout=5)
    finally:
        comp.stop()  # only once the program has exited
    # Lost at the prompt, or while the table was read (its own line).
    if rc == 255 and re.fullmatch(rb"\r\nDisplay connection lost in line \d+ of module ORNAVEL  at address "
                                  rb"[0-9A-F]{4}:[0-9A-F]{4}\r\n", out) and err == LOST_LINE:
        ends["lost"] += 1
    elif rc == 255 and out == REPORT_OPEN and err.startswith(OPEN_LINE) and err.count(b"\n") == 1:
        ends["not opened"] += 1
    elif rc is not None:
        fail(f"kill {number}: exit code {rc}, stdout {out[-200:]!r}, stderr {err[-400:]!r}")
print(f"compositor killed: {kills} runs, {ends['lost']} lost, {ends['not opened']} not opened")
sys.exit(1 if failures else 0)

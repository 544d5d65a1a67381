"""Usage: wayland.py <ornavel> <table> <model.ppm> <kills>

The window under a Wayland compositor: weston with its x11 backend inside a
private Xvfb, the program with SDL_VIDEODRIVER=wayland and no DISPLAY. The
chart shows as the program holds it in memory; at the prompt the process
sleeps (no context switch in 5 s) and draws without an OpenGL renderer (one
thread; its peak resident memory is printed); keys typed in the window reach the prompt and ENTER ends it
(exit code 0); the window's close button ends it (exit code 0); and the
compositor killed at a random moment, `kills` times, ends the program as a
lost X server does: the fatal report for the lost display and exit code 255
(or, killed before the window was up, the report that no display opened).
Each weston and Xvfb stays private to its run until the program has exited.
"""
import os, pty, random, re, shutil, subprocess, sys, tempfile, time

from harness.ppm import load as load_ppm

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
    """A private Xvfb and a weston inside it, gone again by stop()."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="ornavel-wl-")
        os.chmod(self.runtime, 0o700)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk: break
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env.update(DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime)
        self.log = open(os.path.join(self.runtime, "weston.log"), "w")
        self.weston = subprocess.Popen(["weston", "--backend=x11-backend.so", "--socket=wayland-ornavel",
                                        "--use-pixman", "--width=1200", "--height=900", "--idle-time=0"],
                                       env=env, stdout=self.log, stderr=subprocess.STDOUT)
        socket = os.path.join(self.runtime, "wayland-ornavel")
        end = time.time() + 20
        while not os.path.exists(socket) and time.time() < end and self.weston.poll() is None:
            time.sleep(0.05)
        time.sleep(0.5)  # its shell and panel up
        self.ok = os.path.exists(socket) and self.weston.poll() is None
        if self.ok: self.pointer_to_panel()

    def pointer_to_panel(self):
        """The pointer onto the panel's right end, where no window can be, so
        that it is never drawn over the picture; in small steps, since weston
        follows moves, not jumps."""
        for i in range(1, 31):
            self.xdotool("mousemove", str(640 + (1190 - 640) * i // 30), str(512 + (6 - 512) * i // 30))
            time.sleep(0.01)

    def client_env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "SDL_RENDER_DRIVER")}
        env.update(WAYLAND_DISPLAY="wayland-ornavel", SDL_VIDEODRIVER="wayland", XDG_RUNTIME_DIR=self.runtime)
        return env

    def screenshot(self):
        png = os.path.join(self.runtime, "shot.png")
        ppm = os.path.join(self.runtime, "shot.ppm")
        env = dict(os.environ, DISPLAY=self.display)
        subprocess.run(["import", "-window", "root", png], env=env, check=True)
        subprocess.run(["convert", png, "-depth", "8", "ppm:" + ppm], check=True)
        return load_ppm(ppm)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display), check=True,
                       stdout=subprocess.DEVNULL)

    def kill_weston(self):
        self.weston.kill()
        self.weston.wait()

    def stop(self):
        for p in (self.weston, self.xvfb):
            if p.poll() is None:
                p.terminate()
                try: p.wait(timeout=5)
                except subprocess.TimeoutExpired: p.kill(); p.wait()
        self.log.close()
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


def switches(pid):
    status = open(f"/proc/{pid}/status").read()
    return sum(int(v) for v in re.findall(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)", status))


def peak_kib(pid):
    return int(re.search(r"VmHWM:\s+(\d+)", open(f"/proc/{pid}/status").read()).group(1))


def start(comp, terminal):
    """The program on the compositor, standard input a terminal (its keys come from the window) or a silent pipe."""
    if terminal:
        master, slave = pty.openpty()
    else:
        slave, master = os.pipe()
    proc = subprocess.Popen([program, table], stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=comp.client_env(), start_new_session=terminal)
    os.close(slave)
    return proc, master


def wait_shown(comp, proc, within=20):
    end = time.time() + within
    while time.time() < end and proc.poll() is None:
        place = find_picture(comp.screenshot())
        if place: return place
        time.sleep(0.2)
    return None


def finish(proc, master, what, timeout=10):
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        fail(f"{what}: still running {timeout} s on")
        return None, out, err
    finally:
        os.close(master)
    return proc.returncode, out, err


# --- The chart, the sleep, the memory, the keys --------------------------------------
comp = Compositor()
if not comp.ok:
    print("wayland: weston did not start; skipped", file=sys.stderr)
    comp.stop()
    sys.exit(77)
try:
    proc, master = start(comp, terminal=True)
    place = wait_shown(comp, proc)
    if place is None:
        shutil.copy(os.path.join(comp.runtime, "shot.png"), os.path.join(os.path.dirname(model_path), "never.png"))
        fail(f"the chart never showed (exit code {proc.poll()}); the screen: never.png")
    else:
        print(f"chart shown at {place}, every sampled pixel as in memory")
        time.sleep(1.0)
        before = switches(proc.pid)
        time.sleep(5.0)
        woke = switches(proc.pid) - before
        peak = peak_kib(proc.pid)
        threads = len(os.listdir(f"/proc/{proc.pid}/task"))
        print(f"at the prompt: {woke} context switches in 5 s, peak RSS {peak / 1024:.1f} MiB, {threads} threads")
        if woke != 0: fail(f"{woke} wake-ups in 5 s at the prompt")
        # No OpenGL renderer: none of its worker threads. (SDL 2.26 still
        # makes an EGL surface for every Wayland window, which loads Mesa.)
        if threads != 1: fail(f"{threads} threads: a renderer of SDL's own draws the window")
        # Keys typed in the window, which has the focus since it appeared.
        comp.xdotool("type", "--delay", "40", "hello")
        time.sleep(0.5)
        shot = comp.screenshot()
        if find_picture(shot) is not None: fail("typed text did not reach the prompt (the picture is unchanged)")
        comp.xdotool("key", "Return")
    rc, out, err = finish(proc, master, "ENTER typed in the window")
    if rc is not None and (rc != 0 or err):
        fail(f"ENTER in the window: exit code {rc}, stderr {err[-300:]!r}")
    elif rc == 0:
        print("keys typed in the window reached the prompt; ENTER ended it (exit code 0)")

    # --- The close button -----------------------------------------------------------
    proc, master = start(comp, terminal=True)
    place = wait_shown(comp, proc)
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
            try:
                proc.wait(timeout=3)
                break
            except subprocess.TimeoutExpired:
                pass
    rc, out, err = finish(proc, master, "the close button")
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
        proc, master = start(comp, terminal=False)
        time.sleep(random.uniform(0, 1.5))
        comp.kill_weston()
        rc, out, err = finish(proc, master, f"kill {number}", timeout=5)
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

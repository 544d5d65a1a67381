#!/usr/bin/env bash
# The explorer in the window under Xvfb, keys from the window (standard input a
# terminal of its own): F2 in and out leaves the faithful picture byte for byte
# as it was and the answer line's text, editing place and insert mode intact,
# then ENTER ends with 0; with --explore, a search for uranium-238 selects row
# 98, column 216 (the title says so) and W moves it up; ']' changes the cells'
# colours and the legend; the wheel, +, the arrows and a drag change what is
# shown; a new size and F11
# lay it out again over the whole window; 0 wake-ups at rest;
# Ctrl+S saves the view as shown, named as F12's pictures; Ctrl+C puts the
# panel on the clipboard; Esc goes back. With standard input a pipe the
# explorer's keys still come from the window, and the wheel over the picture
# brings the explorer too.
# Usage: window_explorer.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2
export PYTHONPATH="$root/tests/e2e${PYTHONPATH:+:$PYTHONPATH}"  # ppm.py
for tool in xvfb-run xdotool xclip import convert identify python3; do
  command -v "$tool" >/dev/null || { echo "window_explorer: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"

cat >"$work/explorer.py" <<'PY'
import glob, os, pty, re, subprocess, sys, time

ornavel, work, table = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []
def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    failures.append(text)

DASH = " \u2014 "
env = dict(os.environ, SDL_RENDER_DRIVER="software")
from ppm import load as load_ppm

def screenshot(wid, name):
    png, ppm = os.path.join(work, name + ".png"), os.path.join(work, name + ".ppm")
    subprocess.run(["import", "-window", wid, png], check=True)
    subprocess.run(["convert", png, "-depth", "8", "ppm:" + ppm], check=True)
    return load_ppm(ppm)

def settled(wid, name, ok=None, within=6.0):
    """A screenshot once the window has taken what was sent: the first that
    passes `ok`, or without it the first equal to the one before; the last
    taken when time runs out (the check after it then fails)."""
    end = time.time() + within
    shot = screenshot(wid, name)
    while time.time() < end:
        if ok is not None and ok(shot[2]): return shot
        time.sleep(0.15)
        again = screenshot(wid, name)
        if ok is None and again[2] == shot[2]: return again
        shot = again
    return shot

def title(wid):
    return subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True).stdout.rstrip("\n")

def wait_title(wid, want, what, within=5.0):
    end = time.time() + within
    while time.time() < end:
        if title(wid) == want: return True
        time.sleep(0.05)
    fail(f"{what}: title {title(wid)!r}, expected {want!r}")
    return False

def keys(wid, *names):
    subprocess.run(["xdotool", "key", "--delay", "30"] + list(names), check=True)
    time.sleep(0.3)

def typed(wid, text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)
    time.sleep(0.3)

def differing(a, b, w, box):
    """Pixels that differ between two screenshots inside box (x0, y0, x1, y1) of shares of the size."""
    x0, y0, x1, y1 = (int(box[0] * w), int(box[1] * (len(a) // 3 // w)), int(box[2] * w), int(box[3] * (len(a) // 3 // w)))
    n = 0
    for y in range(y0, y1):
        row = 3 * y * w
        n += sum(1 for x in range(x0, x1) if a[row + 3 * x:row + 3 * x + 3] != b[row + 3 * x:row + 3 * x + 3])
    return n

class Program:
    """The program with a terminal of its own as standard input (keys come from
    the window), or with `pipe` a pipe that ENTER is written to at the end."""
    def __init__(self, args, pipe=False):
        self.pipe = pipe
        if pipe:
            slave, self.master = os.pipe()
        else:
            self.master, slave = pty.openpty()
        self.err = open(os.path.join(work, "err.txt"), "w+")
        self.out = open(os.path.join(work, "out.txt"), "w+b")
        self.proc = subprocess.Popen([ornavel] + args, stdin=slave, stdout=self.out, stderr=self.err,
                                     cwd=os.path.join(work, "run"), env=env, start_new_session=True)
        os.close(slave)
        self.wid = None
        end = time.time() + 30
        while time.time() < end and self.wid is None and self.proc.poll() is None:
            found = subprocess.run(["xdotool", "search", "--name", "^Ornavel"], capture_output=True, text=True).stdout.split()
            if found: self.wid = found[0]
            else: time.sleep(0.1)
        if self.wid is None:
            fail(f"{args}: no window (exit code {self.proc.poll()}); stderr: {open(self.err.name).read()!r}")
            self.proc.kill()
            return
        time.sleep(1.0)
        subprocess.run(["xdotool", "windowfocus", "--sync", self.wid])
    def wait(self, what):
        if self.pipe: os.write(self.master, b"\n")
        try:
            rc = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill(); rc = "still running"
        os.close(self.master)
        if rc != 0: fail(f"{what}: exit code {rc}; stderr: {open(self.err.name).read()!r}")
    def switches(self):
        status = open(f"/proc/{self.proc.pid}/status").read()
        return sum(int(v) for v in re.findall(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)", status))
    def peak_kib(self):
        return int(re.search(r"VmHWM:\s+(\d+)", open(f"/proc/{self.proc.pid}/status").read()).group(1))
    def running(self, what):
        if self.proc.poll() is not None: fail(f"{what}: the program ended with {self.proc.returncode}")

def answer_line_steps(wid):
    typed(wid, "42")
    keys(wid, "Left", "Insert")  # the place before the 2, overwriting

# --- The reference: the same answer typed without the explorer -----------------
p = Program([table])
if p.wid:
    answer_line_steps(p.wid)
    typed(p.wid, "7")
    _, _, reference = settled(p.wid, "reference")
    keys(p.wid, "Return")
    p.wait("reference run")

# --- F2 in and out: the faithful screen and its answer line as they were ------
p = Program([table])
if p.wid:
    answer_line_steps(p.wid)
    w, h, before = settled(p.wid, "before")
    keys(p.wid, "F2")
    _, _, inside = settled(p.wid, "inside", lambda px: differing(before, px, w, (0, 0, 1, 1)) >= w * h // 4)
    if differing(before, inside, w, (0, 0, 1, 1)) < w * h // 4: fail("F2 did not show the explorer")
    # Keys of the explorer, ENTER among them: none reaches the answer line.
    typed(p.wid, "wd+x0")
    keys(p.wid, "Return", "BackSpace", "Left", "Delete")
    p.running("ENTER in the explorer")
    keys(p.wid, "F2")
    _, _, after = settled(p.wid, "after", lambda px: px == before)
    if after != before: fail(f"after F2 in and out {differing(before, after, w, (0, 0, 1, 1))} pixels differ")
    keys(p.wid, "F2")
    keys(p.wid, "Escape")  # Esc leaves too
    _, _, again = settled(p.wid, "again", lambda px: px == before)
    if again != before: fail("after Esc the picture differs")
    typed(p.wid, "7")
    _, _, typed_after = settled(p.wid, "typed", lambda px: px == reference)
    if typed_after != reference: fail("the answer line did not go on as it was (text, place or insert mode)")
    keys(p.wid, "Return")
    p.wait("ENTER after the explorer")

# --- --explore: search, colour views, zoom and pan, rest, Ctrl+S ---------------
p = Program(["--explore", table])
if p.wid:
    w, h, start = settled(p.wid, "start")
    wait_title(p.wid, "Ornavel", "the explorer with no selection")
    keys(p.wid, "slash")
    typed(p.wid, "uranium-238")
    keys(p.wid, "Return")
    wait_title(p.wid, "Ornavel" + DASH + "238U: 4.463e9 y, grey 40" + DASH + "row 98, column 216",
               "search for uranium-238")
    # W moves the selection to the record above (Z + 1): the title follows.
    typed(p.wid, "w")
    end = time.time() + 5
    while time.time() < end and "238U" in title(p.wid): time.sleep(0.05)
    if not re.fullmatch("Ornavel" + DASH + r"\d+Np: .* row 97, column 216", title(p.wid)):
        fail(f"W: title {title(p.wid)!r}")
    keys(p.wid, "0")
    _, _, grey = settled(p.wid, "grey")
    typed(p.wid, "]")
    _, _, half_life = settled(p.wid, "half-life",
                              lambda px: differing(grey, px, w, (0.7, 0.65, 1, 1)) >= 200 and
                              differing(grey, px, w, (0.1, 0.1, 0.6, 0.9)) >= 1000)
    cells = differing(grey, half_life, w, (0.1, 0.1, 0.6, 0.9))
    legend = differing(grey, half_life, w, (0.7, 0.65, 1, 1))
    print(f"']': {cells} pixels of the chart and {legend} of the legend changed")
    if cells < 1000: fail(f"']' changed {cells} pixels of the cells")
    if legend < 200: fail(f"']' changed {legend} pixels of the legend")
    # The wheel over the middle of the chart, then + and an arrow.
    x0, y0 = 0, 0
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", p.wid], capture_output=True, text=True).stdout
    g = dict(line.split("=", 1) for line in out.split())
    subprocess.run(["xdotool", "mousemove", str(int(g["X"]) + w // 3), str(int(g["Y"]) + h // 2)], check=True)
    subprocess.run(["xdotool", "click", "--repeat", "3", "4"], check=True)
    time.sleep(0.3)
    moved = lambda a: (lambda px: differing(a, px, w, (0.1, 0.1, 0.6, 0.9)) >= 1000)
    _, _, wheel = settled(p.wid, "wheel", moved(half_life))
    zoomed = differing(half_life, wheel, w, (0.1, 0.1, 0.6, 0.9))
    keys(p.wid, "plus")
    _, _, plus = settled(p.wid, "plus", moved(wheel))
    keys(p.wid, "Right")
    _, _, panned = settled(p.wid, "panned", moved(plus))
    x, y = int(g["X"]) + w // 3, int(g["Y"]) + h // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1", "mousemove", str(x + 20), str(y + 10),
                    "mousemove", str(x + 60), str(y + 40), "mouseup", "1"], check=True)
    _, _, dragged = settled(p.wid, "dragged", moved(panned))
    for what, a, b in (("the wheel", half_life, wheel), ("+", wheel, plus), ("the right arrow", plus, panned),
                       ("a drag", panned, dragged)):
        n = differing(a, b, w, (0.1, 0.1, 0.6, 0.9))
        if n < 1000: fail(f"{what} changed {n} pixels of the chart")
    # At rest it sleeps.
    time.sleep(0.5)
    before_switches = p.switches(); time.sleep(2.0); woke = p.switches() - before_switches
    print(f"explorer at rest: {woke} context switches in 2 s; peak {p.peak_kib()} KiB")
    if woke > 2: fail(f"{woke} context switches in 2 s in the explorer at rest")
    # Ctrl+S: the view as shown, at the window's size.
    keys(p.wid, "ctrl+s")
    saved = []
    end = time.time() + 5
    while time.time() < end and not saved:
        saved = glob.glob(os.path.join(work, "run", "ornavel-*.png")); time.sleep(0.05)
    if len(saved) != 1 or not re.fullmatch(r"ornavel-\d{8}-\d{6}\.png", os.path.basename(saved[0])):
        fail(f"Ctrl+S saved {saved}")
    else:
        size = subprocess.run(["identify", "-format", "%wx%h", saved[0]], capture_output=True, text=True).stdout
        if size != f"{w}x{h}": fail(f"Ctrl+S saved a picture of {size}, the window is {w}x{h}")
        wait_title(p.wid, "Ornavel" + DASH + "saved " + os.path.basename(saved[0]), "after Ctrl+S", within=1.5)
    # Ctrl+C: the panel's text on the clipboard.
    keys(p.wid, "ctrl+c")
    clip = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True, timeout=10)
    if not clip.stdout.startswith("239Np: record 3154, row 97, column 216\n"):
        fail(f"Ctrl+C put {clip.stdout[:80]!r} on the clipboard ({clip.stderr.strip()!r})")
    # A new size and full screen: laid out again over the whole window.
    SLATE = bytes((40, 46, 62))  # the view's background
    for what, action in (("resized", ["windowsize", p.wid, "1100", "700"]), ("F11", ["key", "F11"])):
        subprocess.run(["xdotool"] + action, check=True)
        time.sleep(0.8)
        rw, rh, shot = settled(p.wid, what)
        corner = shot[3 * ((rh - 3) * rw + rw - 3):3 * ((rh - 3) * rw + rw - 3) + 3]
        print(f"{what}: {rw}x{rh}")
        if (rw, rh) == (w, h): fail(f"{what}: the window stayed {w}x{h}")
        if corner != SLATE: fail(f"{what}: the corner is {tuple(corner)}, not the view's background")
    keys(p.wid, "F11")
    keys(p.wid, "Escape")
    fw, fh, faithful = settled(p.wid, "faithful")
    slate = sum(1 for i in range(0, len(faithful), 3 * 97) if faithful[i:i + 3] == SLATE)
    if slate: fail(f"Esc did not bring the chart back ({slate} samples of the view's background)")
    keys(p.wid, "Return")
    p.wait("ENTER after --explore")

# --- Standard input a pipe: the explorer's keys still come from the window ----
p = Program([table], pipe=True)
if p.wid:
    w, h, before = settled(p.wid, "pipe-before")
    keys(p.wid, "F2")
    keys(p.wid, "ctrl+f")
    typed(p.wid, "U-238")
    keys(p.wid, "Return")
    wait_title(p.wid, "Ornavel" + DASH + "238U: 4.463e9 y, grey 40" + DASH + "row 98, column 216",
               "search with standard input a pipe")
    p.running("ENTER in the explorer with standard input a pipe")
    keys(p.wid, "F2")
    _, _, after = settled(p.wid, "pipe-after", lambda px: px == before)
    if after != before: fail("with standard input a pipe the picture differs after F2 in and out")
    # The wheel over the picture brings the explorer too; Esc the picture again.
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", p.wid], capture_output=True, text=True).stdout
    g = dict(line.split("=", 1) for line in out.split())
    subprocess.run(["xdotool", "mousemove", str(int(g["X"]) + w // 2), str(int(g["Y"]) + h // 2)], check=True)
    time.sleep(0.2)
    subprocess.run(["xdotool", "click", "4"], check=True)
    time.sleep(0.5)
    _, _, wheeled = settled(p.wid, "pipe-wheel", lambda px: differing(before, px, w, (0, 0, 1, 1)) >= w * h // 4)
    if differing(before, wheeled, w, (0, 0, 1, 1)) < w * h // 4: fail("the wheel over the picture did not show the explorer")
    keys(p.wid, "Escape")
    _, _, back = settled(p.wid, "pipe-back", lambda px: px == before)
    if back != before: fail("after the wheel's explorer and Esc the picture differs")
    p.wait("ENTER on the pipe")

print("failures:", len(failures))
sys.exit(1 if failures else 0)
PY
timeout 170 xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$work/explorer.py" "$ornavel" "$work" "$root/data/elements.csv"
rc=$?
[ "$rc" -eq 0 ] && echo "window_explorer: all checks passed"
exit $((rc != 0))

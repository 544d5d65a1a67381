#!/usr/bin/env bash
# The window's exploring aids under Xvfb: the title names the record under
# the pointer (xdotool mousemove), only the position over empty black, the
# plain title outside; the picture stays as it was; the process sleeps while
# the pointer rests; F12 saves the picture (never over a file: a taken name
# gets the next number) and says so in
# the title for two seconds; --aspect shows 4:3, crisp; a named table's name
# is in the title.
# Usage: window_explore.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2 dump=$3
export PYTHONPATH="$root/tests/e2e${PYTHONPATH:+:$PYTHONPATH}"  # ppm.py
for tool in xvfb-run xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "window_explore: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"
cp "$root/tests/fixtures/small_chart.csv" "$work/light table.csv"
(cd "$work" && "$dump" "$root/data/elements.csv" >shipped.ppm && "$dump" "light table.csv" >light.ppm) ||
  { echo "FAIL: screen_dump failed" >&2; exit 1; }

cat >"$work/explore.py" <<'PY'
import os, re, subprocess, sys, time, glob

ornavel, work, shipped = sys.argv[1], sys.argv[2], sys.argv[3]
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

def title(wid):
    return subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True).stdout.rstrip("\n")

def wait_title(wid, want, what, within=5.0):
    end = time.time() + within
    while time.time() < end:
        if title(wid) == want: return True
        time.sleep(0.05)
    fail(f"{what}: title {title(wid)!r}, expected {want!r}")
    return False

def geometry(wid):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True, text=True).stdout
    g = dict(line.split("=", 1) for line in out.split())
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

def move(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)

class Program:
    def __init__(self, args, name):
        self.err = open(os.path.join(work, "err.txt"), "w+")
        self.proc = subprocess.Popen([ornavel] + args, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                     stderr=self.err, cwd=os.path.join(work, "run"), env=env)
        self.wid = None
        end = time.time() + 30
        while time.time() < end and self.wid is None and self.proc.poll() is None:
            found = subprocess.run(["xdotool", "search", "--name", name], capture_output=True, text=True).stdout.split()
            if found: self.wid = found[0]
            else: time.sleep(0.1)
        if self.wid is None:
            windows = subprocess.run(["xdotool", "search", "--pid", str(self.proc.pid)], capture_output=True,
                                     text=True).stdout.split()
            fail(f"{args}: no window named {name!r} (exit code {self.proc.poll()}, windows {windows}: "
                 f"{[title(w) for w in windows]}); stderr: {open(self.err.name).read()!r}")
            self.proc.kill()
    def end(self):
        self.proc.stdin.write(b"\n"); self.proc.stdin.close()
        try:
            rc = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill(); rc = "still running"
        if rc != 0: fail(f"exit code {rc}; stderr: {open(self.err.name).read()}")
    def switches(self):
        status = open(f"/proc/{self.proc.pid}/status").read()
        return sum(int(v) for v in re.findall(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)", status))

mw, mh, model = load_ppm(shipped)

# --- The record under the pointer ----------------------------------------------
move(640, 512)  # the middle of the screen: the window opens under a pointer at rest
p = Program([sys.argv[4]], "^Ornavel$")
if p.wid:
    time.sleep(1.0)
    x0, y0, w, h = geometry(p.wid)
    if (w, h) != (960, 600): fail(f"window {w}x{h}, expected 960x600")
    if title(p.wid) != "Ornavel": fail(f"a pointer at rest changed the title: {title(p.wid)!r}")
    # 238U at row 98, column 216: the middle of its 3x3 block.
    move(x0 + 216 * 3 + 1, y0 + 98 * 3 + 1)
    wait_title(p.wid, "Ornavel" + DASH + "238U: 4.463e9 y, grey 40" + DASH + "row 98, column 216", "over 238U")
    # An empty black pixel: the position only.
    i = 3 * (195 * 320 + 5)
    if model[i:i+3] != b"\0\0\0": fail("the model has no black at row 195, column 5")
    move(x0 + 5 * 3 + 2, y0 + 195 * 3)
    wait_title(p.wid, "Ornavel" + DASH + "row 195, column 5", "over black")
    # Out of the window: the plain title.
    move(5, 5)
    wait_title(p.wid, "Ornavel", "outside the window")
    # The picture has not changed.
    sw, sh, shot = screenshot(p.wid, "pointer")
    small = subprocess.run(["convert", os.path.join(work, "pointer.png"), "-sample", "320x200!", "-depth", "8",
                            "ppm:-"], capture_output=True).stdout
    if small.split(b"\n", 3)[3] != model: fail("the picture changed while the pointer moved")
    # At rest the process sleeps.
    time.sleep(0.5)
    before = p.switches(); time.sleep(2.0); woke = p.switches() - before
    if woke > 2: fail(f"{woke} context switches in 2 s with the pointer at rest")
    print(f"at rest: {woke} context switches in 2 s")

    # --- F12 ---------------------------------------------------------------------
    subprocess.run(["xdotool", "windowfocus", "--sync", p.wid])
    subprocess.run(["xdotool", "key", "F12"], check=True)
    saved = []
    end = time.time() + 5
    while time.time() < end and not saved:
        saved = glob.glob(os.path.join(work, "run", "ornavel-*.png")); time.sleep(0.05)
    if len(saved) != 1:
        fail(f"F12 saved {saved}")
    else:
        name = os.path.basename(saved[0])
        if not re.fullmatch(r"ornavel-\d{8}-\d{6}\.png", name): fail(f"saved as {name}")
        wait_title(p.wid, "Ornavel" + DASH + "saved " + name, "after F12", within=1.5)
        subprocess.run(["convert", saved[0], "-depth", "8", "ppm:" + os.path.join(work, "saved.ppm")], check=True)
        fw, fh, pic = load_ppm(os.path.join(work, "saved.ppm"))
        if (fw, fh) != (320, 200) or pic != model: fail("the saved picture is not the chart at the prompt")
        t0 = time.time()
        wait_title(p.wid, "Ornavel", "two seconds after F12", within=4.0)
        if time.time() - t0 < 1.0: fail("the notice went away too soon")
        # Never over a file: every name of the next seconds is taken, and the
        # picture gets the next free number instead.
        taken = []
        for ahead in range(0, 6):
            n = time.strftime("ornavel-%Y%m%d-%H%M%S.png", time.localtime(time.time() + ahead))
            path = os.path.join(work, "run", n)
            if not os.path.exists(path):
                open(path, "w").write("keep"); taken.append(path)
        subprocess.run(["xdotool", "key", "F12"], check=True)
        end = time.time() + 3
        while time.time() < end and "saved" not in title(p.wid): time.sleep(0.05)
        numbered = re.fullmatch("Ornavel" + DASH + r"saved (ornavel-\d{8}-\d{6}-2\.png)", title(p.wid))
        if not numbered:
            fail(f"F12 over a file: title {title(p.wid)!r}")
        elif open(os.path.join(work, "run", numbered.group(1)), "rb").read(8) != b"\x89PNG\r\n\x1a\n":
            fail(f"F12 over a file: {numbered.group(1)} is not a PNG")
        for path in taken:
            if open(path).read() != "keep": fail(f"{path} was written over")
        time.sleep(0.3)
        err = open(p.err.name).read()
        if err:
            fail(f"F12 over a file: standard error {err!r}")
    p.end()

# --- --aspect: 4:3, crisp ---------------------------------------------------------
p = Program(["--aspect", sys.argv[4]], "^Ornavel$")
if p.wid:
    time.sleep(1.0)
    x0, y0, w, h = geometry(p.wid)
    if (w, h) != (960, 720): fail(f"--aspect: window {w}x{h}, expected 960x720")
    sw, sh, shot = screenshot(p.wid, "aspect")
    bad = 0
    for r in range(200):
        y = int((r + 0.5) * 3.6)  # the middle of the row's 3.6 lines
        for c in range(320):
            for dx in range(3):   # whole pixels across: all three the same
                s = 3 * (y * 960 + 3 * c + dx); m = 3 * (r * 320 + c)
                if shot[s:s+3] != model[m:m+3]:
                    if bad == 0: fail(f"--aspect: row {r}, column {c}: {tuple(shot[s:s+3])}, expected {tuple(model[m:m+3])}")
                    bad += 1
    if bad: fail(f"--aspect: {bad} pixels differ")
    # The pointer finds its record on the taller rows too.
    move(x0 + 216 * 3 + 1, y0 + int(98.5 * 3.6))
    wait_title(p.wid, "Ornavel" + DASH + "238U: 4.463e9 y, grey 40" + DASH + "row 98, column 216", "--aspect: over 238U")
    p.end()

# --- A named table ----------------------------------------------------------------
move(5, 5)
p = Program([os.path.join(work, "light table.csv")], "^Ornavel .* light table[.]csv$")
if p.wid and title(p.wid) != "Ornavel" + DASH + "light table.csv": fail(f"named table: title {title(p.wid)!r}")
if p.wid:
    time.sleep(0.5)
    x0, y0, w, h = geometry(p.wid)
    move(x0 + 71 * 3 + 1, y0 + 190 * 3 + 1)
    wait_title(p.wid, "Ornavel" + DASH + "1n: 609.8 s, grey 19" + DASH + "row 190, column 71", "named table: over 1n")
    move(5, 5)
    wait_title(p.wid, "Ornavel" + DASH + "light table.csv", "named table: outside")
    p.end()

print("failures:", len(failures))
sys.exit(1 if failures else 0)
PY
timeout 150 xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$work/explore.py" "$ornavel" "$work" "$work/shipped.ppm" "$root/data/elements.csv"
rc=$?
[ "$rc" -eq 0 ] && echo "window_explore: all checks passed"
exit $((rc != 0))

#!/usr/bin/env bash
# The window's first size follows the screen's resolution: on a 3840 x 2160
# screen whose X resources say Xft.dpi 192 (xrdb) the window is 1920 x 1200
# (6x, the size in millimetres 3x has at 96 dpi) with every picture pixel a
# crisp 6 x 6 block; --scale 2 there gives 640 x 400; GDK_SCALE=2 on a
# 1920 x 1080 screen gives 5x (1600 x 1000), the largest that fits; with
# nothing said on 1280 x 1024 it stays 960 x 600.
# Usage: window_hidpi.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2 dump=$3
export PYTHONPATH="$root/tests/e2e${PYTHONPATH:+:$PYTHONPATH}"  # ppm.py
for tool in xvfb-run xrdb xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "window_hidpi: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/tests/fixtures/small_chart.csv" "$work/elements.csv"
(cd "$work" && "$dump" >"$work/model.ppm") || { echo "FAIL: screen_dump failed" >&2; exit 1; }

cat >"$work/hidpi.py" <<'PY'
import os, subprocess, sys, time
from harness.ppm import load as load_ppm

ornavel, work, dpi, want_w, want_h = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
args, extra_env = sys.argv[6:], {}
while args and "=" in args[0]:
    name, value = args.pop(0).split("=", 1); extra_env[name] = value
env = dict(os.environ, SDL_RENDER_DRIVER="software", **extra_env)
proc = subprocess.Popen([ornavel] + args, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                        cwd=work, env=env)
wid, end = None, time.time() + 20
while wid is None and time.time() < end and proc.poll() is None:
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)], capture_output=True,
                           text=True).stdout.split()
    if found: wid = found[0]
    else: time.sleep(0.05)
problems = []
what = " ".join(([f"Xft.dpi {dpi}"] if dpi != "-" else []) + [f"{k}={v}" for k, v in extra_env.items()] + args)
what = what or "nothing said"
if wid is None:
    problems.append(f"{what}: no window (exit code {proc.poll()})")
else:
    time.sleep(0.5)
    g = dict(l.split("=", 1) for l in subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid],
                                                    capture_output=True, text=True).stdout.split())
    w, h = int(g["WIDTH"]), int(g["HEIGHT"])
    print(f"{what}: window {w} x {h}")
    if (w, h) != (want_w, want_h): problems.append(f"{what}: window {w} x {h}, expected {want_w} x {want_h}")
    else:
        f = w // 320
        png, ppm = os.path.join(work, "shot.png"), os.path.join(work, "shot.ppm")
        subprocess.run(["import", "-window", wid, png], check=True)
        subprocess.run(["convert", png, "-depth", "8", "ppm:" + ppm], check=True)
        sw, sh, shot = load_ppm(ppm)
        mw, mh, model = load_ppm(os.path.join(work, "model.ppm"))
        bad = 0
        for y in range(sh):
            for x in range(0, sw, 7 if f > 3 else 1):  # every block, several of its columns
                s, m = 3 * (y * sw + x), 3 * ((y // f) * 320 + x // f)
                if shot[s:s+3] != model[m:m+3]: bad += 1
        if bad: problems.append(f"{what}: {bad} screen pixels differ from the picture at {f}x")
proc.stdin.write(b"\n"); proc.stdin.close()
try: rc = proc.wait(timeout=10)
except subprocess.TimeoutExpired: proc.kill(); rc = "still running"
if rc != 0: problems.append(f"{what}: exit code {rc}, stderr {proc.stderr.read()[-300:]!r}")
for p in problems: print("FAIL: " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
status=0
# Each case on a screen of its own. -noreset: the resources stay after xrdb,
# the server's only client until then, has gone.
hidpi() {  # <screen> <Xft.dpi or -> <width> <height> [NAME=value...] [arguments...]
  local screen=$1 dpi=$2
  shift 2
  timeout 60 xvfb-run -a -s "-noreset -screen 0 ${screen}x24" bash -c '
    dpi=$1; shift
    if [ "$dpi" != - ]; then printf "Xft.dpi:\t%s\n" "$dpi" | xrdb -nocpp -merge || exit 1; fi
    exec python3 "$@"' _ "$dpi" "$work/hidpi.py" "$ornavel" "$work" "$dpi" "$@" || status=1
}
hidpi 3840x2160 192 1920 1200
hidpi 3840x2160 192 640 400 --scale 2
hidpi 1920x1080 - 1600 1000 GDK_SCALE=2
hidpi 1280x1024 - 960 600
[ "$status" -eq 0 ] && echo "window_hidpi: all checks passed"
exit $status

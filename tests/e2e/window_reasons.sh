#!/usr/bin/env bash
# Why the chart is empty, in the window: with no table in the current
# directory, and with a table whose reading stops, the title names the first
# line of standard error (without the program's name, cut with "…" past 110
# characters) from the first look until ENTER, also after the pointer moved
# over the picture; the picture is the one the program holds in memory.
# Usage: window_reasons.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2 dump=$3
export PYTHONPATH="$root/tests/e2e${PYTHONPATH:+:$PYTHONPATH}"  # ppm.py
for tool in xvfb-run xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "window_reasons: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/missing" "$work/broken"
# The shipped table cut short inside its tenth record.
head -c 700 "$root/data/elements.csv" >"$work/broken/elements.csv"
(cd "$work/missing" && "$dump" >"$work/missing.ppm" && cd "$work/broken" && "$dump" >"$work/broken.ppm") ||
  { echo "FAIL: screen_dump failed" >&2; exit 1; }

cat >"$work/reasons.py" <<'PY'
import os, subprocess, sys, time
from harness.ppm import load as load_ppm

ornavel, work = sys.argv[1], sys.argv[2]
failures = []
def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    failures.append(text)

def title(wid):
    return subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True).stdout.rstrip("\n")

def shortened(text, length=110):
    return text if len(text) <= length else text[:length - 1] + "\u2026"

for case in ("missing", "broken"):
    cwd = os.path.join(work, case)
    err = open(os.path.join(work, case + ".err"), "w+")
    proc = subprocess.Popen([ornavel], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=err, cwd=cwd,
                            env=dict(os.environ, SDL_RENDER_DRIVER="software"))
    wid, end = None, time.time() + 20
    while wid is None and time.time() < end and proc.poll() is None:
        found = subprocess.run(["xdotool", "search", "--pid", str(proc.pid)], capture_output=True, text=True).stdout.split()
        if found: wid = found[0]
        else: time.sleep(0.05)
    if wid is None:
        fail(f"{case}: no window (exit code {proc.poll()})"); proc.kill(); continue
    first = open(err.name).read().split("\n")[0]
    # The title is set as the reading stops, before the prompt waits.
    end = time.time() + 5
    while time.time() < end and (not first or not title(wid).startswith("Ornavel \u2014 ")):
        time.sleep(0.05); first = open(err.name).read().split("\n")[0]
    prefix = "ornavel: "
    want = shortened("Ornavel \u2014 " + (first[len(prefix):] if first.startswith(prefix) else first))
    if title(wid) != want: fail(f"{case}: title {title(wid)!r}, expected {want!r}")
    print(f"{case}: {title(wid)}")
    # The pointer over the picture does not take the reason away.
    g = dict(l.split("=", 1) for l in subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid],
                                                    capture_output=True, text=True).stdout.split())
    x0, y0 = int(g["X"]), int(g["Y"])
    for dx, dy in ((300, 300), (600, 500), (100, 550)):
        subprocess.run(["xdotool", "mousemove", str(x0 + dx), str(y0 + dy)], check=True); time.sleep(0.1)
    time.sleep(0.3)
    if title(wid) != want: fail(f"{case}: after the pointer moved, title {title(wid)!r}")
    # The picture is the one in memory.
    png = os.path.join(work, case + ".png")
    subprocess.run(["import", "-window", wid, png], check=True)
    small = subprocess.run(["convert", png, "-sample", "320x200!", "-depth", "8", "ppm:-"], capture_output=True).stdout
    if small.split(b"\n", 3)[3] != load_ppm(os.path.join(work, case + ".ppm"))[2]:
        fail(f"{case}: the window's picture is not the one in memory")
    proc.stdin.write(b"\n"); proc.stdin.close()
    try: rc = proc.wait(timeout=10)
    except subprocess.TimeoutExpired: proc.kill(); rc = "still running"
    if rc != 0: fail(f"{case}: exit code {rc}")
    if case == "missing" and not first.startswith("ornavel: no elements.csv in "): fail(f"missing: stderr {first!r}")
    if case == "broken" and not first.startswith("elements.csv:"): fail(f"broken: stderr {first!r}")

sys.exit(1 if failures else 0)
PY
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$work/reasons.py" "$ornavel" "$work"
rc=$?
[ "$rc" -eq 0 ] && echo "window_reasons: all checks passed"
exit $((rc != 0))

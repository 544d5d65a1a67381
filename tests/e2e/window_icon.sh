#!/usr/bin/env bash
# The window's icon: _NET_WM_ICON holds the chart icon at 16, 32 and 48
# pixels, value for value as packaging/icons/ornavel-window-icon.inc has it
# (width, height, then 0xAARRGGBB pixels for each size), set before the
# window is shown, so a window manager has it from the start.
# Usage: window_icon.sh <ornavel> <repo-root>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2
for tool in xvfb-run xdotool xprop python3; do
  command -v "$tool" >/dev/null || { echo "window_icon: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/icon.py" <<'PY'
import os, re, subprocess, sys, time
ornavel, table, inc = sys.argv[1:4]
expected = [int(v, 0) for v in re.findall(r"\b(?:0x[0-9a-fA-F]+|\d+)\b", re.sub(r"//.*", "", open(inc).read()))]
proc = subprocess.Popen([ornavel, table], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
wid, end = None, time.time() + 20
while wid is None and time.time() < end and proc.poll() is None:
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)], capture_output=True,
                           text=True).stdout.split()
    if found: wid = found[0]
    else: time.sleep(0.05)
problems = []
if wid is None:
    problems.append(f"no window (exit code {proc.poll()})")
else:
    out = subprocess.run(["xprop", "-id", wid, "-notype", "32c", "_NET_WM_ICON"], capture_output=True, text=True).stdout
    got = [int(v) for v in re.findall(r"\d+", out.split("=", 1)[1])] if "=" in out else []
    sizes, i = [], 0
    while i + 2 <= len(got):
        sizes.append((got[i], got[i + 1])); i += 2 + got[i] * got[i + 1]
    if sizes != [(16, 16), (32, 32), (48, 48)]: problems.append(f"icon sizes {sizes}")
    if got != expected: problems.append(f"_NET_WM_ICON holds {len(got)} values, not the {len(expected)} of the icon")
    print(f"_NET_WM_ICON: {len(got)} values, sizes {sizes}")
proc.stdin.write(b"\n"); proc.stdin.close()
try: rc = proc.wait(timeout=10)
except subprocess.TimeoutExpired: proc.kill(); rc = "still running"
if rc != 0: problems.append(f"exit code {rc}")
for p in problems: print("FAIL: " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$work/icon.py" "$ornavel" \
  "$root/tests/fixtures/small_chart.csv" "$root/packaging/icons/ornavel-window-icon.inc"
rc=$?
[ "$rc" -eq 0 ] && echo "window_icon: all checks passed"
exit $((rc != 0))

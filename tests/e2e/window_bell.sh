#!/usr/bin/env bash
# The bell at the prompt is the X server's bell for the program's window
# (XkbBellNotify, what desktops play their sound or flash the window for),
# once for each key that rings it, and the program's own tone is not played
# (SDL's disk audio driver, named in the environment, would write it to a
# file). A byte 7 on standard input rings it, as Ctrl-G typed does.
# Usage: window_bell.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2 dump=$3
watch=$(dirname "$dump")/bell_watch
[ -x "$watch" ] || { echo "window_bell: bell_watch not built (no libX11 headers); skipped"; exit 77; }
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "window_bell: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/bell.py" <<'PY'
import os, subprocess, sys, time
ornavel, table, watch, work = sys.argv[1:5]
tone = os.path.join(work, "tone.raw")
env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=tone)
problems = []
watcher = subprocess.Popen([watch, "8"], stdout=subprocess.PIPE, text=True)
if watcher.stdout.readline().strip() != "ready": problems.append("bell_watch did not start")
proc = subprocess.Popen([ornavel, table], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                        env=env)
wid, end = None, time.time() + 20
while wid is None and time.time() < end and proc.poll() is None:
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)], capture_output=True,
                           text=True).stdout.split()
    if found: wid = found[0]
    else: time.sleep(0.05)
if wid is None:
    problems.append(f"no window (exit code {proc.poll()})")
else:
    time.sleep(0.3)
    proc.stdin.write(b"a\x07b\x07"); proc.stdin.flush()
    time.sleep(1.0)
    if os.path.exists(tone): problems.append(f"the program's own tone was played ({os.path.getsize(tone)} bytes)")
proc.stdin.write(b"\n"); proc.stdin.close()
try: rc = proc.wait(timeout=10)
except subprocess.TimeoutExpired: proc.kill(); rc = "still running"
if rc != 0: problems.append(f"exit code {rc}, stderr {proc.stderr.read()[-300:]!r}")
watcher.terminate()
bells = watcher.stdout.read().split("\n")
rung = [b for b in bells if b.startswith("bell ")]
if wid is not None:
    want = f"bell {int(wid):#x}"
    if rung != [want, want]: problems.append(f"the server's bells: {rung}, expected two for the window ({want})")
print(f"bells seen: {rung}")
for p in problems: print("FAIL: " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$work/bell.py" "$ornavel" \
  "$root/tests/fixtures/small_chart.csv" "$watch" "$work"
rc=$?
[ "$rc" -eq 0 ] && echo "window_bell: all checks passed"
exit $((rc != 0))

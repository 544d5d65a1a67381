#!/usr/bin/env bash
# The window's exploring aids under Xvfb: the title names the record under
# the pointer (xdotool mousemove), only the position over empty black, the
# plain title outside; the picture stays as it was; the process sleeps while
# the pointer rests; F12 saves the picture (never over a file) and says so in
# the title for two seconds; --aspect shows 4:3, crisp; a named table's name
# is in the title. The cases live in window_explore.py.
# Usage: window_explore.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" window_explore Xvfb xdotool import convert python3-xlib
ornavel=$1 root=$2 dump=$3
mkdir -p "$work/run"
cp "$root/tests/fixtures/small_chart.csv" "$work/light table.csv"
(cd "$work" && "$dump" "$root/data/elements.csv" >shipped.ppm && "$dump" "light table.csv" >light.ppm) ||
  { echo "FAIL: screen_dump failed" >&2; exit 1; }
timeout 150 "$xrun" 1280x1024x24 "$py" "$e2e_dir/window_explore.py" "$ornavel" "$work" "$work/shipped.ppm" \
  "$root/data/elements.csv"

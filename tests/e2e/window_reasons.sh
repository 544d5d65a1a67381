#!/usr/bin/env bash
# Why the chart is empty, in the window: with no table in the current
# directory, and with a table whose reading stops, the title names the first
# line of standard error (without the program's name, cut with "…" past 110
# characters) from the first look until ENTER, also after the pointer moved
# over the picture; the picture is the one the program holds in memory.
# The cases live in window_reasons.py.
# Usage: window_reasons.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" window_reasons Xvfb xdotool import convert python3-xlib
ornavel=$1 root=$2 dump=$3
mkdir -p "$work/missing" "$work/broken"
# The shipped table cut short inside its tenth record.
head -c 700 "$root/data/elements.csv" >"$work/broken/elements.csv"
(cd "$work/missing" && "$dump" >"$work/missing.ppm" && cd "$work/broken" && "$dump" >"$work/broken.ppm") ||
  { echo "FAIL: screen_dump failed" >&2; exit 1; }
timeout 120 "$xrun" 1280x1024x24 "$py" "$e2e_dir/window_reasons.py" "$ornavel" "$work"

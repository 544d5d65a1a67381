#!/usr/bin/env bash
# The bell at the prompt is the X server's bell for the program's window
# (XkbBellNotify, what desktops play their sound or flash the window for),
# once for each key that rings it, and the program's own tone is not played
# (SDL's disk audio driver, named in the environment, would write it to a
# file). A byte 7 on standard input rings it, as Ctrl-G typed does.
# The case lives in window_bell.py.
# Usage: window_bell.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" window_bell Xvfb python3-xlib
ornavel=$1 root=$2 dump=$3
watch=$(dirname "$dump")/bell_watch
[ -x "$watch" ] || { echo "window_bell: bell_watch not built (no libX11 headers); skipped"; exit 77; }
timeout 60 "$xrun" 1280x1024x24 "$py" "$e2e_dir/window_bell.py" "$ornavel" \
  "$root/tests/fixtures/small_chart.csv" "$watch" "$work"

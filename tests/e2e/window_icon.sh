#!/usr/bin/env bash
# The window's icon: _NET_WM_ICON holds the chart icon at 16, 32 and 48
# pixels, value for value as packaging/icons/ornavel-window-icon.inc has it
# (width, height, then 0xAARRGGBB pixels for each size), set before the
# window is shown, so a window manager has it from the start.
# The case lives in window_icon.py.
# Usage: window_icon.sh <ornavel> <repo-root>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" window_icon Xvfb xdotool xprop python3-xlib
ornavel=$1 root=$2
timeout 60 "$xrun" 1280x1024x24 "$py" "$e2e_dir/window_icon.py" "$ornavel" \
  "$root/tests/fixtures/small_chart.csv" "$root/packaging/icons/ornavel-window-icon.inc"

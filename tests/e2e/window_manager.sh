#!/usr/bin/env bash
# The window among the things a desktop does to it, once with no window
# manager and once under openbox: Alt+Enter into full screen and back (the
# picture whole and centred each time, also after five quick presses), a
# resize (and, with a window manager, never below one whole picture),
# minimising and restoring (the picture drawn again), focus moving away and
# back (keys reach the window only while it has the focus), and the close
# button (exit code 0, nothing on standard error). The cases live in
# window_manager.py.
# Usage: window_manager.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" window_manager Xvfb setsid xdotool import convert python3-xlib
ornavel=$1 root=$2 dump=$3
cp "$root/tests/fixtures/small_chart.csv" "$work/elements.csv"
(cd "$work" && "$dump" >"$work/model.ppm") || { echo "FAIL: screen_dump failed" >&2; exit 1; }
status=0
timeout 150 "$xrun" 1280x1024x24 "$py" "$e2e_dir/window_manager.py" "$ornavel" "$work" none || status=1
if command -v openbox >/dev/null; then
  timeout 150 "$xrun" 1280x1024x24 "$py" "$e2e_dir/window_manager.py" "$ornavel" "$work" openbox || status=1
else
  echo "window_manager: openbox not installed; the cases with a window manager were skipped"
  [ "$status" -eq 0 ] && exit 77
fi
exit $status

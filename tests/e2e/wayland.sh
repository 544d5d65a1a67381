#!/usr/bin/env bash
# The window under a Wayland compositor (weston's x11 backend inside a
# private X server): the chart as in memory, no wake-up at the prompt, no OpenGL
# renderer, keys and ENTER typed in the window, the close button,
# and the compositor killed at random moments ending as a lost X server does.
# ORNAVEL_WAYLAND_KILLS kills (10 unless set). The cases live in wayland.py.
# Usage: wayland.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" wayland weston Xvfb xdotool import convert python3-xlib
ornavel=$1 root=$2 dump=$3
cp "$root/tests/fixtures/small_chart.csv" "$work/elements.csv"
(cd "$work" && "$dump" >"$work/model.ppm") || { echo "FAIL: screen_dump failed" >&2; exit 1; }
timeout 170 "$py" "$e2e_dir/wayland.py" "$ornavel" "$work/elements.csv" "$work/model.ppm" \
  "${ORNAVEL_WAYLAND_KILLS:-10}"
rc=$?
[ "$rc" -eq 0 ] && echo "wayland: all checks passed"
[ "$rc" -eq 77 ] && exit 77
exit $((rc != 0))

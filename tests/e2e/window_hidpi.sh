#!/usr/bin/env bash
# The window's first size follows the screen's resolution: on a 3840 x 2160
# screen whose X resources say Xft.dpi 192 (xrdb) the window is 1920 x 1200
# (6x, the size in millimetres 3x has at 96 dpi) with every picture pixel a
# crisp 6 x 6 block; --scale 2 there gives 640 x 400; GDK_SCALE=2 on a
# 1920 x 1080 screen gives 5x (1600 x 1000), the largest that fits; with
# nothing said on 1280 x 1024 it stays 960 x 600. Each case on a screen of
# its own; the cases live in window_hidpi.py.
# Usage: window_hidpi.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" window_hidpi Xvfb xrdb import convert python3-xlib
ornavel=$1 root=$2 dump=$3
cp "$root/tests/fixtures/small_chart.csv" "$work/elements.csv"
(cd "$work" && "$dump" >"$work/model.ppm") || { echo "FAIL: screen_dump failed" >&2; exit 1; }
timeout 240 "$py" "$e2e_dir/window_hidpi.py" "$ornavel" "$work"

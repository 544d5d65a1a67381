#!/usr/bin/env bash
# The explorer in the window under Xvfb, keys from the window (standard input a
# terminal of its own): F2 in and out leaves the faithful picture byte for byte
# as it was and the answer line's text, editing place and insert mode intact,
# then ENTER ends with 0; with --explore, a search for uranium-238 selects row
# 98, column 216 (the title says so) and W moves it up; ']' changes the cells'
# colours and the legend; the wheel, +, the arrows and a drag change what is
# shown; a new size and F11 lay it out again over the whole window; 0
# wake-ups at rest;
# Ctrl+S saves the view as shown, named as F12's pictures; Ctrl+C puts the
# panel on the clipboard; Esc goes back. With standard input a pipe the
# explorer's keys still come from the window, and the wheel over the picture
# brings the explorer too. The cases live in window_explorer.py.
# Usage: window_explorer.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" window_explorer Xvfb setsid xdotool xclip import convert identify python3-xlib
ornavel=$1 root=$2
mkdir -p "$work/run"
timeout 170 "$xrun" 1280x1024x24 "$py" "$e2e_dir/window_explorer.py" "$ornavel" "$work" "$root/data/elements.csv"

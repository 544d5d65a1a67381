#!/usr/bin/env bash
# Interrupts and termination signals with the program on a terminal: a SIGINT
# (or Ctrl-C typed on the terminal) at the prompt or while the table is read
# becomes a break request with the key pause; SIGTERM ends it at once; the
# terminal's mode is given back. The cases live in break_pty.py.
# Usage: break_pty.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2 dump=$3
for tool in xvfb-run xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "break_pty: $tool not installed; skipped"; exit 77; }
done
timeout 90 xvfb-run -a -s "-screen 0 1280x1024x24" \
  python3 "$(dirname "$0")/break_pty.py" "$ornavel" "$root" "$dump"

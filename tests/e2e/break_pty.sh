#!/usr/bin/env bash
# Interrupts and termination signals with the program on a terminal: a SIGINT
# (or Ctrl-C typed on the terminal) at the prompt or while the table is read
# becomes a break request with the key pause; SIGTERM ends it at once; the
# terminal's mode is given back. The cases live in break_pty.py.
# Usage: break_pty.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" break_pty Xvfb setsid import convert python3-xlib
ornavel=$1 root=$2 dump=$3
timeout 90 "$xrun" 1280x1024x24 "$py" "$e2e_dir/break_pty.py" "$ornavel" "$root" "$dump"

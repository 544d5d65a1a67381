#!/usr/bin/env bash
# Signals, closed outputs and a display that goes away, with the real program
# and standard input and output on pipes (the terminal cases are in
# break_pty.sh):
# - SIGINT while the table is read, or a stream of them over the reading and
#   the plotting, interrupts nothing: the whole table is read and drawn, and
#   the interrupt becomes a break request at the prompt: "*Break*", no key
#   pause (standard input is no console), exit code 0;
# - SIGTERM and SIGHUP at the prompt end the program at once with exit code 0;
#   SIGTERM while the table is read ends it at once, also with exit code 0,
#   and so does a second SIGINT a second or more after the first one while
#   the reading waits; SIGQUIT is ignored;
# - standard output (or standard error) a pipe whose reader has gone, or closed
#   outright: the fatal report or "*Break*" is lost, the program still ends the
#   way it should, with exit code 255 after a fatal report and 0 otherwise;
# - the X server ending while the program waits at the prompt, or in the key
#   pause on a terminal: the program ends within a second with one line on
#   standard error, the fatal report on standard output (exit code 255) or its
#   break's exit code 0 in the key pause, and the terminal's mode given back.
# The cases live in signals.py.
# Usage: signals.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" signals Xvfb setsid python3-xlib
ornavel=$(realpath "$1")
timeout 110 "$xrun" 1024x768x24 "$py" "$e2e_dir/signals.py" "$ornavel" "$work"

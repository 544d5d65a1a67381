#!/usr/bin/env bash
# The display going away at any moment, and the window destroyed by another
# client. Each run has an X server of its own, killed at a random moment from
# 0 to 300 ms after the program started (with SDL's software renderer, the
# default, and with OpenGL): the program ends within a second with exit code
# 255 in one of two ways only, the display failing to open (one line on
# standard error that says why, the fatal report for "Illegal function call")
# or the display lost once it was up ("ornavel: lost the connection to the
# display", the fatal report for "Display connection lost"). Its window
# destroyed by another client ends it within a second as the close button
# does: exit code 0, nothing on standard error (also under openbox, which
# reparents it). Its client killed by another one (XKillClient) is the display
# lost. ORNAVEL_LOSS_RUNS runs of each kind (20 unless set); the cases and
# their settings live in display_loss.py.
# Usage: display_loss.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" display_loss Xvfb import openbox python3-xlib
ornavel=$1 root=$2
timeout "${ORNAVEL_LOSS_TIMEOUT:-170}" "$py" "$e2e_dir/display_loss.py" "$ornavel" \
  "$root/tests/fixtures/small_chart.csv" "${ORNAVEL_LOSS_RUNS:-20}"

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
set -uo pipefail
ornavel=$1 root=$2
for tool in Xvfb xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "display_loss: $tool not installed; skipped"; exit 77; }
done
timeout "${ORNAVEL_LOSS_TIMEOUT:-170}" python3 "$(dirname "$0")/display_loss.py" "$ornavel" \
  "$root/tests/fixtures/small_chart.csv" "${ORNAVEL_LOSS_RUNS:-20}"

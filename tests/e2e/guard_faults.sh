#!/usr/bin/env bash
# The X connection cut at each guarded call in turn ends the program the way
# a lost display does, every time (exit code 255 and the fatal report), and
# so does the X server killed at a random moment while the title changes.
# ORNAVEL_GUARD_RUNS runs at each call (3 unless set), ORNAVEL_GUARD_KILLS
# kills (10 unless set). The cases live in guard_faults.py.
# Usage: guard_faults.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" guard_faults Xvfb xdotool python3-xlib
ornavel=$1 root=$2
timeout "${ORNAVEL_GUARD_TIMEOUT:-170}" "$py" "$e2e_dir/guard_faults.py" "$ornavel" "$root/tests/fixtures/small_chart.csv" \
  "${ORNAVEL_GUARD_RUNS:-3}" "${ORNAVEL_GUARD_KILLS:-10}"

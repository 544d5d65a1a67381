#!/usr/bin/env bash
# The X connection cut at each guarded call in turn ends the program the way
# a lost display does, every time (exit code 255 and the fatal report), and
# so does the X server killed at a random moment while the title changes.
# ORNAVEL_GUARD_RUNS runs at each call (3 unless set), ORNAVEL_GUARD_KILLS
# kills (10 unless set). The cases live in guard_faults.py.
# Usage: guard_faults.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "guard_faults: $tool not installed; skipped"; exit 77; }
done
timeout "${ORNAVEL_GUARD_TIMEOUT:-170}" python3 "$(dirname "$0")/guard_faults.py" "$ornavel" "$root/tests/fixtures/small_chart.csv" \
  "${ORNAVEL_GUARD_RUNS:-3}" "${ORNAVEL_GUARD_KILLS:-10}"

#!/usr/bin/env bash
# Many runs of the real program in a window, ended three ways while the
# machine is busy: ENTER on standard input, the window's close button, and
# SIGTERM at a random moment from start to the prompt. Every run must end with
# exit code 0 and nothing on standard error. ORNAVEL_STRESS_RUNS runs of each
# (20 unless set). The cases live in stress.py.
# Usage: stress.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "stress: $tool not installed; skipped"; exit 77; }
done
timeout "${ORNAVEL_STRESS_TIMEOUT:-170}" xvfb-run -a -s "-screen 0 1280x1024x24" \
  python3 "$(dirname "$0")/stress.py" "$ornavel" "$root/tests/fixtures/small_chart.csv" "${ORNAVEL_STRESS_RUNS:-20}"

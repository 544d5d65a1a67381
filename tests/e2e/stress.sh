#!/usr/bin/env bash
# Many runs of the real program in a window, ended three ways while the
# machine is busy: ENTER on standard input, the window's close button, and
# SIGTERM at a random moment from start to the prompt. Every run must end with
# exit code 0 and nothing on standard error. ORNAVEL_STRESS_RUNS runs of each
# (20 unless set). The cases live in stress.py.
# Usage: stress.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" stress Xvfb python3-xlib
ornavel=$1 root=$2
timeout "${ORNAVEL_STRESS_TIMEOUT:-170}" "$xrun" 1280x1024x24 \
  "$py" "$e2e_dir/stress.py" "$ornavel" "$root/tests/fixtures/small_chart.csv" "${ORNAVEL_STRESS_RUNS:-20}"

#!/usr/bin/env bash
# The real program many times over in the ways that used to break it: tables
# that never end (/dev/zero, a FIFO without a writer, a silent FIFO) ended by
# SIGTERM, SIGUSR1 in the key pause on a terminal, standard input closed, a
# 64 KiB stack. Every run ends within 2 s in the way it should, the terminal's
# mode as it was found, without a sanitizer report. The cases live in
# stress_faults.py; ORNAVEL_STRESS_RUNS sets the runs per case (3 here, many
# more by hand: see docs/reliability.md).
# Usage: stress_faults.sh <ornavel> <repo-root> [<screen_dump>]    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" stress_faults Xvfb setsid prlimit python3-xlib
ornavel=$1 root=$2
runs=${ORNAVEL_STRESS_RUNS:-3}
timeout $((120 + runs * 10)) "$xrun" 1024x768x24 "$py" "$e2e_dir/stress_faults.py" "$ornavel" "$root"

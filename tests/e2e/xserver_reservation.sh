#!/usr/bin/env bash
# The end-to-end harness's private X servers: a killed server's display number
# stays reserved until the test releases it. The cases live in
# xserver_reservation.py.
# Usage: xserver_reservation.sh <ornavel> <repo-root>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" xserver_reservation Xvfb python3-xlib
timeout 60 "$py" "$e2e_dir/xserver_reservation.py"

#!/usr/bin/env bash
# The places the program names, as editors read them: every message about a
# place in a table (--check's report, and the window run's standard error,
# taken here from --export, which runs the same reading with no display) read
# by vim's default errorformat into its quickfix list, and by the patterns of
# Emacs's compilation mode (gnu) and of the gcc problem matcher, with the
# right file, line and column; messages that name no place are taken by none.
# Usage: editor_places.sh <ornavel> <repo-root> [...]    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2
vim=$(command -v vim.basic || command -v vim || true)
if [ -z "$vim" ] || ! "$vim" --version | grep -q '+quickfix'; then
  echo "editor_places: no vim with +quickfix (Debian package vim); skipped"
  exit 77
fi
command -v python3 >/dev/null || { echo "editor_places: python3 not installed; skipped"; exit 77; }
exec python3 "$root/tests/e2e/editor_places.py" "$ornavel" "$root" "$vim"

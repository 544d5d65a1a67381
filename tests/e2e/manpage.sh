#!/usr/bin/env bash
# The manual page (docs/ornavel.1.in as the build fills it in): groff and man format it without a single
# warning, its NAME line is one whatis(1) can read, it describes every option
# that `ornavel --help` lists, and the build's compressed copy is up to date.
# Usage: manpage.sh <ornavel> <repo-root> [<screen_dump>]    (exit 77: skipped)
set -uo pipefail
ornavel=${1:?usage: manpage.sh <ornavel> <repo-root>}
root=${2:?usage: manpage.sh <ornavel> <repo-root>}
build=$(cd "$(dirname "$ornavel")" && pwd)
page=$build/ornavel.1  # docs/ornavel.1.in with the version filled in

command -v groff >/dev/null || { echo "manpage: groff not installed; skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

[ -f "$page" ] || { echo "FAIL: no $page" >&2; exit 1; }

# --- Formatting warnings: any line on standard error is one -------------------
groff -man -ww -z -Tutf8 "$page" 2>"$work/groff.err"
rc=$?
[ "$rc" -eq 0 ] && [ ! -s "$work/groff.err" ] || fail "groff -man -ww: exit $rc: $(cat "$work/groff.err")"
if command -v man >/dev/null; then
  # man also formats at terminal width, where a line that cannot be broken shows.
  MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/man.err"
  rc=$?
  [ "$rc" -eq 0 ] && [ ! -s "$work/man.err" ] || fail "man --warnings: exit $rc: $(cat "$work/man.err")"
else
  groff -man -Tutf8 "$page" >"$work/page.txt" 2>/dev/null
fi

# --- The NAME line, as the whatis database reads it ----------------------------
if command -v lexgrog >/dev/null; then
  lexgrog "$page" >"$work/name.txt" 2>&1 || fail "lexgrog cannot read the NAME section: $(cat "$work/name.txt")"
  grep -q '"ornavel - ' "$work/name.txt" || fail "NAME does not start with 'ornavel - ': $(cat "$work/name.txt")"
fi

# --- Every option of --help is described ------------------------------------
# The page is the installed program's: its --help names the installed table
# (the program in the build tree names the source tree's, which is checked too).
installed=$build/installed/ornavel
[ -x "$installed" ] || fail "no $installed, the program as it is installed"
"$ornavel" --help 2>/dev/null | grep -qxF "The shipped chart: ornavel $root/data/elements.csv" ||
  fail "the program in the build tree does not name the source tree's table in --help"
# The rendered page uses plain hyphens; options are words starting with "--".
if "$installed" --help </dev/null >"$work/help.txt" 2>/dev/null; then
  options=$(grep -oE -- '(^|[^[:alnum:]-])--[a-z][a-z-]*' "$work/help.txt" | sed -E 's/^[^-]*//' | sort -u)
  [ -n "$options" ] || fail "ornavel --help lists no options"
  sed 's/\x08.//g' "$work/page.txt" >"$work/page.plain"  # drop bold and underline overstrikes
  for option in $options; do
    grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|$)" "$work/page.plain" ||
      fail "the page does not describe $option"
  done
  # The table that comes with the program, as --help names it, and where the
  # page (as the build filled it in) says it is: the same installed path.
  shipped=$(sed -n 's/^The shipped chart: ornavel //p' "$work/help.txt")
  [ -n "$shipped" ] || fail "ornavel --help does not name the shipped chart"
  grep -qF "ornavel: no elements.csv in /home/ana; the shipped chart: ornavel $shipped" "$page" ||
    fail "the page does not give the line for a missing table with $shipped"
  grep -qxF ".I $shipped" "$page" || fail "FILES does not list $shipped"
  other=$(grep -oE '/[^ ]*share/ornavel/elements\.csv' "$page" | grep -vxF "$shipped" | head -n 1)
  [ -z "$other" ] || fail "the page names $other besides the installed $shipped"
else
  fail "ornavel --help did not exit with 0"
fi

# --- The build installs a compressed copy; it must match the page ---------------
if [ -f "$build/ornavel.1.gz" ] && command -v zcat >/dev/null; then
  zcat "$build/ornavel.1.gz" | cmp -s - "$page" || fail "$build/ornavel.1.gz does not match $page (rebuild)"
fi

[ "$failures" -eq 0 ] && echo "manpage: all checks passed"
exit $((failures > 0))

#!/usr/bin/env bash
# The command line from outside: a table named as FILE or --table is read by
# exactly that path and named in every diagnostic, in the real window under
# Xvfb; a mistake is one line on standard error and status 2 before any window
# (so with no display at all).
# Usage: command_line.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2
for tool in xvfb-run; do
  command -v "$tool" >/dev/null || { echo "command_line: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# --- Mistakes: one line, status 2, nothing on standard output, no window -------
mistake() {
  local want=$1 rc
  shift
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$ornavel" "$@" </dev/null >"$work/out" 2>"$work/err")
  rc=$?
  [ "$rc" -eq 2 ] || fail "$*: exit code $rc, expected 2"
  [ ! -s "$work/out" ] || fail "$*: standard output: $(cat "$work/out")"
  [ "$(cat "$work/err")" == "$want" ] || fail "$*: standard error was '$(cat "$work/err")', expected '$want'"
}
mistake "ornavel: unknown option '--x'" --x
mistake "ornavel: unknown option '--x'" table.csv --x
mistake "ornavel: one table only, not both 'a.csv' and 'b.csv'" a.csv b.csv
mistake "ornavel: option '--table' needs a value" --table
mistake "ornavel: '--scale' takes a whole number from 1 to 8, not '9'" --export c.png --scale 9
mistake "ornavel: '--export' needs a file name ending in .png, not 'elements.csv'" --export elements.csv

# --- A named table in the real window ---------------------------------------------
mkdir -p "$work/run" "$work/tables/Sub"
cp "$root/tests/fixtures/small_chart.csv" "$work/tables/Sub/Light Table.csv"
printf 'broken' >"$work/run/elements.csv"  # never read when a table is named

cat >"$work/inside.sh" <<'INNER'
set -uo pipefail
work=$1 ornavel=$2
export SDL_RENDER_DRIVER=software
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# run_case <name> <expected stderr> <arguments...>: ENTER from a pipe, status 0.
run_case() {
  local name=$1 want=$2 rc
  shift 2
  (cd "$work/run" && printf '\n' | timeout 20 "$ornavel" "$@" >"$work/out" 2>"$work/err")
  rc=$?
  [ "$rc" -eq 0 ] || fail "$name: exit code $rc; stderr: $(cat "$work/err")"
  [ "$(cat "$work/err")" == "$want" ] || fail "$name: standard error was '$(cat "$work/err")', expected '$want'"
}
run_case "relative path" "" "../tables/Sub/Light Table.csv"
run_case "--table, absolute path" "" --table "$work/tables/Sub/Light Table.csv"
run_case "--table=" "" "--table=../tables/Sub/Light Table.csv"
run_case "no search by letter case" \
  "ornavel: ../tables/Sub/light table.csv: File not found" "../tables/Sub/light table.csv"
run_case "a missing directory" "ornavel: ../nowhere/t.csv: Path not found" ../nowhere/t.csv
run_case "a directory" "ornavel: ../tables: Path/File access error" ../tables
run_case "without a name, elements.csv as ever" \
  "elements.csv:1:7: error: header, field 2: Input past end of file"
echo "$failures" >"$work/failures"
INNER
timeout 150 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/inside.sh" "$work" "$ornavel"
[ -f "$work/failures" ] || fail "the window runs did not finish"
failures=$((failures + $(cat "$work/failures" 2>/dev/null || echo 0)))

[ "$failures" -eq 0 ] && echo "command_line: all checks passed"
exit $((failures > 0))

#!/usr/bin/env bash
# --info and --chain from outside, with no display at all: the panel's text of
# the record a search finds and its decay chain, status 1 when none matches,
# the chart's own message for a table whose reading stopped.
# Usage: explorer_text.sh <ornavel> <repo-root>
set -uo pipefail
ornavel=$1 root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@"; }
table=$root/data/elements.csv

# Every form of the name finds the same record, with the table named or in the directory.
for query in 238U U238 u-238 uranium-238 "uranium 238"; do
  headless "$ornavel" --info "$query" "$table" </dev/null >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "--info '$query': exit $rc"
  [ "$(head -n 1 "$work/out")" == "238U: record 3128, row 98, column 216" ] || fail "--info '$query': $(head -n 1 "$work/out")"
  [ ! -s "$work/err" ] || fail "--info '$query': standard error: $(cat "$work/err")"
done
grep -qxF ' 8 decay_modes  IS=99.2742 10;A=100;SF=5.44e-5 7;2B-=2.2e-10 3' "$work/out" || fail "--info: no field 8: $(cat "$work/out")"
grep -qxF 'half-life: 4.463e9 y = 1.40839e+17 s' "$work/out" || fail "--info: no seconds: $(cat "$work/out")"
(cd "$root/data" && headless "$ornavel" --info=Z=92 </dev/null >"$work/out")
[ "$(head -n 1 "$work/out")" == "215U: record 3105, row 98, column 193" ] || fail "--info=Z=92 in the directory: $(head -n 1 "$work/out")"

# None found: status 1, nothing on standard output.
headless "$ornavel" --info unobtainium-7 "$table" </dev/null >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 1 ] && [ ! -s "$work/out" ] || fail "--info nothing: exit $rc: $(cat "$work/out")"
[ "$(cat "$work/err")" == "ornavel: no record matches 'unobtainium-7'" ] || fail "--info nothing: $(cat "$work/err")"

# The uranium series, one step a line.
printf '%s\n' \
  $'238U\tα\t234Th\t4.463e9 y' $'234Th\tβ−\t234Pa\t24.107 d' $'234Pa\tβ−\t234U\t6.7 h' \
  $'234U\tα\t230Th\t245500 y' $'230Th\tα\t226Ra\t75400 y' $'226Ra\tα\t222Rn\t1600 y' \
  $'222Rn\tα\t218Po\t3.8215 d' $'218Po\tα\t214Pb\t3.097 m' $'214Pb\tβ−\t214Bi\t27.06 m' \
  $'214Bi\tβ−\t214Po\t19.9 m' $'214Po\tα\t210Pb\t163.47 us' $'210Pb\tβ−\t210Bi\t22.2 y' \
  $'210Bi\tβ−\t210Po\t5.012 d' $'210Po\tα\t206Pb\t138.376 d' $'206Pb\tstable' >"$work/want"
headless "$ornavel" --chain uranium-238 "$table" </dev/null >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] || fail "--chain: exit $rc"
cmp -s "$work/out" "$work/want" || fail "--chain: $(diff "$work/want" "$work/out")"

# A table whose reading stopped: the chart's message as always, and what was read.
printf 'a,b,c,d,e,f,g,h,i,j\r\n1H,189,70,1,0,-,st,"IS=99.9855 78","1/2+*",1920\r\n3H,188,72,1,2\r\n' >"$work/cut.csv"
headless "$ornavel" --info 1H "$work/cut.csv" </dev/null >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] || fail "stopped reading: exit $rc"
[ "$(cat "$work/err")" == "ornavel: $work/cut.csv:4: record 2, field 6: Input past end of file" ] ||
  fail "stopped reading: standard error: $(cat "$work/err")"
[ "$(tail -n 1 "$work/out")" == "The reading stopped at record 2: $work/cut.csv:4: record 2, field 6: Input past end of file. The old picture drew nothing; records 1 to 1 are shown, and the rest of the table is missing." ] ||
  fail "stopped reading: $(tail -n 1 "$work/out")"
headless "$ornavel" --chain 3H "$work/cut.csv" </dev/null >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "stopped reading: --chain of a record not read"

# No table: the chart's own message, status 1.
(cd "$work" && headless "$ornavel" --chain 238U </dev/null >"$work/out" 2>"$work/err")
rc=$?
[ "$rc" -eq 1 ] || fail "no table: exit $rc"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^ornavel: no elements.csv in ' "$work/err" || fail "no table: $(cat "$work/err")"

# Command lines it cannot follow.
headless "$ornavel" --info </dev/null >/dev/null 2>"$work/err"
[ $? -eq 2 ] && [ "$(cat "$work/err")" == "ornavel: option '--info' needs a value" ] || fail "--info alone: $(cat "$work/err")"
headless "$ornavel" --info 1H --chain 1H </dev/null >/dev/null 2>"$work/err"
[ $? -eq 2 ] && [ "$(cat "$work/err")" == "ornavel: options '--info' and '--chain' do not go together" ] ||
  fail "--info and --chain: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "explorer_text: all checks passed"
exit $((failures > 0))

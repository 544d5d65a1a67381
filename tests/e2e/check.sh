#!/usr/bin/env bash
# --check from outside, with no display at all: the report of every fixture in
# tests/fixtures/check (NAME.out: "# exit N", then standard output exactly),
# nothing on standard error, the shipped table clean, a missing table status 2.
# Usage: check.sh <ornavel> <repo-root> [<screen_dump>]    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@"; }

count=0
for table in "$root"/tests/fixtures/check/*.csv; do
  name=$(basename "$table")
  expected=${table%.csv}.out
  want_rc=$(head -n 1 "$expected" | sed -n 's/^# exit \([0-9]\)$/\1/p')
  [ -n "$want_rc" ] || { fail "$name: no '# exit N' line in $expected"; continue; }
  tail -n +2 "$expected" >"$work/want"
  (cd "$root/tests/fixtures/check" && headless "$ornavel" --check "$name" </dev/null >"$work/out" 2>"$work/err")
  rc=$?
  [ "$rc" -eq "$want_rc" ] || fail "$name: exit $rc, expected $want_rc"
  cmp -s "$work/out" "$work/want" || fail "$name: the report differs:
$(diff "$work/want" "$work/out")"
  [ ! -s "$work/err" ] || fail "$name: standard error: $(cat "$work/err")"
  count=$((count + 1))
done
[ "$count" -ge 12 ] || fail "only $count fixtures"

# The shipped table, by its path and as elements.csv in its directory.
want="elements.csv: 3558 records read, 3558 drawn, 0 off the picture, 0 sharing a pixel; no findings"
(cd "$root/data" && headless "$ornavel" --check </dev/null >"$work/out" 2>"$work/err")
rc=$?
[ "$rc" -eq 0 ] && [ "$(cat "$work/out")" == "$want" ] || fail "shipped table: exit $rc: $(cat "$work/out" "$work/err")"
headless "$ornavel" --check "$root/data/elements.csv" </dev/null >"$work/out"
[ "$(cat "$work/out")" == "$root/data/$want" ] || fail "shipped table by path: $(cat "$work/out")"

# No table at all.
(cd "$work" && headless "$ornavel" --check </dev/null >"$work/out" 2>"$work/err")
rc=$?
[ "$rc" -eq 2 ] || fail "no table: exit $rc, expected 2"
[ "$(head -n 1 "$work/out")" == "elements.csv: File not found" ] || fail "no table: $(cat "$work/out")"

# More records than the chart holds: one finding, status 1.
{
  printf 'a,b,c,d,e,f,g,h,i,j\r\n'
  for ((i = 0; i < 5002; i++)); do printf 'x,%d,%d,0,0,1,s,,,\r\n' $((i / 320)) $((i % 320)); done
} >"$work/big.csv"
(cd "$work" && headless "$ornavel" --check big.csv </dev/null >"$work/out")
rc=$?
[ "$rc" -eq 1 ] || fail "5002 records: exit $rc, expected 1"
[ "$(cat "$work/out")" == "big.csv:5002:1: warning: record 5001, field 1: records from 5001 on are read but not drawn: the chart holds 5000
big.csv: 5002 records read, 5000 drawn, 0 off the picture, 0 sharing a pixel; 1 finding" ] || fail "5002 records: $(cat "$work/out")"

# The shipped table with one comma too many in line 3129, and with one field
# too few in line 5: the slide once, with the number of findings that follow
# from it, then the error; --all lists those findings too, and the status is
# the same.
python3 - "$root/data/elements.csv" "$work" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
comma = list(lines); comma[3128] = comma[3128].replace(b",", b",,", 1)
open(sys.argv[2] + "/comma.csv", "wb").write(b"\r\n".join(comma))
few = list(lines); few[4] = few[4].rsplit(b",", 1)[0]
open(sys.argv[2] + "/few.csv", "wb").write(b"\r\n".join(few))
PY
slide_case() {  # slide_case <table> <the three lines expected>
  (cd "$work" && headless "$ornavel" --check "$1" </dev/null >"$work/out" 2>"$work/err")
  rc=$?
  [ "$rc" -eq 2 ] || fail "$1: exit $rc, expected 2"
  [ "$(cat "$work/out")" == "$2" ] || fail "$1: the report differs:
$(diff <(echo "$2") "$work/out")"
  (cd "$work" && headless "$ornavel" --check --all "$1" </dev/null >"$work/all")
  rc=$?
  [ "$rc" -eq 2 ] || fail "$1 --all: exit $rc, expected 2"
  following=$(head -n 1 "$work/out" | sed -n 's/.*; \([0-9]*\) later findings follow from it$/\1/p')
  [ "$(wc -l <"$work/all")" -eq $((following + 3)) ] ||
    fail "$1 --all: $(wc -l <"$work/all") lines for $following findings that follow"
  [ "$(head -n 1 "$work/all")" == "$(head -n 1 "$work/out")" ] || fail "$1 --all: the slide is not first"
}
slide_case comma.csv "comma.csv:3129:1: warning: record 3129 began inside line 3129, after the ten fields of record 3128: the line holds more than ten fields; 1292 later findings follow from it
comma.csv:3560:1: error: record 3559, field 2: Input past end of file
comma.csv: the reading stops in record 3559, so the chart draws no record; 1293 findings before it, 1292 of them not listed (--check --all lists them)"
slide_case few.csv "few.csv:5:1: warning: record 4 began in line 5 and ended inside line 6, where record 5 began: line 5 holds fewer than ten fields; 4169 later findings follow from it
few.csv:3560:1: error: record 3558, field 10: Input past end of file
few.csv: the reading stops in record 3558, so the chart draws no record; 4170 findings before it, 4169 of them not listed (--check --all lists them)"

[ "$failures" -eq 0 ] && echo "check: all checks passed"
exit $((failures > 0))

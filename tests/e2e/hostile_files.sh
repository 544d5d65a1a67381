#!/usr/bin/env bash
# The real program on hostile tables: missing, a directory, links that lead
# nowhere, FIFOs that trickle or stop short, exactly 5000 and 5001 records,
# millions of records and a gibibyte field made on the fly, names in other
# letter cases, and binary rubbish. Each run ends at the exit prompt (ENTER
# from a pipe), with exit code 0 and either nothing on standard error (the
# table was drawn) or one line that says why it was not.
# Runs headless: SDL's offscreen driver, named on purpose, is the display.
# Usage: hostile_files.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$(realpath "$1")
for tool in python3 timeout mkfifo; do
  command -v "$tool" >/dev/null || { echo "hostile_files: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
writers=()
cleanup() {
  for pid in "${writers[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# An unoptimised build with AddressSanitizer reads some thirty times slower:
# there a million records stand in for ten million.
many=10000000
if ldd "$ornavel" 2>/dev/null | grep -q libasan; then many=1000000; fi

header='Nuclide,Row,Column,Z,N,HalfLife,Unit,Decay,Spin,Year\r\n'
record='X,%d,%d,1,1,1,s,"B-","0+",1950\r\n'
# records <n>: n good records, one line each.
records() {
  python3 - "$1" <<'PY'
import sys
out = sys.stdout.buffer
for k in range(1, int(sys.argv[1]) + 1):
    out.write(b'X,%d,%d,1,1,1,s,"B-","0+",1950\r\n' % (k % 200, k % 320))
PY
}

# A fresh directory for the next case.
case_dir() {
  dir="$work/case$((++cases))"
  mkdir "$dir"
}
cases=0

# expect <name> <expected standard error, '' for none>: runs the program in
# $dir with ENTER on a pipe and checks how it ended.
expect() {
  local name=$1 want_err=$2
  local start=$SECONDS
  (cd "$dir" && printf '\n' | SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software \
     timeout 100 "$ornavel" >"$dir/out" 2>"$dir/err")
  local rc=$?
  [ "$rc" -eq 0 ] || fail "$name: exit code $rc, expected 0; stderr: $(head -c 300 "$dir/err")"
  [ ! -s "$dir/out" ] || fail "$name: standard output: $(head -c 200 "$dir/out" | od -c | head -3)"
  local got
  got=$(cat "$dir/err")
  [ "$got" == "$want_err" ] || fail "$name: standard error was '$got', expected '$want_err'"
  echo "hostile_files: $name ($((SECONDS - start)) s)"
}

# No elements.csv where the program looks: the line names the directory and
# the command --help gives for the table that comes with the program.
shipped=$("$ornavel" --help | sed -n 's/^The shipped chart: //p')
[ -n "$shipped" ] || fail "--help names no shipped chart"
no_table() { echo "ornavel: no elements.csv in $(cd "$dir" && pwd -P); the shipped chart: $shipped"; }

# --- Nothing readable under the name --------------------------------------------
case_dir
expect "no table" "$(no_table)"

case_dir; mkdir "$dir/elements.csv"
expect "a directory" "ornavel: elements.csv: Path/File access error"

case_dir; ln -s "$dir/nowhere" "$dir/elements.csv"
expect "a dangling link" "$(no_table)"

case_dir; ln -s elements.csv "$dir/loop"; ln -s loop "$dir/elements.csv"
expect "a loop of links" "$(no_table)"

case_dir; ln -s /dev/null "$dir/elements.csv"
expect "a link to an empty device" "elements.csv:1:1: error: header, field 1: Input past end of file"

if [ "$(id -u)" -ne 0 ]; then
  case_dir; printf "$header" >"$dir/elements.csv"; chmod 000 "$dir/elements.csv"
  expect "an unreadable file" "ornavel: elements.csv: Path/File access error"
fi

# --- Sizes -------------------------------------------------------------------------
case_dir; { printf "$header"; records 5000; } >"$dir/elements.csv"
expect "exactly 5000 records" ""

case_dir; { printf "$header"; records 5001; } >"$dir/elements.csv"
expect "5001 records" "elements.csv:5002:1: warning: 5001 records; only the first 5000 are drawn, not those from this line on"

# Millions of records of ten empty fields, through a FIFO from a generator.
case_dir; mkfifo "$dir/elements.csv"
{ printf "$header"; records 5000; yes $',,,,,,,,,\r' | head -n $((many - 5000)); } \
  >"$dir/elements.csv" & writers+=($!)
expect "$many records" "elements.csv:5002:1: warning: $many records; only the first 5000 are drawn, not those from this line on"

# A gibibyte duration field (1.5 and zeros), then a record that overflows: the
# reading went on after the huge field, at the right place.
case_dir; mkfifo "$dir/elements.csv"
{ printf "$header"; printf 'X,10,10,1,1,1.5'; head -c 1G /dev/zero | tr '\0' '0';
  printf ',s,x,y,z\r\nX,40000,1,1,1,1,s,x,y,z\r\n'; } >"$dir/elements.csv" & writers+=($!)
expect "a gibibyte field" "elements.csv:3:3: error: record 2, field 2: Overflow"

# --- FIFOs ---------------------------------------------------------------------------
# Read until the writer closes, however slowly the bytes come.
case_dir; mkfifo "$dir/elements.csv"
{ printf "$header"; for i in $(seq 5001); do printf "$record" $((i % 200)) $((i % 320));
    ((i % 1000 == 0)) && sleep 0.2; done; } >"$dir/elements.csv" & writers+=($!)
expect "a slow FIFO" "elements.csv:5002:1: warning: 5001 records; only the first 5000 are drawn, not those from this line on"

case_dir; mkfifo "$dir/elements.csv"
{ printf "$header"; printf "$record" 1 1; sleep 0.3; printf 'X,2,2,1'; } >"$dir/elements.csv" & writers+=($!)
expect "a FIFO whose writer stops inside a record" \
  "elements.csv:3:8: error: record 2, field 5: Input past end of file"

# --- Letter case -------------------------------------------------------------------
# Each file is cut short at a different field, so the message names the one read.
cut_at() { printf "$header"'X,1,2,3,4,5,6,7,8,9\r\n'; printf 'X,1,2,3,4,5,6,7,8,9' | cut -d, -f1-"$1"; }
case_dir; cut_at 3 >"$dir/ELEMENTS.CSV"
expect "only ELEMENTS.CSV" "elements.csv:4:1: error: record 2, field 4: Input past end of file"

case_dir; cut_at 3 >"$dir/ELEMENTS.CSV"; cut_at 4 >"$dir/Elements.Csv"
expect "ELEMENTS.CSV and Elements.Csv" "elements.csv:4:1: error: record 2, field 4: Input past end of file"

case_dir; cut_at 3 >"$dir/ELEMENTS.CSV"; cut_at 4 >"$dir/Elements.Csv"; { printf "$header"; records 3; } >"$dir/elements.csv"
expect "the exact name among others" ""

case_dir; cut_at 3 >"$dir/elements.csv.txt"; cut_at 4 >"$dir/elements"
expect "only names that merely look alike" "$(no_table)"

# --- Rubbish -----------------------------------------------------------------------
for kind in random nul ctrl-z; do
  case_dir
  python3 - "$kind" "$dir/elements.csv" <<'PY'
import random, sys
kind, path = sys.argv[1], sys.argv[2]
rng = random.Random(20260101)
if kind == "random":  # without 0x1A, which would end the table at once
    data = bytes(b for b in (rng.getrandbits(8) for _ in range(1 << 20)) if b != 0x1A)
elif kind == "nul":
    data = bytes(1 << 20)
else:
    data = b"\x1a" + bytes(rng.getrandbits(8) for _ in range(4096))
open(path, "wb").write(data)
PY
  (cd "$dir" && printf '\n' | SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software \
     timeout 60 "$ornavel" >"$dir/out" 2>"$dir/err")
  rc=$?
  lines=$(wc -l <"$dir/err")
  [ "$rc" -eq 0 ] || fail "$kind rubbish: exit code $rc"
  [ ! -s "$dir/out" ] || fail "$kind rubbish: wrote to standard output"
  # One line that says why, at most two more that say where fields slid;
  # every one names the table's line.
  { [ "$lines" -le 3 ] && ! grep -Eqv '^elements\.csv:[0-9]+:[0-9]+: (error|warning): ' "$dir/err"; } ||
    fail "$kind rubbish: standard error: $(head -c 300 "$dir/err")"
  echo "hostile_files: $kind rubbish: $(cat "$dir/err")"
done

[ "$failures" -eq 0 ] && echo "hostile_files: all checks passed"
exit $((failures > 0))

#!/usr/bin/env bash
# The exit prompt fed from a pipe or a file instead of the keyboard: its bytes
# are the keys, a CR or LF is ENTER, the end of input is error 62 (fatal only
# after the table failed to read), and there is never a key pause, also when
# standard output is a terminal.
# Usage: prompt_stdin.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" prompt_stdin Xvfb script python3-xlib
ornavel=$1 root=$2
mkdir "$work/table" "$work/none"
cp "$root/tests/fixtures/small_chart.csv" "$work/table/elements.csv"

# Runs under the display server; writes its verdict to $work/failures.
cat >"$work/inside.sh" <<'INNER'
set -uo pipefail
work=$1 ornavel=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
show() { od -c "$1" | head -8; }
report62=$'\r\nInput past end of file in line 200 of module ORNAVEL  at address 000F:0002\r\n'

# judge <name> <exit code> <expected code> <expected output> <what the output is> <more on a wrong code>
judge() {
  printf '%s' "$4" >"$work/want"
  [ "$2" -eq "$3" ] || fail "$1: exit code $2, expected $3$6"
  cmp -s "$work/out" "$work/want" || fail "$1: $5
$(show "$work/out")
expected
$(show "$work/want")"
}

# One run with standard input a pipe (or a file) and standard output a file.
#   run_case <name> <table|none> <pipe|file> <input as printf format> <exit code> <output>
run_case() {
  local name=$1 dir=$work/$2 via=$3 input=$4 want_rc=$5 want_out=$6
  printf "$input" >"$work/input"
  if [ "$via" = pipe ]; then
    (cd "$dir" && printf "$input" | timeout 10 "$ornavel" >"$work/out" 2>"$work/err")
  else
    (cd "$dir" && timeout 10 "$ornavel" <"$work/input" >"$work/out" 2>"$work/err")
  fi
  judge "$name" $? "$want_rc" "$want_out" "standard output was" "; stderr: $(cat "$work/err")"
}

#        name                                     table  via   input              rc  output
run_case "ENTER"                                  table  pipe  '\n'               0   ''
run_case "empty pipe, good table"                 table  pipe  ''                 0   ''
run_case "empty file, good table"                 table  file  ''                 0   ''
run_case "empty pipe, no table"                   none   pipe  ''                 255 "$report62"
run_case "empty file, no table"                   none   file  ''                 255 "$report62"
run_case "ENTER, no table"                        none   pipe  '\n'               0   ''
run_case "a line without its end, no table"       none   pipe  'abc'              255 "$report62"
# After the table failed to read, only a line that passes the one-item check
# keeps the program from reading past the end of its input.
run_case "two items, then an empty line"          table  pipe  'a,b\n\n'          0   ''
run_case "two items, then an empty line, no table" none  pipe  'a,b\n\n'          0   ''
run_case "two items and the end, no table"        none   pipe  'a,b\n'            255 "$report62"
run_case "CR LF ends one line, not two, no table" none   pipe  'a,b\r\n'          255 "$report62"
run_case "comma and space, no table"              none   pipe  'abc, def\n'       255 "$report62"
run_case "quoted comma, no table"                 none   pipe  '"a,b"\n'          0   ''
run_case "letters after the quote, no table"      none   pipe  '"a" b\n'          255 "$report62"
run_case "spaces after the quote, no table"       none   pipe  '"a"   \n'         0   ''
run_case "quote never closed, no table"           none   pipe  '"abc, def\n'      0   ''
run_case "surrounding spaces, no table"           none   pipe  '  abc  \n'        0   ''
# Backspace (BS or DEL) edits the line: the comma is gone before ENTER.
run_case "backspace removes the comma, no table"  none   pipe  'a,\bb\n'          0   ''
run_case "DEL removes the comma, no table"        none   pipe  'a,\177b\n'        0   ''
# The Ctrl-C byte is a break request; stdout is not the console: no key pause.
run_case "Ctrl-C byte"                            table  pipe  'ab\003'           0   '*Break*'

# A CR is ENTER at once: the program does not wait for a LF or for the end.
mkfifo "$work/answer"
exec 3<>"$work/answer"
(cd "$work/table" && exec "$ornavel" <"$work/answer" >"$work/out" 2>"$work/err" 3>&-) &
pid=$!
printf 'x\r' >&3
for _ in $(seq 20); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then
  fail "CR on an open pipe: still running 2 s after the CR"
  kill $pid
fi
wait $pid
rc=$?
exec 3>&-
[ "$rc" -eq 0 ] || fail "CR on an open pipe: exit code $rc, expected 0; stderr: $(cat "$work/err")"
[ -s "$work/out" ] && fail "CR on an open pipe: output $(show "$work/out")"

# Standard output a terminal, standard input still a pipe: no key pause after
# a fatal report or a break. A key pause would wait for a key that never comes.
#   run_on_terminal <name> <table|none> <input as printf format> <exit code> <output>
run_on_terminal() {
  local name=$1 dir=$work/$2 input=$3 want_rc=$4 want_out=$5 rc
  rm -f "$work/hold"
  mkfifo "$work/hold"
  exec 4<>"$work/hold"  # script's own input: open and silent until the end
  (cd "$dir" && timeout 10 script -qfec \
    "stty -onlcr; printf '$input' | exec '$ornavel' 2>'$work/err'" /dev/null \
    <"$work/hold" >"$work/out")
  rc=$?
  exec 4>&-
  judge "$name" "$rc" "$want_rc" "$want_out" "the terminal showed" " (124: it hung); output: $(show "$work/out")"
}
run_on_terminal "stdout a terminal, fatal report" none  ''        255 "$report62"
run_on_terminal "stdout a terminal, break"        table 'ab\003'  0   '*Break*'

echo "$failures" >"$work/failures"
INNER

timeout 100 "$xrun" 1280x1024x24 bash "$work/inside.sh" "$work" "$ornavel"
[ -f "$work/failures" ] || { echo "FAIL: the cases did not run to their end" >&2; exit 1; }
failures=$(cat "$work/failures")
e2e_finish

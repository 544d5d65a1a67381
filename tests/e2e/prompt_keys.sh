#!/usr/bin/env bash
# The exit prompt typed into the real window under Xvfb, with standard input
# and output a terminal (so keys come from the window): editing with
# Backspace, "Redo from start" after a line of two items, Ctrl-C as a break
# request with "*Break*" and the key pause, and closing the window. Every
# screenshot is compared cell by cell with the program's own 8 x 8 font, and
# everything the keys must not touch with the in-memory picture.
# Usage: prompt_keys.sh <ornavel> <repo-root> <screen_dump> <glyph_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" prompt_keys Xvfb xdotool import convert script stty python3-xlib
ornavel=$1 root=$2 dump=$3 glyphs=$4
cp "$root/tests/fixtures/small_chart.csv" "$work/elements.csv"
(cd "$work" && "$dump" >"$work/model.ppm") || { echo "FAIL: screen_dump failed" >&2; exit 1; }

# Runs under the display server; writes its verdict to $work/failures.
cat >"$work/inside.sh" <<'INNER'
set -uo pipefail
work=$1 ornavel=$2 glyphs=$3 e2e_dir=$4
cd "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
show() { od -c "$1" | head -8; }

# Starts the program on a terminal made by script (output unmapped, into
# out.txt; its input from the FIFO on fd 3) and waits for its window.
start() {
  rm -f keys
  mkfifo keys
  exec 3<>keys
  script -qfec "stty -onlcr; exec '$ornavel' 2>'$work/err.txt'" /dev/null <keys >out.txt 3>&- &
  script_pid=$!
  wid=$("$py" -m harness.xwin find --timeout 20)
  if [ -z "$wid" ]; then
    fail "$case: no window; stderr: $(cat err.txt 2>/dev/null)"
    ended_within 0
    return 1
  fi
  xdotool windowfocus --sync "$wid"
}

# Sets rc to the exit code once the program has ended within $1 seconds, or
# to "" (and ends it) when it has not.
ended_within() {
  local tenths=$(($1 * 10))
  for _ in $(seq "$tenths"); do kill -0 "$script_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$script_pid" 2>/dev/null; then
    kill "$script_pid"  # the program goes with its terminal
    wait "$script_pid"
    rc=""
  else
    wait "$script_pid"
    rc=$?
  fi
  exec 3>&-
}

# Takes screenshots until one passes check_screen.py with the given rows (the
# program redraws soon after a key, but not at once); a fail shows the last.
expect_screen() {
  local what=$1 verdict
  shift
  for _ in $(seq 25); do
    import -window "$wid" shot.png && convert shot.png -sample 320x200\! shot.ppm &&
      verdict=$("$py" "$e2e_dir/check_screen.py" "$glyphs" model.ppm shot.ppm "$@") && return 0
    sleep 0.2
  done
  fail "$case: $what:
$verdict"
}

# Waits until the key pause reads single keys: the terminal leaves line mode.
wait_key_by_key() {
  local pid
  pid=$(ps -o pid= --ppid "$script_pid" | tr -d ' ')
  for _ in $(seq 50); do
    stty -F "/proc/$pid/fd/0" -a 2>/dev/null | grep -q -- '-icanon' && return 0
    sleep 0.1
  done
  fail "$case: the key pause never took the terminal out of line mode"
  return 1
}

expect_end() {
  local within=$1 want_out=$2
  ended_within "$within"
  [ "$rc" = 0 ] || fail "$case: exit code '${rc:-still running after $within s}', expected 0; stderr: $(cat err.txt)"
  printf '%s' "$want_out" >want.txt
  cmp -s out.txt want.txt || fail "$case: standard output was
$(show out.txt)
expected
$(show want.txt)"
}

case="Backspace"
if start; then
  xdotool type abc
  xdotool key BackSpace
  # The removed character's cell is blank again, under the input cursor.
  expect_screen "after abc, Backspace" 21='ab█'
  xdotool type d
  expect_screen "after abc, Backspace, d" 21='abd█'
  xdotool key Return
  expect_end 3 ''
fi

case="Redo from start"
if start; then
  xdotool type 'abc, def'
  xdotool key Return
  # "Redo from start" two rows below the line, the new line on the row after it.
  expect_screen "after ENTER on two items" 21='abc, def' 22='' 23='Redo from start' 24='█'
  xdotool key Return
  expect_end 3 ''
fi

case="Ctrl-C"
if start; then
  xdotool type ab
  xdotool key ctrl+c
  for _ in $(seq 50); do grep -q 'Hit any key' out.txt && break; sleep 0.1; done
  # "*Break*" right after the typed text; the pause text below is not looked at.
  expect_screen "after ab, Ctrl-C" 21='ab*Break*' 22='*'
  if wait_key_by_key; then
    xdotool key space
    expect_end 3 $'*Break*\r\nHit any key to return to system\r\n'
  else
    ended_within 0
  fi
fi

case="window closed"
if start; then
  expect_screen "at the prompt" 21='█'
  # What a window manager's close button sends.
  "$py" -m harness.xwin close "$wid"
  expect_end 2 ''
fi

echo "$failures" >"$work/failures"
INNER

timeout 100 "$xrun" 1280x1024x24 bash "$work/inside.sh" "$work" "$ornavel" "$glyphs" "$e2e_dir"
[ -f "$work/failures" ] || { echo "FAIL: the cases did not run to their end" >&2; exit 1; }
failures=$(cat "$work/failures")
e2e_finish

#!/usr/bin/env bash
# The desktop entry's command, run as a menu runs it: standard input /dev/null
# and no terminal. The window shows exactly the in-memory picture, the program
# sleeps at the prompt (no wake-ups while nothing happens, even with standard
# input at its end), and ENTER typed in the window ends it with code 0.
# Without --window-input the same standard input is still the answer: an
# empty one ends the program at once.
# Usage: desktop_entry.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" desktop_entry Xvfb xdotool import convert compare setsid bc python3-xlib
ornavel=$1 root=$2 dump=$3
build=$(cd "$(dirname "$ornavel")" && pwd)
entry=$build/ornavel.desktop  # packaging/ornavel.desktop.in as the build fills it in

[ -f "$entry" ] || { echo "FAIL: no $entry" >&2; exit 1; }
[ "$(sed -n 's/^Terminal=//p' "$entry")" = false ] || fail "the entry asks for a terminal"
read -r -a words <<<"$(sed -n 's/^Exec=//p' "$entry")"
[ "${words[0]:-}" = ornavel ] || fail "the entry's Exec does not start the program: ${words[*]}"
# The installed table is not there before installing: the same bytes' stand-in.
cp "$root/tests/fixtures/small_chart.csv" "$work/elements.csv"
arguments=()
for word in "${words[@]:1}"; do
  case $word in
    */elements.csv) arguments+=("$work/elements.csv") ;;
    *) arguments+=("$word") ;;
  esac
done
(cd "$work" && "$dump" >"$work/model.ppm") || fail "screen_dump failed"

cat >"$work/inside.sh" <<'INNER'
set -u
work=$1 ornavel=$2
shift 2
cd "$work"
# A new session: no controlling terminal, as from a menu.
setsid "$ornavel" "$@" </dev/null >out.txt 2>err.txt &
pid=$!
id=$("$py" -m harness.xwin find --pid $pid --timeout 20)
[ -n "$id" ] || { echo "no window" >&2; kill $pid; exit 3; }
# setsid runs the program in its own place, without a fork of its own.
[ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$ornavel")" ] || echo "not the program's pid" >wrong.txt
sleep 1
import -window "$id" shot.png
switches() { cat /proc/$pid/task/*/status | sed -n 's/^.*voluntary_ctxt_switches:[[:space:]]*//p' | paste -sd+ | bc; }
before=$(switches)
sleep 2
echo $(($(switches) - before)) >woke.txt
kill -0 $pid 2>/dev/null && echo running >alive.txt
xdotool windowfocus --sync "$id"
xdotool key Return
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
wait $pid
echo "exit $?" >rc.txt
INNER

timeout 90 "$xrun" 1280x1024x24 bash "$work/inside.sh" "$work" "$ornavel" "${arguments[@]}"
[ ! -f "$work/wrong.txt" ] || fail "the started process is not the program"
[ -f "$work/alive.txt" ] || fail "the program did not wait at the prompt; stderr: $(cat "$work/err.txt" 2>/dev/null)"
[ -f "$work/rc.txt" ] || fail "the program did not end on ENTER typed in the window (or no window appeared)"
[ "$(cat "$work/rc.txt" 2>/dev/null)" == "exit 0" ] || fail "$(cat "$work/rc.txt" 2>/dev/null); stderr: $(cat "$work/err.txt" 2>/dev/null)"
[ -s "$work/err.txt" ] && fail "standard error: $(cat "$work/err.txt")"
woke=$(cat "$work/woke.txt" 2>/dev/null || echo none)
[ "$woke" = 0 ] || fail "$woke wake-ups in 2 s at the prompt with standard input at its end"
echo "desktop_entry: $woke wake-ups in 2 s at the prompt"
if [ -f "$work/shot.png" ]; then
  convert "$work/shot.png" -sample 320x200\! "$work/shot.ppm"
  differing=$(compare -metric AE "$work/model.ppm" "$work/shot.ppm" null: 2>&1)
  [ "$differing" = 0 ] || fail "the window differs from the in-memory picture in $differing pixels"
else
  fail "no screenshot"
fi

# --- Without --window-input, /dev/null is the answer: the program ends at once --
plain=()
for word in "${arguments[@]}"; do [ "$word" = --window-input ] || plain+=("$word"); done
timeout 60 "$xrun" 1280x1024x24 \
  bash -c 'cd "$1" && shift && timeout 20 setsid "$@" </dev/null >plain.out 2>plain.err; echo "exit $?" >plain.rc' \
  _ "$work" "$ornavel" "${plain[@]}"
[ "$(cat "$work/plain.rc" 2>/dev/null)" == "exit 0" ] ||
  fail "without --window-input: $(cat "$work/plain.rc" 2>/dev/null); stderr: $(cat "$work/plain.err" 2>/dev/null)"

e2e_finish

#!/usr/bin/env bash
# The real program in a real window under Xvfb: a screenshot taken while it
# waits at the prompt equals, pixel for pixel, the picture the in-memory screen
# holds for the same table; ENTER on standard input then ends it with code 0.
# The same with SDL's software renderer (the default, which loads no OpenGL)
# and with the OpenGL renderer chosen through SDL_RENDER_DRIVER.
# Also: with no display at all, the fatal report and exit code 255.
# Usage: window.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
. "$(dirname "$0")/lib.sh" window Xvfb import convert python3-xlib
ornavel=$1 root=$2 dump=$3

# --- No display: fatal report for error 5, line 0; exit code 255 -------------
# Standard output holds the report alone; standard error one line that says
# why, and nothing from the display libraries (no Wayland session in sight:
# only X11 is tried). With an X display that is not there, SDL's reason.
expected=$(printf '\r\nIllegal function call in line 0 of module ORNAVEL  at address 0001:0000\r\n')
no_display() {
  local what=$1 want_err=$2 rc
  shift 2
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER "$@" \
    "$ornavel" </dev/null >"$work/nodisplay.out" 2>"$work/nodisplay.err")
  rc=$?
  [ "$rc" -eq 255 ] || fail "$what: exit code $rc, expected 255"
  [ "$(cat "$work/nodisplay.out")" == "$expected" ] || fail "$what: report was $(od -c "$work/nodisplay.out" | head -5)"
  [ "$(cat "$work/nodisplay.err")" == "$want_err" ] || fail "$what: standard error was '$(cat "$work/nodisplay.err")', expected '$want_err'"
}
no_display "no display" "ornavel: cannot open a display: DISPLAY is not set"
no_display "no display, a runtime directory" "ornavel: cannot open a display: DISPLAY is not set" XDG_RUNTIME_DIR="$work"
no_display "an X display that is not there" "ornavel: cannot open a display: x11 not available (DISPLAY=:7919)" DISPLAY=:7919

# --- The window shows exactly the in-memory picture ---------------------------
cp "$root/tests/fixtures/small_chart.csv" "$work/elements.csv"
(cd "$work" && "$dump" >"$work/model.ppm") || fail "screen_dump failed"

cat >"$work/inside.sh" <<'INNER'
set -u
cd "$1"
renderer=$3
rm -f answer rc.txt shot.png maps.txt
mkfifo answer
exec 3<>answer
if [ "$renderer" = default ]; then
  "$2" <answer >out.txt 2>err.txt &
else
  SDL_RENDER_DRIVER=$renderer "$2" <answer >out.txt 2>err.txt &
fi
pid=$!
id=$("$py" -m harness.xwin find --pid "$pid" --timeout 20)
[ -n "$id" ] || { echo "no window" >&2; kill $pid; exit 3; }
sleep 1
import -window "$id" shot.png
cp /proc/$pid/maps maps.txt
printf '\n' >&3
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
wait $pid
echo "exit $?" >rc.txt
INNER

for renderer in default opengl; do
  timeout 90 "$xrun" 1280x1024x24 bash "$work/inside.sh" "$work" "$ornavel" "$renderer"
  [ -f "$work/rc.txt" ] || { fail "$renderer: the program did not end (or no window appeared)"; continue; }
  [ "$(cat "$work/rc.txt" 2>/dev/null)" == "exit 0" ] || fail "$renderer: $(cat "$work/rc.txt" 2>/dev/null); stderr: $(cat "$work/err.txt" 2>/dev/null)"
  [ -s "$work/err.txt" ] && fail "$renderer: standard error: $(cat "$work/err.txt")"
  # The default draws without OpenGL; a renderer named in the environment is honoured.
  if grep -q -E 'libGLX|libEGL|_dri\.so' "$work/maps.txt"; then gl=yes; else gl=no; fi
  [ "$renderer" = default ] && [ "$gl" = yes ] && fail "default: OpenGL libraries loaded: $(grep -o -E '[^/]*(libGLX|libEGL|_dri\.so)[^ ]*' "$work/maps.txt" | sort -u | tr '\n' ' ')"
  [ "$renderer" = opengl ] && [ "$gl" = no ] && fail "opengl: SDL_RENDER_DRIVER=opengl did not load OpenGL"
  if [ -f "$work/shot.png" ]; then
    size=$(identify -format '%wx%h' "$work/shot.png")
    [ "$size" == "960x600" ] || fail "$renderer: window size $size, expected 960x600"
    convert "$work/shot.png" -sample 320x200\! "$work/shot.ppm"
    "$py" "$e2e_dir/pictures.py" same "$work/model.ppm" "$work/shot.ppm" || fail "$renderer: screenshot differs from the in-memory picture"
  else
    fail "$renderer: no screenshot"
  fi
done
e2e_finish

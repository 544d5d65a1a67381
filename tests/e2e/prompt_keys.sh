#!/usr/bin/env bash
# The exit prompt typed into the real window under Xvfb, with standard input
# and output a terminal (so keys come from the window): editing with
# Backspace, "Redo from start" after a line of two items, Ctrl-C as a break
# request with "*Break*" and the key pause, and closing the window. Every
# screenshot is compared cell by cell with the program's own 8 x 8 font, and
# everything the keys must not touch with the in-memory picture.
# Usage: prompt_keys.sh <ornavel> <repo-root> <screen_dump> <glyph_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2 dump=$3 glyphs=$4
for tool in xvfb-run xdotool import convert script stty python3; do
  command -v "$tool" >/dev/null || { echo "prompt_keys: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/tests/fixtures/small_chart.csv" "$work/elements.csv"
(cd "$work" && "$dump" >"$work/model.ppm") || { echo "FAIL: screen_dump failed" >&2; exit 1; }

# check_screen.py <glyph_dump> <model.ppm> <shot.ppm> ROW=TEXT ...
# Rows named ROW=TEXT must show TEXT from column 1 in the text colour on black
# ("█" is the input cursor: a whole cell in the text colour), and from the end
# of TEXT on the same pixels as the model; ROW=* is not looked at; every other
# row must equal the model. The model is the picture at the prompt before any
# key, so row 21 is always named (the model has the input cursor there).
cat >"$work/check_screen.py" <<'PY'
import subprocess, sys

WIDTH, HEIGHT, COLUMNS = 320, 200, 40
TEXT = b"\xff\xff\xff"   # palette entry 63, the text colour: full white
BLACK = b"\x00\x00\x00"
CURSOR = "\u2588"

def load_font(tool):
    """Code -> its 64 pixels, '#' lit, as the program's font draws them."""
    lines = subprocess.run([tool], capture_output=True, text=True, check=True).stdout.split()
    assert len(lines) == 256 * 9, f"{tool}: {len(lines)} lines, expected 256 glyphs of 9"
    return {int(lines[i]): "".join(lines[i + 1:i + 9]) for i in range(0, len(lines), 9)}

def load_ppm(path):
    data = open(path, "rb").read()
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    assert (magic, int(width), int(height), depth) == (b"P6", WIDTH, HEIGHT, b"255"), path
    return pixels

def cell(picture, row, column):
    """The 64 pixels of a text cell (rows and columns from 1), row by row."""
    out = []
    for y in range(8 * (row - 1), 8 * row):
        start = 3 * (y * WIDTH + 8 * (column - 1))
        out += [picture[start + 3 * x:start + 3 * x + 3] for x in range(8)]
    return out

def drawn(font, char):
    if char == CURSOR:
        return [TEXT] * 64
    return [TEXT if bit == "#" else BLACK for bit in font[ord(char)]]

def read_row(font, picture, model, row):
    """The row as text, for messages: '.' a cell as in the model, '?' unknown."""
    known = {tuple(drawn(font, chr(c))): chr(c) for c in range(32, 127) if c in font}
    known[tuple([TEXT] * 64)] = CURSOR
    text = ""
    for column in range(1, COLUMNS + 1):
        seen = tuple(cell(picture, row, column))
        if seen in known:
            text += known[seen]
        else:
            text += "." if list(seen) == cell(model, row, column) else "?"
    return text.rstrip(" ")

font = load_font(sys.argv[1])
model, shot = load_ppm(sys.argv[2]), load_ppm(sys.argv[3])
wanted = dict(arg.split("=", 1) for arg in sys.argv[4:])
problems = []
for row in range(1, 26):
    text = wanted.get(str(row), "")
    if text == "*":
        continue
    for column in range(1, COLUMNS + 1):
        want = drawn(font, text[column - 1]) if column <= len(text) else cell(model, row, column)
        if cell(shot, row, column) != want:
            problems.append(f"row {row}: expected {text!r} from column 1, then the model's cells;"
                            f" seen {read_row(font, shot, model, row)!r}"
                            f" (first difference in column {column})")
            break
if problems:
    print("\n".join(problems))
    sys.exit(1)
PY

# Runs under the display server; writes its verdict to $work/failures.
cat >"$work/inside.sh" <<'INNER'
set -uo pipefail
work=$1 ornavel=$2 glyphs=$3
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
  wid=$(timeout 20 xdotool search --sync --name '^Ornavel$' | head -n 1)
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
      verdict=$(python3 check_screen.py "$glyphs" model.ppm shot.ppm "$@") && return 0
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
  python3 - "$wid" <<'PY'
import ctypes, ctypes.util, sys

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.POINTER(Event)]
x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
assert display, "cannot open the display"
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x11.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
  expect_end 2 ''
fi

echo "$failures" >"$work/failures"
INNER

timeout 100 xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash "$work/inside.sh" "$work" "$ornavel" "$glyphs"
[ -f "$work/failures" ] || { echo "FAIL: the cases did not run to their end" >&2; exit 1; }
failures=$(cat "$work/failures")
[ "$failures" -eq 0 ] && echo "prompt_keys: all checks passed"
exit $((failures > 0))

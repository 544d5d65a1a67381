#!/usr/bin/env bash
# --export FIGURE --view NAME from outside, with no display at all: the SVG is
# well-formed XML and, drawn by another renderer (rsvg-convert), gives the
# program's own PNG of the same figure within a tolerance; so does the PDF
# (pdftoppm); --size sets the size; nothing on the streams; failures are one
# line and status 1 and leave no file; the picture export is untouched by it.
# Usage: figure.sh <ornavel> <repo-root>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2
for tool in rsvg-convert pdftoppm compare identify; do
  command -v "$tool" >/dev/null || { echo "figure: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@"; }
shipped=$root/data/elements.csv
small=$root/tests/fixtures/figure_chart.csv

export_figure() {  # export_figure <file> <view> <size> <table>
  headless "$ornavel" --export "$1" --view "$2" --size "$3" "$4" </dev/null >"$work/stdout" 2>"$work/stderr"
  local rc=$?
  [ "$rc" -eq 0 ] || { fail "$1: exit $rc; stderr: $(cat "$work/stderr")"; return 1; }
  [ ! -s "$work/stdout" ] && [ ! -s "$work/stderr" ] || fail "$1: output $(cat "$work/stdout" "$work/stderr")"
}
# How far apart two pictures of one size are: the root mean square of their
# difference, 0 to 1, after blurring both by 2 pixels. Each renderer places and
# smooths the edges of glyphs a little differently (the PDF's reader hints
# them); the blur lets that pass while a colour or a shape that differs does not.
distance() {
  convert "$1" -blur 0x2 "$work/a.png" && convert "$2" -blur 0x2 "$work/b.png" &&
    compare -metric RMSE "$work/a.png" "$work/b.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}
near() { awk -v d="$1" -v limit="$2" 'BEGIN { exit !(d != "" && d <= limit) }'; }

# --- Each format of one figure, read back by other programs ----------------------
for case in "decay 1200x800 $shipped" "half-life 900x600 $shipped" "grey 640x400 $small"; do
  read -r view size table <<<"$case"
  name="$work/$view-$size"
  export_figure "$name.png" "$view" "$size" "$table" || continue
  export_figure "$name.svg" "$view" "$size" "$table" || continue
  export_figure "$name.pdf" "$view" "$size" "$table" || continue
  [ "$(identify -format '%wx%h' "$name.png")" == "$size" ] || fail "$view: the PNG is not $size"
  /usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$name.svg" \
    || fail "$view: the SVG is not well-formed XML"
  grep -q '<image' "$name.svg" && fail "$view: the SVG holds a bitmap, not the drawing"
  w=${size%x*} h=${size#*x}
  rsvg-convert -w "$w" -h "$h" "$name.svg" -o "$name-svg.png" || fail "$view: rsvg-convert cannot draw the SVG"
  pdftoppm -r 72 -png -singlefile "$name.pdf" "$name-pdf" || fail "$view: pdftoppm cannot draw the PDF"
  [ "$(identify -format '%wx%h' "$name-pdf.png")" == "$size" ] || fail "$view: the PDF's page is not $size points"
  for drawn in svg pdf; do
    d=$(distance "$name.png" "$name-$drawn.png")
    near "$d" 0.02 || fail "$view: the $drawn drawn back is $d from the PNG (at most 0.02)"
  done
done
# The tolerance tells figures apart: another view of the same table is far off.
headless "$ornavel" --export "$work/grey-1200x800.png" --view grey --size 1200x800 "$shipped" </dev/null
d=$(distance "$work/decay-1200x800.png" "$work/grey-1200x800.png")
near "$d" 0.06 && fail "the decay and grey views are only $d apart"

# Without --size a figure is 1600x1000.
headless "$ornavel" --export "$work/plain.png" --view decay "$shipped" </dev/null || fail "no --size: exit $?"
[ "$(identify -format '%wx%h' "$work/plain.png")" == 1600x1000 ] || fail "no --size: not 1600x1000"

# --- Failures: one line, status 1, no file, nothing left behind ------------------
mkdir "$work/out"
failure() {  # failure <name> <expected line> <figure> <arguments...>
  local name=$1 want=$2 figure=$3 rc
  shift 3
  (cd "$work" && headless "$ornavel" --export "$figure" --view decay "$@" </dev/null >"$work/stdout" 2>"$work/stderr")
  rc=$?
  [ "$rc" -eq 1 ] || fail "$name: exit $rc, expected 1"
  [ ! -s "$work/stdout" ] || fail "$name: standard output: $(cat "$work/stdout")"
  [ "$(cat "$work/stderr")" == "$want" ] || fail "$name: standard error '$(cat "$work/stderr")', expected '$want'"
}
failure "no such table" "ornavel: nowhere.csv: File not found" out/c.svg nowhere.csv
failure "no such directory" \
  "ornavel: missing/c.svg: cannot create a file beside it: No such file or directory" missing/c.svg "$small"
mkdir "$work/out/dir.pdf"
failure "a directory in the way" "ornavel: out/dir.pdf: cannot put it in place: Is a directory" out/dir.pdf "$small"
rmdir "$work/out/dir.pdf"
[ -z "$(ls -A "$work/out")" ] || fail "failures left files behind: $(ls -A "$work/out")"

# --- The command line's mistakes: status 2 --------------------------------------
mistake() {  # mistake <expected line> <arguments...>
  local want=$1 rc
  shift
  headless "$ornavel" "$@" </dev/null >"$work/stdout" 2>"$work/stderr"
  rc=$?
  [ "$rc" -eq 2 ] && [ "$(cat "$work/stderr")" == "$want" ] && [ ! -s "$work/stdout" ] \
    || fail "$*: exit $rc, stderr '$(cat "$work/stderr")', expected 2 and '$want'"
}
mistake "ornavel: a figure 'c.svg' needs '--view NAME'" --export c.svg
mistake "ornavel: '--view' takes grey, half-life, decay or year, not 'rainbow'" --export c.svg --view rainbow
mistake "ornavel: option '--view' goes with '--export'" --view decay

[ "$failures" -eq 0 ] && echo "figure: all checks passed"
exit $((failures > 0))

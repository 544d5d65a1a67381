#!/usr/bin/env bash
# --export from outside, with no display at all: the PNG holds, pixel for
# pixel, the picture the in-memory screen shows at the prompt (screen_dump),
# at scales 1 and 3, for a small table and the shipped one; it is written whole
# or not at all, and every failure is one line on standard error and status 1.
# Usage: export.sh <ornavel> <repo-root> <screen_dump>    (exit 77: skipped)
set -uo pipefail
ornavel=$1 root=$2 dump=$3
export PYTHONPATH="$root/tests/e2e${PYTHONPATH:+:$PYTHONPATH}"  # ppm.py
for tool in convert python3; do
  command -v "$tool" >/dev/null || { echo "export: $tool not installed; skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@"; }

# Compares a PNG (through ImageMagick) with a 320x200 PPM at a scale.
same_picture() {  # same_picture <png> <model.ppm> <scale>
  convert "$1" -depth 8 ppm:"$1.ppm" || return 1
  python3 - "$2" "$1.ppm" "$3" <<'PY'
import sys
from ppm import load
mw, mh, model = load(sys.argv[1]); w, h, png = load(sys.argv[2]); s = int(sys.argv[3])
if (mw, mh) != (320, 200) or (w, h) != (320 * s, 200 * s):
    print(f"sizes: model {mw}x{mh}, picture {w}x{h}, scale {s}"); sys.exit(1)
bad = 0
for y in range(h):
    for x in range(w):
        m = 3 * ((y // s) * 320 + x // s); p = 3 * (y * w + x)
        if model[m:m+3] != png[p:p+3]:
            if bad == 0: print(f"first difference at x={x} y={y}: model {tuple(model[m:m+3])} picture {tuple(png[p:p+3])}")
            bad += 1
if bad: print(f"{bad} pixels differ"); sys.exit(1)
# Not trivially black: the title block and the red marker show.
assert b'\xff\xff\xff' in model and any(model[i:i+3] == b'\xff\x00\x00' for i in range(0, len(model), 3)), "plain picture"
PY
}

mkdir -p "$work/small" "$work/out"
cp "$root/tests/fixtures/small_chart.csv" "$work/small/elements.csv"
(cd "$work/small" && "$dump" >"$work/small.ppm") || fail "screen_dump failed (small table)"
(cd "$work" && "$dump" "$root/data/elements.csv" >"$work/shipped.ppm") || fail "screen_dump failed (shipped table)"

# --- The picture, at scales 1 and 3 --------------------------------------------
for scale in 1 3; do
  (cd "$work/small" && headless "$ornavel" --export "../out/small-$scale.png" --scale "$scale" </dev/null \
     >"$work/stdout" 2>"$work/stderr")
  rc=$?
  [ "$rc" -eq 0 ] || fail "small table, scale $scale: exit $rc; stderr: $(cat "$work/stderr")"
  [ ! -s "$work/stdout" ] && [ ! -s "$work/stderr" ] || fail "small table, scale $scale: output $(cat "$work/stdout" "$work/stderr")"
  same_picture "$work/out/small-$scale.png" "$work/small.ppm" "$scale" || fail "small table, scale $scale: the picture differs"

  headless "$ornavel" --export "$work/out/shipped-$scale.png" --scale="$scale" "$root/data/elements.csv" </dev/null \
    2>"$work/stderr"
  rc=$?
  [ "$rc" -eq 0 ] || fail "shipped table, scale $scale: exit $rc; stderr: $(cat "$work/stderr")"
  same_picture "$work/out/shipped-$scale.png" "$work/shipped.ppm" "$scale" || fail "shipped table, scale $scale: the picture differs"
done
# Without --scale the picture is the screen's size.
headless "$ornavel" --export "$work/out/plain.png" "$root/data/elements.csv" </dev/null || fail "no --scale: exit $?"
[ "$(identify -format '%wx%h' "$work/out/plain.png")" == 320x200 ] || fail "no --scale: not 320x200"
cmp -s "$work/out/plain.png" "$work/out/shipped-1.png" || fail "no --scale differs from --scale=1"

# --- An existing file is replaced by a rename, never written into -----------------
printf 'old picture' >"$work/out/kept.png"
ln "$work/out/kept.png" "$work/out/link-to-old"
headless "$ornavel" --export "$work/out/kept.png" "$root/data/elements.csv" </dev/null || fail "replace: exit $?"
[ "$(cat "$work/out/link-to-old")" == "old picture" ] || fail "replace: the old file was written into"
cmp -s "$work/out/kept.png" "$work/out/plain.png" || fail "replace: the new file is not the picture"

# --- Failures: one line, status 1, no file, nothing left behind --------------------
failure() {  # failure <name> <expected line> <picture> <arguments...>
  local name=$1 want=$2 picture=$3 rc
  shift 3
  (cd "$work" && headless "$ornavel" --export "$picture" "$@" </dev/null >"$work/stdout" 2>"$work/stderr")
  rc=$?
  [ "$rc" -eq 1 ] || fail "$name: exit $rc, expected 1"
  [ ! -s "$work/stdout" ] || fail "$name: standard output: $(cat "$work/stdout")"
  [ "$(cat "$work/stderr")" == "$want" ] || fail "$name: standard error '$(cat "$work/stderr")', expected '$want'"
}
before=$(ls -a "$work/out")
failure "no such table" "ornavel: nowhere.csv: File not found" out/kept.png nowhere.csv
printf 'a,b,c,d,e,f,g,h,i,j\r\nX,1' >"$work/small/cut.csv"
failure "a table cut short" "small/cut.csv:2:4: error: record 1, field 3: Input past end of file" out/kept.png small/cut.csv
failure "no such directory" \
  "ornavel: missing/c.png: cannot create a file beside it: No such file or directory" missing/c.png small/elements.csv
mkdir "$work/out/dir.png"
failure "a directory in the way" "ornavel: out/dir.png: cannot put it in place: Is a directory" out/dir.png small/elements.csv
rmdir "$work/out/dir.png"
if [ "$(id -u)" -ne 0 ]; then
  chmod a-w "$work/out"
  failure "a directory without write access" \
    "ornavel: out/new.png: cannot create a file beside it: Permission denied" out/new.png small/elements.csv
  chmod u+w "$work/out"
fi
[ "$(ls -a "$work/out")" == "$before" ] || fail "failures left files behind: $(ls -a "$work/out")"
cmp -s "$work/out/kept.png" "$work/out/plain.png" || fail "a failure changed the existing picture"

[ "$failures" -eq 0 ] && echo "export: all checks passed"
exit $((failures > 0))

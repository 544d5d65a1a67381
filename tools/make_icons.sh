#!/usr/bin/env bash
# Makes the program's icon, the chart itself, from the screenshot in
# docs/chart.png (tools/screenshot.sh): the part of the picture that holds the
# nuclides, on the chart's black, at the sizes the desktop asks for. The icons
# are kept in packaging/icons/ so that building needs no image tools; run this
# again after a new screenshot. Usage: tools/make_icons.sh [chart.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
chart=${1:-$root/docs/chart.png}
out=$root/packaging/icons
command -v convert >/dev/null || { echo "make_icons: ImageMagick's convert is not installed" >&2; exit 1; }

# The screenshot is the 320 x 200 screen three times over. Columns 64..255 and
# rows 63..198 of the screen hold every nuclide (row 190 - Z, column 70 + N)
# and none of the title block or the prompt's cursor.
scale=3
read -r width height < <(identify -format '%w %h\n' "$chart")
if [ "$width" -ne $((320 * scale)) ] || [ "$height" -ne $((200 * scale)) ]; then
  echo "make_icons: $chart is ${width}x${height}, expected $((320 * scale))x$((200 * scale))" >&2
  exit 1
fi
crop="$((192 * scale))x$((136 * scale))+$((64 * scale))+$((63 * scale))"
side=$((192 * scale))

mkdir -p "$out"
for size in 48 128 256; do
  # -strip and no time chunks: the same screenshot always gives the same bytes.
  convert "$chart" -crop "$crop" +repage -background black -gravity center \
    -extent "${side}x${side}" -filter Box -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "$out/ornavel-$size.png"
  echo "wrote $out/ornavel-$size.png"
done

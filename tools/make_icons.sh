#!/usr/bin/env bash
# Makes the program's icon, the chart itself: the shipped table's chart written
# by the program's own --export, cut to the part of the screen that holds the
# nuclides, on the chart's black, at the sizes the desktop asks for. The icons
# are kept in packaging/icons/ so that building needs no image tools; run this
# again when the chart changes. Usage: tools/make_icons.sh [ornavel] [folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ornavel=${1:-$root/build/ornavel}
out=${2:-$root/packaging/icons}
command -v convert >/dev/null || { echo "make_icons: ImageMagick's convert is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Four times the screen, so that every icon size is a whole fraction of the
# square below (768 = 3 x 256 = 6 x 128 = 16 x 48).
scale=4
"$ornavel" --export "$work/chart.png" --scale "$scale" "$root/data/elements.csv"

# Columns 64..255 and rows 63..198 of the screen hold every nuclide (row
# 190 - Z, column 70 + N) and none of the title block or the prompt's cursor.
crop="$((192 * scale))x$((136 * scale))+$((64 * scale))+$((63 * scale))"
side=$((192 * scale))

mkdir -p "$out"
for size in 48 128 256; do
  # -strip and no time chunks: the same chart always gives the same bytes.
  convert "$work/chart.png" -crop "$crop" +repage -background black -gravity center \
    -extent "${side}x${side}" -filter Box -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "$out/ornavel-$size.png"
  echo "wrote $out/ornavel-$size.png"
done

#!/usr/bin/env bash
# Makes the program's icons from the scalable one, packaging/icons/ornavel.svg
# (a stylised chart of nuclides drawn to read at 16 to 48 pixels): a PNG for
# each size the desktop's icon theme asks for, made by rsvg-convert (Debian
# package librsvg2-bin), and the window's icon as _NET_WM_ICON holds it,
# packaging/icons/ornavel-window-icon.inc (16, 32 and 48 pixels, through
# ImageMagick). They are kept in packaging/icons/ so that building needs no
# image tools; run this again when the SVG changes.
# Usage: tools/make_icons.sh [folder]      (default: packaging/icons)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
svg=$root/packaging/icons/ornavel.svg
out=${1:-$root/packaging/icons}
for tool in rsvg-convert convert; do
  command -v "$tool" >/dev/null || { echo "make_icons: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$out"

for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png "$svg" --output "$out/ornavel-$size.png"
  echo "wrote $out/ornavel-$size.png"
done

# For each size: the width, the height, then the pixels row by row from the
# top, each 0xAARRGGBB (not premultiplied), as X's _NET_WM_ICON and an
# SDL_PIXELFORMAT_ARGB8888 surface take them.
inc=$out/ornavel-window-icon.inc
{
  echo "// Made by tools/make_icons.sh from packaging/icons/ornavel.svg; edit that, not this."
  echo "// The window's icon as _NET_WM_ICON holds it, at 16, 32 and 48 pixels: for"
  echo "// each size its width and height, then its pixels row by row from the top,"
  echo "// each 0xAARRGGBB (not premultiplied). An initializer list of 32-bit values."
  for size in 16 32 48; do
    echo "$size, $size,"
    convert "$out/ornavel-$size.png" -depth 8 RGBA:- | od -An -v -tx1 -w4 |
      awk '{ printf "0x%s%s%s%s,%s", $4, $1, $2, $3, (NR % 8 == 0 ? "\n" : " ") }'
  done
} >"$inc"
echo "wrote $inc"

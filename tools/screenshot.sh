#!/usr/bin/env bash
# Makes the README's pictures, written by the program's own --export (no
# window, no display needed): docs/chart.png, the shipped table's chart as the
# window shows it at the prompt, three times the screen's size; and
# docs/explorer.png, the explorer's decay-mode view around 208Pb with its legend.
# Usage: tools/screenshot.sh [ornavel] [output.png] [explorer.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ornavel=${1:-$root/build/ornavel}
output=${2:-$root/docs/chart.png}
explorer=${3:-$root/docs/explorer.png}
"$ornavel" --export "$output" --scale 3 "$root/data/elements.csv"
echo "wrote $output"
"$ornavel" --export "$explorer" --view decay --around 208Pb --size 1200x720 "$root/data/elements.csv"
echo "wrote $explorer"

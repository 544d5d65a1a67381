#!/usr/bin/env bash
# Makes the README's picture, docs/chart.png: the shipped table's chart as the
# window shows it at the prompt, three times the screen's size, written by the
# program's own --export (no window, no display needed).
# Usage: tools/screenshot.sh [ornavel] [output.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ornavel=${1:-$root/build/ornavel}
output=${2:-$root/docs/chart.png}
"$ornavel" --export "$output" --scale 3 "$root/data/elements.csv"
echo "wrote $output"

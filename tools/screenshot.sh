#!/usr/bin/env bash
# Takes a screenshot of the real window showing the shipped table's chart,
# under a virtual X server. Usage: tools/screenshot.sh [ornavel] [output.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ornavel=$(realpath "${1:-$root/build/ornavel}")
output=$(realpath -m "${2:-$root/docs/chart.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/inside.sh" <<'INNER'
set -eu
cd "$1"
mkfifo "$4/answer"
exec 3<>"$4/answer"
"$2" <"$4/answer" &
pid=$!
id=$(timeout 20 xdotool search --sync --name '^Ornavel$' | head -n 1)
sleep 1
import -window "$id" "$3"
printf '\n' >&3
wait $pid
INNER
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/inside.sh" "$root/data" "$ornavel" "$output" "$work"
echo "wrote $output"

# The end-to-end scripts' common opening. Source it first thing:
#   . "$(dirname "$0")/lib.sh" <name> <tool>...
# It sets -u and pipefail, skips the script (exit 77) when a tool is missing
# ("python3-xlib": Debian's python3 with the Xlib package), makes $work (gone
# at exit, after e2e_on_exit, which a script may redefine), and gives:
#   fail <message>         counts a failure and says it on standard error;
#   e2e_finish             "<name>: all checks passed", or exit status 1;
#   headless <command>     runs it with no display in sight;
#   $py                    Debian's python3; PYTHONPATH lets it import the harness;
#   $xrun <WxHxD> <command>   runs the command with DISPLAY a private X server
#                          (harness/xserver.py), which goes when it ends.
# ($py and $xrun are programs, not functions, so `timeout` can run them; both
# are exported, for the scripts a script runs.)
set -uo pipefail
e2e_name=$1
shift
e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in "$@"; do
  if [ "$tool" = python3-xlib ]; then
    /usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "$e2e_name: python3-xlib not installed; skipped"; exit 77; }
  else
    command -v "$tool" >/dev/null || { echo "$e2e_name: $tool not installed; skipped"; exit 77; }
  fi
done
work=$(mktemp -d)
e2e_on_exit() { :; }
trap 'e2e_on_exit; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
e2e_finish() {
  [ "$failures" -eq 0 ] && echo "$e2e_name: all checks passed"
  exit $((failures > 0))
}
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@"; }
export PYTHONPATH="$e2e_dir${PYTHONPATH:+:$PYTHONPATH}"
export py=/usr/bin/python3
export xrun=$e2e_dir/xrun

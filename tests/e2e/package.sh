#!/usr/bin/env bash
# The Debian package made from the build tree: its control fields, its
# dependencies as worked out from the binary (the SDL2 runtime, never a -dev
# package), its files, and the packaged program answering --version from an
# unpacked root without a display.
# Usage: package.sh <ornavel> <repo-root> [<screen_dump>]    (exit 77: skipped)
set -uo pipefail
ornavel=${1:?usage: package.sh <ornavel> <repo-root>}
root=${2:?usage: package.sh <ornavel> <repo-root>}
build=$(cd "$(dirname "$ornavel")" && pwd)
cache=$build/CMakeCache.txt

for tool in dpkg-deb dpkg-shlibdeps zcat; do
  command -v "$tool" >/dev/null || { echo "package: $tool not installed; skipped"; exit 77; }
done
[ -f "$cache" ] && [ -f "$build/CPackConfig.cmake" ] ||
  { echo "FAIL: no CMakeCache.txt and CPackConfig.cmake beside $ornavel" >&2; exit 1; }
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$cache" | head -n 1; }
cpack=$(cache_value CMAKE_CPACK_COMMAND)
[ -x "$cpack" ] || cpack=$(command -v cpack) || { echo "package: cpack not found; skipped"; exit 77; }
version=$(cache_value CMAKE_PROJECT_VERSION)
release=$(cache_value CMAKE_PROJECT_VERSION_MAJOR).$(cache_value CMAKE_PROJECT_VERSION_MINOR)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# --- Build the package; the build tree is only read ----------------------------
if ! timeout 50 "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
    >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
debs=("$work"/out/*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one .deb, found: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }

# --- Control fields -----------------------------------------------------------
[ "$(field Package)" == ornavel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" == "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[ "$(field Maintainer)" == "The Ornavel authors" ] || fail "Maintainer is '$(field Maintainer)'"
case $(field Section) in
  games | science) ;;
  *) fail "Section is '$(field Section)'" ;;
esac
[ "$(field Architecture)" == "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)'"
[ -n "$(field Description)" ] || fail "no Description"

# Depends: every alternative's package name, one a line.
depends=$(field Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/^ *([^ (]+).*/\1/' | sed '/^$/d')
grep -qx 'libsdl2-2.0-0' <<<"$names" || fail "Depends does not name libsdl2-2.0-0: $depends"
grep -qx 'libc6' <<<"$names" || fail "Depends was not worked out from the binary (no libc6): $depends"
if grep -q -- '-dev$' <<<"$names"; then fail "Depends names a -dev package: $depends"; fi

# --- Files --------------------------------------------------------------------
dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: dpkg-deb -x failed" >&2; exit 1; }
installed=$work/root/usr/bin/ornavel
[ -x "$installed" ] || fail "no executable usr/bin/ornavel"
cmp -s "$work/root/usr/share/ornavel/elements.csv" "$root/data/elements.csv" ||
  fail "usr/share/ornavel/elements.csv is missing or differs from data/elements.csv"
for source in README.md docs/table-format.md; do
  doc=usr/share/doc/ornavel/$(basename "$source")
  cmp -s "$work/root/$doc" "$root/$source" || fail "$doc is missing or differs from $source"
done
man_dir=$work/root/usr/share/man/man1
if [ -f "$man_dir/ornavel.1.gz" ]; then
  zcat "$man_dir/ornavel.1.gz" | cmp -s - "$build/ornavel.1" || fail "the packaged manual page differs from the build's ornavel.1"
elif [ -f "$man_dir/ornavel.1" ]; then
  cmp -s "$man_dir/ornavel.1" "$build/ornavel.1" || fail "the packaged manual page differs from the build's ornavel.1"
else
  fail "no manual page in usr/share/man/man1"
fi
# A run path into the build tree must not reach the package.
if command -v readelf >/dev/null && [ -f "$installed" ]; then
  if readelf -d "$installed" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "the packaged binary still looks for libraries in the build tree"
  fi
fi

# --- The packaged program runs from the unpacked root -------------------------
# No display at all: answering --version must not need one (it would end with
# the fatal report and 255 if it tried to open the window).
if [ -x "$installed" ]; then
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    timeout 10 "$installed" --version </dev/null >"$work/version.out" 2>"$work/version.err")
  rc=$?
  [ "$rc" -eq 0 ] || fail "--version: exit code $rc; stdout: $(cat "$work/version.out"); stderr: $(cat "$work/version.err")"
  grep -qE "^Ornavel ${release//./\\.} \(build ${version//./\\.}[^)]*\)$" "$work/version.out" ||
    fail "--version printed '$(cat "$work/version.out")', expected 'Ornavel $release (build $version...)'"
  [ "$(wc -l <"$work/version.out")" -eq 1 ] || fail "--version printed more than one line"
  [ ! -s "$work/version.err" ] || fail "--version wrote to standard error: $(cat "$work/version.err")"
fi

[ "$failures" -eq 0 ] && echo "package: $(basename "$deb"): all checks passed"
exit $((failures > 0))

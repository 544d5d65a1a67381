#!/usr/bin/env bash
# The Debian package made from the build tree: its control fields, its
# dependencies as worked out from the binary (the SDL2 runtime, never a -dev
# package), its files (documents whose links resolve, the copyright file, the
# changelog, the desktop entry and the icons), lintian's verdict, and the
# packaged program answering --version from an unpacked root without a display.
# Usage: package.sh <ornavel> <repo-root> [<screen_dump>]
# Exit 77 (skipped) when the Debian tools are missing; when only lintian or
# desktop-file-validate is, every other check runs first.
. "$(dirname "$0")/lib.sh" package dpkg-deb dpkg-shlibdeps zcat
ornavel=${1:?usage: package.sh <ornavel> <repo-root>}
root=${2:?usage: package.sh <ornavel> <repo-root>}
build=$(cd "$(dirname "$ornavel")" && pwd)
cache=$build/CMakeCache.txt

[ -f "$cache" ] && [ -f "$build/CPackConfig.cmake" ] ||
  { echo "FAIL: no CMakeCache.txt and CPackConfig.cmake beside $ornavel" >&2; exit 1; }
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$cache" | head -n 1; }
cpack=$(cache_value CMAKE_CPACK_COMMAND)
[ -x "$cpack" ] || cpack=$(command -v cpack) || { echo "package: cpack not found; skipped"; exit 77; }
version=$(cache_value CMAKE_PROJECT_VERSION)
release=$(cache_value CMAKE_PROJECT_VERSION_MAJOR).$(cache_value CMAKE_PROJECT_VERSION_MINOR)
debian_version=$version-$(cache_value ORNAVEL_DEBIAN_REVISION)
maintainer=$(cache_value ORNAVEL_MAINTAINER)
prefix=$(cache_value CMAKE_INSTALL_PREFIX)
if [ "$prefix" != /usr ]; then
  echo "FAIL: the build installs under '$prefix'; the Debian package installs under /usr," \
    "where the program looks for its table: configure with -DCMAKE_INSTALL_PREFIX=/usr" >&2
  exit 1
fi

skipped=()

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
[ "$(field Version)" == "$debian_version" ] ||
  fail "Version is '$(field Version)', expected the project's $version and the Debian revision: $debian_version"
[ "$(field Maintainer)" == "$maintainer" ] || fail "Maintainer is '$(field Maintainer)', expected '$maintainer'"
[[ $maintainer == "The Ornavel authors <"*@*">" ]] || fail "Maintainer '$maintainer' is not the authors with an address"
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
# The EGL stand-in for Wayland windows, where the installed program looks for it.
stand_in=$(find "$work/root/usr/lib" -path '*/ornavel/egl-stand-in.so' -type f)
if [ -z "$stand_in" ]; then
  fail "no usr/lib/<arch>/ornavel/egl-stand-in.so"
elif ! grep -qaF "${stand_in#"$work/root"}" "$installed"; then
  fail "usr/bin/ornavel does not name ${stand_in#"$work/root"}"
fi
docs=$work/root/usr/share/doc/ornavel
for source in docs/table-format.md docs/chart.png packaging/copyright; do
  doc=usr/share/doc/ornavel/$(basename "$source")
  cmp -s "$work/root/$doc" "$root/$source" || fail "$doc is missing or differs from $source"
done
# The installed README lies beside the documents it links to.
sed -e 's|](docs/|](|g' -e 's|](LICENSE)|](copyright)|g' "$root/README.md" | cmp -s - "$docs/README.md" ||
  fail "usr/share/doc/ornavel/README.md is missing or is not README.md with its links made local"
if [ -f "$docs/README.md" ]; then
  links=$(grep -oE '\]\([^)#]+' "$docs/README.md" | sed 's/^](//' | grep -vE '^[a-z]+:' | sort -u)
  [ -n "$links" ] || fail "the installed README links to nothing (expected its picture and documents)"
  for link in $links; do
    [ -f "$docs/$link" ] || fail "the installed README links to $link, which is not installed"
  done
fi
# A machine-readable copyright file that gives the licence and the table's source.
copyright=$docs/copyright
if [ -f "$copyright" ]; then
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file does not start with the DEP-5 Format line"
  grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat (MIT) licence"
  grep -qx 'Files: data/elements.csv' "$copyright" || fail "the copyright file has no paragraph for data/elements.csv"
  grep -q 'NUBASE2020' "$copyright" && grep -q 'Chinese Physics C 45, 030001' "$copyright" ||
    fail "the copyright file does not cite NUBASE2020"
  grep -q 'MIT License' "$root/LICENSE" || fail "LICENSE is not the MIT licence"
fi
# The changelog: compressed without a name or a time, its first entry this version.
changelog=$docs/changelog.Debian.gz
if [ -f "$changelog" ]; then
  head -n 1 <(zcat "$changelog") | grep -q "^ornavel ($debian_version) " ||
    fail "the changelog's first entry is not for $debian_version: $(zcat "$changelog" | head -n 1)"
  header=$(od -An -tx1 -N8 "$changelog" | tr -d ' \n')
  [ "${header:6:10}" == 0000000000 ] || fail "changelog.Debian.gz holds a file name or a time (gzip -n)"
else
  fail "no usr/share/doc/ornavel/changelog.Debian.gz"
fi

# --- Desktop entry and icons --------------------------------------------------
entry=$work/root/usr/share/applications/ornavel.desktop
if [ -f "$entry" ]; then
  key() { sed -n "s/^$1=//p" "$entry"; }
  # Started from a menu, the program draws the shipped table.
  [ "$(key Exec)" == "ornavel --window-input /usr/share/ornavel/elements.csv" ] &&
    [ -f "$work/root/usr/share/ornavel/elements.csv" ] ||
    fail "the desktop entry's Exec is '$(key Exec)', not the program with the installed table and the window's input"
  [ "$(key Terminal)" == false ] || fail "the desktop entry's Terminal is '$(key Terminal)': the window takes the answer"
  [ "$(key Icon)" == ornavel ] || fail "the desktop entry's Icon is '$(key Icon)'"
  [[ $(key Categories) == *Science\;* && $(key Categories) == *Education\;* ]] ||
    fail "the desktop entry's Categories are '$(key Categories)'"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" >"$work/desktop.txt" 2>&1 || fail "desktop-file-validate: $(cat "$work/desktop.txt")"
    if grep -vE ': hint: .*more than one main category' "$work/desktop.txt" | grep -q .; then
      fail "desktop-file-validate: $(cat "$work/desktop.txt")"
    fi
  else
    skipped+=("desktop-file-validate not installed")
  fi
else
  fail "no usr/share/applications/ornavel.desktop"
fi
sizes="16 22 24 32 48 64 128 256"
for size in $sizes; do
  icon=usr/share/icons/hicolor/${size}x${size}/apps/ornavel.png
  if [ -f "$work/root/$icon" ]; then
    # A PNG: the signature, then IHDR with the width and the height.
    bytes=$(od -An -tx1 -N24 "$work/root/$icon" | tr -d ' \n')
    want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")
    [ "$bytes" == "$want" ] || fail "$icon is not a ${size}x${size} PNG"
  else
    fail "no $icon"
  fi
done
scalable=usr/share/icons/hicolor/scalable/apps/ornavel.svg
cmp -s "$work/root/$scalable" "$root/packaging/icons/ornavel.svg" || fail "$scalable is missing or differs from packaging/icons/ornavel.svg"
# The PNGs and the window's icon are what tools/make_icons.sh makes of the SVG now.
if command -v rsvg-convert >/dev/null && command -v convert >/dev/null; then
  if "$root/tools/make_icons.sh" "$work/icons" >"$work/icons.log" 2>&1; then
    for size in $sizes; do
      icon=usr/share/icons/hicolor/${size}x${size}/apps/ornavel.png
      cmp -s "$work/root/$icon" "$work/icons/ornavel-$size.png" ||
        fail "$icon is not what tools/make_icons.sh makes of packaging/icons/ornavel.svg: run it"
    done
    cmp -s "$work/icons/ornavel-window-icon.inc" "$root/packaging/icons/ornavel-window-icon.inc" ||
      fail "packaging/icons/ornavel-window-icon.inc is not what tools/make_icons.sh makes: run it"
  else
    fail "tools/make_icons.sh failed: $(cat "$work/icons.log")"
  fi
else
  skipped+=("rsvg-convert or ImageMagick not installed (the icons against their SVG)")
fi
# The window's icon: sizes 16, 32 and 48, each its width, height and as many pixels.
if ! "$py" "$e2e_dir/window_icon_data.py" "$root/packaging/icons/ornavel-window-icon.inc"
then
  fail "packaging/icons/ornavel-window-icon.inc does not hold the sizes 16, 32 and 48 with their pixels"
fi

# --- Software centres: AppStream metadata -------------------------------------
metainfo=$(find "$work/root/usr/share/metainfo" -name '*.metainfo.xml' 2>/dev/null | head -n 1)
if [ -n "$metainfo" ]; then
  id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
  [ "$(basename "$metainfo")" == "$id.metainfo.xml" ] || fail "$(basename "$metainfo") is not named after its id '$id'"
  grep -qF '<launchable type="desktop-id">ornavel.desktop</launchable>' "$metainfo" || fail "the metadata launches no ornavel.desktop"
  grep -qF '<project_license>MIT</project_license>' "$metainfo" || fail "the metadata names no MIT licence"
  grep -qE '<image>https://[^<]*/docs/chart\.png</image>' "$metainfo" || fail "the metadata's screenshot is not the README's docs/chart.png"
  grep -q '<description>' "$metainfo" || fail "the metadata has no description"
  grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metadata's release is not $version"
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.txt" 2>&1 ||
      fail "appstreamcli validate: $(cat "$work/appstream.txt")"
  else
    skipped+=("appstreamcli not installed")
  fi
else
  fail "no AppStream metadata in usr/share/metainfo"
fi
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
  head -n 1 "$work/version.out" | grep -qE "^Ornavel ${release//./\\.} \(build ${version//./\\.}[^)]*\)$" ||
    fail "--version printed '$(cat "$work/version.out")', expected 'Ornavel $release (build $version...)' first"
  sed -n 2p "$work/version.out" | grep -qxF "Copyright (C) 2026 The Ornavel authors" ||
    fail "--version's second line is not the copyright: $(cat "$work/version.out")"
  [ ! -s "$work/version.err" ] || fail "--version wrote to standard error: $(cat "$work/version.err")"
fi

# Started where there is no table, the packaged program names the installed
# one (--export needs no display).
if [ -x "$installed" ]; then
  mkdir "$work/empty"
  (cd "$work/empty" && timeout 10 "$installed" --export out.png </dev/null >/dev/null 2>"$work/empty.err")
  want="ornavel: no elements.csv in $(cd "$work/empty" && pwd -P); the shipped chart: ornavel /usr/share/ornavel/elements.csv"
  [ "$(cat "$work/empty.err")" == "$want" ] || fail "run without a table: standard error was '$(cat "$work/empty.err")', expected '$want'"
fi

# --- lintian: no error, no warning, no information tag (-I: the hardening
# flags among them) --------------------------------------------------------------
if command -v lintian >/dev/null; then
  # A sanitizer or Debug build has no fortified functions: _FORTIFY_SOURCE
  # needs optimisation and does not go with the sanitizers
  # (cmake/hardening.cmake). The package is made from the release build.
  suppress=()
  if [ "$(cache_value ORNAVEL_SANITIZE)" == ON ] || [ "$(cache_value CMAKE_BUILD_TYPE)" == Debug ]; then
    suppress=(--suppress-tags hardening-no-fortify-functions)
  fi
  if ! lintian -I --fail-on error,warning,info "${suppress[@]}" --tag-display-limit 0 "$deb" \
      >"$work/lintian.txt" 2>"$work/lintian.err"; then
    fail "lintian -I: $(cat "$work/lintian.txt" "$work/lintian.err")"
  fi
  if grep -q 'hardening-' "$work/lintian.txt"; then fail "lintian -I: $(grep 'hardening-' "$work/lintian.txt")"; fi
else
  skipped+=("lintian not installed")
fi

# cpack started anywhere writes into the build directory, never the sources.
grep -qxF "set(CPACK_PACKAGE_DIRECTORY \"$build\")" "$build/CPackConfig.cmake" ||
  fail "CPackConfig.cmake does not put cpack's files in the build directory"

if [ "$failures" -gt 0 ]; then exit 1; fi
if ((${#skipped[@]})); then
  printf 'package: other checks passed; skipped: %s\n' "${skipped[@]}"
  exit 77
fi
echo "package: $(basename "$deb"): all checks passed"

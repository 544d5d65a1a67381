# Writes the README for the installed documents, which lie side by side: a
# link to docs/<file> becomes a link to <file>, and the licence is the one the
# copyright file gives (Debian installs no separate licence file).
# Usage: cmake -DSOURCE=README.md -DTARGET=<output> -P installed_readme.cmake
file(READ "${SOURCE}" text)
string(REPLACE "](docs/" "](" text "${text}")
string(REPLACE "](LICENSE)" "](copyright)" text "${text}")
file(WRITE "${TARGET}" "${text}")

#!/bin/sh
# Builds the Windows key layer with a small Win32 target (wine_target.cpp) using mingw-w64 and
# runs it under wine on a virtual X display: the real injector's keys into a real edit control.
#   wine_test.sh SOURCE-DIR
set -u
src=$1
skip() { echo "SKIP: $*"; exit 77; }
command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 || skip "x86_64-w64-mingw32-g++ is not installed"
WINE=$(command -v wine64 || command -v wine || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; })
[ -n "$WINE" ] || skip "wine64 is not installed"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Werror -static -O1 -I"$src" \
  "$src/tests/windows/wine_target.cpp" "$src/way_in/windows/windows_injector.cpp" "$src/delivery/key_strokes.cpp" \
  "$src/delivery/code_content.cpp" \
  -o "$work/wine_target.exe" -luser32 -lgdi32 || exit 1

# A prefix of its own, without the .NET and browser add-ons it would offer to download.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$src/tests/gui/with-x.sh" sh -c '
  "$0" wineboot --init >/dev/null 2>&1
  timeout 120 "$0" "$1"
  rc=$?
  "${0%/*}/wineserver64" -k 2>/dev/null || wineserver -k 2>/dev/null
  exit $rc' "$WINE" "$work/wine_target.exe"

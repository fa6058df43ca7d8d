#!/bin/sh
# The Windows pieces, checked with Debian's mingw-w64 tools: the key injector compiles against
# the Windows headers, and the resource script compiles to the icon group, version and manifest.
#   build_check.sh SOURCE-DIR
set -eu
src=$1
for tool in x86_64-w64-mingw32-g++ x86_64-w64-mingw32-windres python3; do
  command -v $tool >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Werror -c "$src/way_in/windows/windows_injector.cpp" \
  -I"$src" -o "$out/windows_injector.o"
x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Werror -c "$src/delivery/key_strokes.cpp" \
  -I"$src" -o "$out/key_strokes.o"
x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Werror -c "$src/delivery/code_content.cpp" \
  -I"$src" -o "$out/code_content.o"
echo "ok: the Windows key injector and the rules of a code's content compile"

(cd "$src/resources/windows" && x86_64-w64-mingw32-windres -i fyro.rc -O res -o "$out/fyro.res")
python3 "$src/tests/windows/res_check.py" "$out/fyro.res"

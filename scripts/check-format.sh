#!/bin/sh
# Fails when a C++ file differs from what .clang-format makes of it.
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find app ui serial delivery way_in tests bench -name '*.cpp' -o -name '*.h')
bad=0
for f in $files; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (run 'make format')"
    bad=1
  fi
done
[ $bad -eq 0 ] && echo "format: ok"
exit $bad

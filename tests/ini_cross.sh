#!/bin/sh
# The Qt 5 and the Qt 6 build on each other's settings files: each reads what the other wrote,
# both read a file typed with a UTF-8 editor alike, and both write the same escaped form.
#   ini_cross.sh FYRO-QT5 FYRO-QT6
set -u
a=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
b=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
for f in "$a" "$b"; do
  [ -x "$f" ] || { echo "SKIP: $f is not built"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# run FYRO FILE OUT: starts FYRO on FILE (copied to a directory of its own), ends it as a
# log-out does, and keeps what it wrote as OUT.
run() {
  d=$(mktemp -d -p "$work")
  cp "$2" "$d/fyro.ini"
  (cd "$d" && QT_QPA_PLATFORM=offscreen exec "$1" >"$d/said" 2>&1) &
  pid=$!
  sleep 1.5
  kill -TERM $pid
  wait $pid || fail "$1 ended with $?: $(cat "$d/said")"
  cp "$d/fyro.ini" "$3"
}
ascii_only() { ! LC_ALL=C grep -q '[^ -~]' "$1"; }

printf '[config]\nprefix=東京\nsuffix=é\nendkey1=↑\nendkey2="→ "\n[delivery]\ncodepage=GBK\ntypein=xterm, Ütermin\n' >"$work/hand.ini"
run "$a" "$work/hand.ini" "$work/by5"
run "$b" "$work/hand.ini" "$work/by6"
# The groups a build writes are in the escaped form; the others stay as the user wrote them.
written() { sed '/^\[delivery\]/,$d' "$1" >"$1.own"; echo "$1.own"; }
ascii_only "$(written "$work/by5")" && ascii_only "$(written "$work/by6")" ||
  fail "a build wrote bytes beyond ASCII: $(cat "$work/by5" "$work/by6")"
grep -q '^typein=xterm, Ütermin$' "$work/by5" || fail "the [delivery] group was not kept as written: $(cat "$work/by5")"
cmp -s "$work/by5" "$work/by6" || fail "the builds wrote different files: $(diff "$work/by5" "$work/by6")"
grep -q '^prefix=\\x6771\\x4eac$' "$work/by5" && grep -q '^endkey1=\\x2191$' "$work/by5" &&
  grep -q '^endkey2="\\x2192 "$' "$work/by5" || fail "the hand-written values came back wrong: $(cat "$work/by5")"
echo "ok: both builds read a hand-written UTF-8 file alike and write the same escaped file"

run "$b" "$work/by5" "$work/5then6"
run "$a" "$work/by6" "$work/6then5"
cmp -s "$work/by5" "$work/5then6" || fail "Qt 6 misread what Qt 5 wrote: $(diff "$work/by5" "$work/5then6")"
cmp -s "$work/by6" "$work/6then5" || fail "Qt 5 misread what Qt 6 wrote: $(diff "$work/by6" "$work/6then5")"
echo "ok: each build reads the other's file and writes it back unchanged"

#!/bin/sh
# Fyro at work on a machine without a display: a virtual display, a virtual code reader on a
# pseudo-terminal standing in for /dev/ttyS0, Fyro with that port open, and a text area that
# has the focus. A few sample codes are scanned; the script prints what the text area received,
# saves a screenshot, and stops everything it started.
#   demo.sh PATH-TO-FYRO PATH-TO-TARGET SCREENSHOT
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tests/gui/lib.sh"
FYRO=$(absolute "$1")
TARGET=$(absolute "$2")
SHOT=$3

if [ -z "${FYRO_DEMO_INSIDE:-}" ]; then
  # The reader has to be a port Fyro lists, which means a real device node: in a mount namespace
  # of the demo's own, the pseudo-terminal is bound over /dev/ttyS0; the machine's is untouched.
  ns=$(private_mounts)
  if have_ttyS0 && [ -n "$ns" ]; then
    FYRO_DEMO_INSIDE=1 exec $ns "$here/tests/gui/with-x.sh" "$0" "$@"
  fi
  echo "This machine has no /dev/ttyS0 to stand a virtual reader in for, or cannot make a mount"
  echo "namespace; showing the dialog only."
  FYRO_DEMO_INSIDE=look exec "$here/tests/gui/with-x.sh" "$0" "$@"
fi

work=$(mktemp -d)
pids=""
cleanup() {
  # shellcheck disable=SC2086
  kill $pids 2>/dev/null
  wait 2>/dev/null
  umount /dev/ttyS0 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }

if [ "$FYRO_DEMO_INSIDE" = look ]; then
  (cd "$work" && exec "$FYRO") &
  pids="$pids $!"
  wait_for '[ -n "$(window "^Fyro v1.0$")" ]' 100
  sleep 0.5
  import -window root "$SHOT"
  echo "Screenshot: $SHOT"
  exit 0
fi

start_reader "$work" "$here/tests/e2e/fake_reader.py"
case $? in
  1) echo "the virtual reader did not start"; exit 1 ;;
  2) echo "cannot bind the reader over /dev/ttyS0"; exit 1 ;;
esac

cat >"$work/fyro.ini" <<'EOF'
[comm]
port=ttyS0
baud=9600
[config]
encoding=UTF8
prefix=
suffix=
endkey1=Enter
endkey2=-NULL-
[other]
language=0
waittimes=40000
EOF
"$TARGET" lines "$work/received.txt" &
pids="$pids $!"
wait_for '[ -n "$(window "^fyro-target$")" ]' 100 || { echo "the text area did not start"; exit 1; }
T=$(window "^fyro-target$")
xdotool windowmove "$T" 420 200
(cd "$work" && exec "$FYRO") &
pids="$pids $!"
wait_for '[ -n "$(window "^Fyro v1.0$")" ]' 100 || { echo "Fyro did not start"; exit 1; }
W=$(window "^Fyro v1.0$")
xdotool windowmove "$W" 120 200
sleep 0.5
xdotool windowactivate --sync "$W"
xdotool key alt+o
sleep 0.5
xdotool windowactivate --sync "$T"
sleep 0.3

echo "Fyro has the virtual reader on ttyS0 open; a text area has the keyboard focus."
set -- "4006381333931" "ABC-12345" "Grüße aus Köln" "東京 2026" "€ 12,50"
for code in "$@"; do
  printf '%s\n' "$code" >"$work/codes"
  sleep 0.3
done
codes=$#
wait_for '[ "$(grep -c "" "$work/received.txt" 2>/dev/null)" -ge $codes ]' 100
sleep 0.3
import -window root "$SHOT"

n=0 good=0
for code in "$@"; do
  n=$((n + 1))
  got=$(sed -n "${n}p" "$work/received.txt" 2>/dev/null)
  if [ "$got" = "$code" ]; then mark="ok"; good=$((good + 1)); else mark="DIFFERENT"; fi
  printf '  scanned "%s"  ->  text area got "%s"  %s\n' "$code" "$got" "$mark"
done
echo "$good of $n codes arrived as scanned."
echo "Screenshot: $SHOT"
[ $good -eq $n ]

#!/bin/sh
# The real program under a window manager and a tray host, driven as a user would with xdotool:
# minimise into the tray, right click for the menu, click to come back, Quit from the menu.
# Then, with no tray host, minimising leaves the dialog reachable.
#   tray_test.sh PATH-TO-FYRO
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
FYRO=$(absolute "$1")
if [ -z "${FYRO_IN_X:-}" ]; then
  FYRO_IN_X=tray "$here/with-x.sh" --tray "$0" "$@" || exit $?
  FYRO_IN_X=notray exec "$here/with-x.sh" "$0" "$@"
fi
command -v xdotool >/dev/null || skip "xdotool is not installed"

fail() { echo "FAIL: $*"; [ -n "${shots:-}" ] && import -window root "$shots/fail-$FYRO_IN_X.png" 2>/dev/null; exit 1; }

dir=$(mktemp -d)
shots=${FYRO_SHOTS:-$dir}
cd "$dir" || exit 1
"$FYRO" >"$dir/out.txt" 2>&1 &
pid=$!
W=""; wait_for 'W=$(xdotool search --onlyvisible --name "^Fyro v1.0$" | head -1); [ -n "$W" ]'
[ -n "$W" ] || fail "no dialog"
sleep 0.5

if [ "$FYRO_IN_X" = notray ]; then
  xdotool windowminimize "$W"
  sleep 0.7
  kill -0 $pid 2>/dev/null || fail "program ended on minimise"
  xprop -id "$W" WM_STATE | grep -qi iconic || fail "not an ordinary minimised window"
  xdotool windowactivate "$W" 2>/dev/null
  wait_for "mapped $W" || fail "minimised dialog could not be brought back without a tray"
  ok "without a tray the minimised dialog stays reachable"
  wmctrl -i -c "$W"
  wait $pid
  rc=$?
  [ $rc -eq 0 ] || fail "exit code $rc"
  ok "closed with exit code 0"
  exit 0
fi

[ -z "$(icon)" ] || fail "tray icon shown at start"
ok "at start the dialog is on screen and there is no tray icon"

xdotool windowminimize "$W"
wait_for '! mapped $W' || fail "dialog still on screen after minimise"
wait_for '[ -n "$(icon)" ]' || { xwininfo -root -tree | grep -B2 -A3 panel; fail "no tray icon after minimise"; }
I=$(icon)
ok "minimised: dialog hidden, icon in the tray"
import -window root "$shots/tray.png" 2>/dev/null

before=$(xdotool search --onlyvisible --class fyro | wc -l)
xdotool mousemove --window "$I" 10 10 click 3
wait_for '[ $(xdotool search --onlyvisible --class fyro | wc -l) -gt $before ]' 150 || fail "right click opened no menu"
mapped "$W" && fail "right click restored the dialog"
ok "right click opens the menu and leaves the dialog in the tray"
import -window root "$shots/tray-menu.png" 2>/dev/null
xdotool key Escape
sleep 0.4

xdotool mousemove --window "$I" 10 10 click 1
wait_for "mapped $W" || fail "click on the icon did not bring the dialog back"
wait_for '[ -z "$(icon)" ]' || fail "icon still in the tray after restore"
wait_for '[ "$(xdotool getwindowfocus)" = "$W" ]' || fail "restored dialog has no focus"
ok "a click brings the dialog back with the focus and takes the icon away"

xdotool windowminimize "$W"
wait_for '[ -n "$(icon)" ]' || fail "no icon on the second minimise"
tray_menu q || fail "right click opened no menu the second time"
wait $pid
rc=$?
[ $rc -eq 0 ] || fail "Quit gave exit code $rc"
[ -z "$(icon)" ] || fail "icon left in the tray after Quit"
keys=$(grep -c '=' "$dir/fyro.ini" 2>/dev/null)
[ "$keys" = 9 ] || fail "fyro.ini holds $keys keys, not 9"
ok "Quit from the tray menu ends the program with 0 and writes all nine keys"

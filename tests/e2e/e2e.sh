#!/bin/sh
# The real program as a user meets it, on a virtual display with a window manager and a tray
# host, driven with xdotool. Its serial port is a real listed device, /dev/ttyS0, over which a
# pseudo-terminal is bind-mounted in a mount namespace of the test's own; a fake code reader
# sends codes into it, and a small target program receives what Fyro types.
#   e2e.sh PATH-TO-FYRO PATH-TO-TARGET [SHOTS-DIR]
# Exits 77 (skipped) with the reason when the machine cannot do a step.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../gui/lib.sh"
FYRO=$(absolute "$1")
TARGET=$(absolute "$2")
SHOTS=${3:-$(dirname "$FYRO")/e2e-shots}

if [ -z "${FYRO_E2E_INSIDE:-}" ]; then
  have_ttyS0 || skip "no /dev/ttyS0 to stand the test's line in for"
  command -v python3 >/dev/null || skip "python3 is not installed"
  mkdir -p "$SHOTS"
  ns=$(private_mounts)
  [ -n "$ns" ] || skip "cannot make a mount namespace here (unshare -m, or unshare -r -m)"
  FYRO_E2E_INSIDE=1 exec $ns "$here/../gui/with-x.sh" --tray "$0" "$@"
fi
for tool in xdotool wmctrl xwininfo import; do
  command -v $tool >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
pids=""
cleanup() {
  # shellcheck disable=SC2086
  kill $pids ${fpid:-} 2>/dev/null
  wait 2>/dev/null
  umount /dev/ttyS0 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The reader, and its line over /dev/ttyS0.
start_reader "$work" "$here/fake_reader.py"
case $? in
  1) fail "the fake reader made no line" ;;
  2) skip "cannot bind $(cat "$work/line") over /dev/ttyS0" ;;
esac
scan() { printf '%s\n' "$1" >"$work/codes"; }

# start_fyro DIR: starts the program in DIR (where its fyro.ini lives) and finds its dialog.
start_fyro() {
  (cd "$1" && exec "$FYRO" >"$1/out.txt" 2>&1) &
  fpid=$!
  W=""
  wait_for 'W=$(xdotool search --onlyvisible --name "^Fyro v1.0$" | head -1); [ -n "$W" ]' 100 || fail "no dialog"
  sleep 0.3
}
# end_fyro: waits for the program to end and checks its exit code.
end_fyro() {
  i=0
  while kill -0 $fpid 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "program did not end"
    sleep 0.1
  done
  wait $fpid
  rc=$?
  [ $rc -eq 0 ] || fail "exit code $rc"
}
start_target() {
  out=$work/target.txt
  rm -f "$out"
  "$TARGET" fields "$out" &
  tpid=$!
  pids="$pids $tpid"
  T=""
  wait_for 'T=$(xdotool search --onlyvisible --name "^fyro-target$" | head -1); [ -n "$T" ]' 100 || fail "no target"
}
focus() {
  want=$1
  xdotool windowactivate --sync "$want" 2>/dev/null
  wait_for '[ "$(xdotool getwindowfocus)" = "$want" ]'
}
value() { grep "^$1=" "$work/target.txt" 2>/dev/null | cut -d= -f2-; }
menu() {
  # Right click on the tray icon, then the key of a menu entry.
  [ -n "$(icon)" ] || fail "no tray icon"
  tray_menu "$1" || fail "right click on the tray icon opened no menu"
}

# 1. First start: defaults on screen, all nine keys written at exit.
mkdir "$work/first"
start_fyro "$work/first"
shot first-start
# It draws nothing with OpenGL, so no GL driver is loaded (the software one is most of a
# Qt program's start-up and memory where there is no driver).
if grep -q -E 'swrast_dri|libLLVM|_dri\.so' "/proc/$fpid/maps"; then
  fail "OpenGL libraries loaded: $(grep -o -E '[^/]*(swrast_dri|libLLVM|_dri\.so)[^ ]*' "/proc/$fpid/maps" | sort -u | tr '\n' ' ')"
fi
wmctrl -i -c "$W"
end_fyro
ini=$work/first/fyro.ini
[ "$(grep -c '=' "$ini")" = 9 ] || fail "first exit wrote $(grep -c '=' "$ini") keys, not 9"
grep -q '^waittimes=40000$' "$ini" && grep -q '^language=0$' "$ini" && grep -q '^port=ttyS0$' "$ini" ||
  fail "first exit wrote $(tr '\n' ' ' <"$ini")"
ok "first start lists ttyS0, loads no OpenGL, and writes all nine keys on exit"

# 2. Saved choices come back and are used: Open with Alt+O, a scan arrives with prefix, suffix
#    and both end keys.
mkdir "$work/saved"
cat >"$work/saved/fyro.ini" <<'EOF'
[comm]
port=ttyS0
baud=115200
[config]
encoding=UTF8
prefix=<
suffix=>
endkey1=Tab
endkey2=Enter
[other]
language=0
waittimes=20000
EOF
start_target
start_fyro "$work/saved"
focus "$W" || fail "dialog has no focus"
xdotool key alt+o
sleep 0.5
shot opened
rm -f "$work/line.settings"
scan '!settings'
wait_for '[ -s "$work/line.settings" ]' || fail "the fake reader did not report the line settings"
grep -q '^speed 115200$' "$work/line.settings" || fail "the line is not at the saved 115200 baud: $(cat "$work/line.settings")"
focus "$T" || fail "target has no focus"
scan "SCAN-001-é"
wait_for '[ "$(value first)" = "<SCAN-001-é>" ] && [ "$(value focus)" = second ] && [ "$(value enters)" = 1 ]' ||
  fail "target holds $(tr '\n' ' ' <"$work/target.txt")"
ok "Alt+O opens the saved port at the saved rate; a scan arrives as <code>, then Tab, then Enter"
shot scanned

# 3. The tray: minimise, Close and Open from its menu, a click brings the dialog back, Quit.
xdotool windowminimize "$W"
wait_for '! mapped $W' || fail "dialog still on screen after minimise"
wait_for '[ -n "$(icon)" ]' || fail "no tray icon after minimise"
menu c # only an entry reading "Close" answers to c
focus "$T"
scan "LOST-ONE"
sleep 0.6
grep -q LOST "$work/target.txt" && fail "a code arrived after Close from the tray menu"
ok "Close from the tray menu closes the port"
menu o # and now the entry reads "Open" again
shot tray-reopened
focus "$T"
scan "SCAN-002"
wait_for '[ "$(value second)" = "<SCAN-002>" ]' || fail "target holds $(tr '\n' ' ' <"$work/target.txt")"
ok "Open from the tray menu opens it again; the entry's text switched each time"
xdotool mousemove --window "$(icon)" 10 10 click 1
wait_for "mapped $W" || fail "a click on the icon did not bring the dialog back"
wait_for '[ "$(xdotool getwindowfocus)" = "$W" ]' || fail "restored dialog has no focus"
ok "a click on the icon restores the dialog with the focus"
xdotool windowminimize "$W"
wait_for '[ -n "$(icon)" ]' || fail "no tray icon on the second minimise"
menu q
end_fyro
grep -q '^prefix=<$' "$work/saved/fyro.ini" && grep -q '^baud=115200$' "$work/saved/fyro.ini" ||
  fail "saved choices not written back: $(tr '\n' ' ' <"$work/saved/fyro.ini")"
ok "Quit from the tray menu ends with 0 and keeps the choices"
grep -q SCAN "$work/saved/out.txt" && fail "scanned data in the program's output: $(cat "$work/saved/out.txt")"
ok "no scanned data in the program's output"
kill $tpid 2>/dev/null

# 4. Ended from outside while the port is open (a log-out, kill): an ordinary exit, the choices
#    saved and the port's lock file gone, so the next start, by any user, can open it.
start_fyro "$work/saved"
focus "$W" || fail "dialog has no focus"
xdotool key alt+o
lock=""
wait_for 'for l in /var/lock/LCK..ttyS0 /run/lock/LCK..ttyS0 /tmp/LCK..ttyS0; do [ -e "$l" ] && lock=$l; done; [ -n "$lock" ]' ||
  echo "note: no lock file seen for the open port"
kill -TERM $fpid
end_fyro
[ -n "$lock" ] && [ -e "$lock" ] && fail "lock file $lock left behind"
grep -q '^prefix=<$' "$work/saved/fyro.ini" || fail "choices not saved on SIGTERM"
ok "SIGTERM with the port open ends with 0, saves the choices and lets go of the port's lock"

# 4b. Started with the session: [line] open=1 and --tray open the port with no window shown, at
#     the [line] rate, and a code goes into the focused target; --autostart writes an entry that
#     desktop-file-validate accepts, which starts just that, and removes it.
mkdir "$work/session"
printf '[comm]\nport=ttyS0\n[config]\nencoding=UTF8\nprefix=<\nsuffix=>\nendkey1=Tab\n[line]\nopen=1\nbaud=4800\n' \
  >"$work/session/fyro.ini"
start_target
focus "$T" || fail "target has no focus"
(cd "$work/session" && exec "$FYRO" --tray >"$work/session/out.txt" 2>&1) &
fpid=$!
wait_for '[ -n "$(icon)" ]' 100 || fail "no tray icon with --tray"
rm -f "$work/line.settings"
wait_for 'scan "!settings"; sleep 0.2; grep -q "^speed 4800$" "$work/line.settings" 2>/dev/null' 50 ||
  fail "open=1 did not open the port at 4800: $(cat "$work/line.settings" 2>/dev/null)"
[ -z "$(xdotool search --onlyvisible --name '^Fyro v1.0$')" ] || fail "--tray showed the dialog"
shot started-in-tray
focus "$T"
scan "SESSION-1"
wait_for '[ "$(value first)" = "<SESSION-1>" ] && [ "$(value focus)" = second ]' ||
  fail "target holds $(tr '\n' ' ' <"$work/target.txt")"
kill -TERM $fpid
end_fyro
kill $tpid 2>/dev/null
ok "open=1 and --tray: the port open at the [line] rate with no window shown, and a code typed"
(cd "$work/session" && XDG_CONFIG_HOME="$work/config" "$FYRO" --autostart on) >"$work/autostart.out" ||
  fail "--autostart on: $(cat "$work/autostart.out")"
entry=$work/config/autostart/fyro.desktop
grep -q "$entry" "$work/autostart.out" || fail "--autostart on did not say where: $(cat "$work/autostart.out")"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the autostart entry is not valid: $(cat "$entry")"
fi
grep -qx "Exec=\"$FYRO\" --tray" "$entry" && grep -qx "Path=$work/session" "$entry" ||
  fail "the autostart entry: $(cat "$entry")"
XDG_CONFIG_HOME="$work/config" "$FYRO" --autostart off >/dev/null && [ ! -e "$entry" ] ||
  fail "--autostart off left $entry"
ok "--autostart on writes a valid entry that starts fyro --tray here, and off removes it"

# 4c. A network reader: a second fake reader served by ser2net over RFC 2217. The port is listed
#     as written, the rate goes to the server (which sets its line to it), a code is typed; the
#     server stopped and started again is reconnected by itself, and said once.
command -v ser2net >/dev/null || fail "ser2net is not installed (scripts/install-deps.sh installs it)"
mkdir "$work/net"
mkfifo "$work/net/codes"
python3 "$here/fake_reader.py" "$work/net/codes" "$work/net/line" &
pids="$pids $!"
wait_for '[ -s "$work/net/line" ]' || fail "the network reader made no line"
netport=$((30000 + $$ % 20000))
printf 'connection: &reader\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%s\n  connector: serialdev,%s,9600n81,local\n' \
  "$netport" "$(cat "$work/net/line")" >"$work/net/ser2net.yaml"
start_server() {
  ser2net -n -c "$work/net/ser2net.yaml" >>"$work/net/ser2net.log" 2>&1 &
  spid=$!
  pids="$pids $spid"
  wait_for 'ss -ltn | grep -q "127.0.0.1:$netport "' 50 || fail "ser2net did not listen: $(cat "$work/net/ser2net.log")"
}
start_server
printf '[comm]\nport=rfc2217://127.0.0.1:%s\n[config]\nencoding=UTF8\nprefix=<\nsuffix=>\nendkey1=Enter\n[line]\nbaud=2400\n' \
  "$netport" >"$work/net/fyro.ini"
start_target
start_fyro "$work/net"
shot network-port
focus "$W" || fail "dialog has no focus"
xdotool key alt+o
netscan() { printf '%s\n' "$1" >"$work/net/codes"; }
rm -f "$work/net/line.settings"
wait_for 'netscan "!settings"; sleep 0.2; grep -q "^speed 2400$" "$work/net/line.settings" 2>/dev/null' 50 ||
  fail "ser2net's line is not at 2400: $(cat "$work/net/line.settings" 2>/dev/null) $(cat "$work/net/out.txt")"
focus "$T" || fail "target has no focus"
netscan "NET-1"
wait_for '[ "$(value first)" = "<NET-1>" ] && [ "$(value enters)" = 1 ]' ||
  fail "target holds $(tr '\n' ' ' <"$work/target.txt")"
kill $spid
wait $spid 2>/dev/null
wait_for 'grep -q "was lost" "$work/net/out.txt"' 50 || fail "the lost connection was not said: $(cat "$work/net/out.txt")"
start_server
# Back within the longest interval, 5 s; a code sent before the connection is made again was
# scanned while nobody listened, as on a closed port.
sleep 6
netscan "NET-2"
wait_for '[ "$(value first)" = "<NET-1><NET-2>" ] && [ "$(value enters)" = 2 ]' 50 ||
  fail "no code after the server came back: $(tr '\n' ' ' <"$work/target.txt") $(cat "$work/net/out.txt")"
[ "$(grep -c "was lost" "$work/net/out.txt")" = 1 ] || fail "the loss was said more than once: $(cat "$work/net/out.txt")"
kill -TERM $fpid
end_fyro
kill $spid $tpid 2>/dev/null
ok "rfc2217:// through ser2net: the port listed as written, the rate sent, a code typed, the server's restart reconnected and said once"

# 5. A failed open: the listed device is not a serial line at all.
umount /dev/ttyS0
mount --bind /dev/null /dev/ttyS0 || skip "cannot bind /dev/null over /dev/ttyS0"
# opens: LANGUAGE WARNING-TITLE: Open on the dialog, by keyboard, and expect the warning box.
failed_open() {
  mkdir "$work/fail$1"
  printf '[comm]\nport=ttyS0\n[other]\nlanguage=%s\n' "$1" >"$work/fail$1/fyro.ini"
  start_fyro "$work/fail$1"
  focus "$W" || fail "dialog has no focus"
  xdotool key Tab Tab space # from the port list to the Open button, in any language
  title=$2
  B=""
  wait_for 'B=$(xdotool search --onlyvisible --name "^$title\$" | head -1); [ -n "$B" ]' || fail "no \"$title\" box"
  shot "failed-open-language$1"
  xdotool key Return
  wait_for '! mapped $B' || fail "the box did not close"
  wmctrl -i -c "$W"
  end_fyro
}
failed_open 0 Warning
ok "a failed open says so in a warning box, and the program goes on"

# 6. Language 1: the same in Chinese.
failed_open 1 "警告"
grep -q '^language=1$' "$work/fail1/fyro.ini" || fail "language 1 not written back"
ok "language 1 shows the Chinese texts"
echo "screenshots in $SHOTS"

#!/bin/sh
# The real program with a line that comes and goes, ports it may not use, and settings files that
# are not what they should be. The line is a pseudo-terminal bound over /dev/ttyS0 in a mount
# namespace of the test's own, with a /run/lock of its own there too.
#   ports.sh PATH-TO-FYRO PATH-TO-TARGET [SHOTS-DIR]
# Exits 77 (skipped) with the reason when the machine cannot do a step.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../gui/lib.sh"
reachable_or_copy nobody "$here/$(basename "$0")" "$@"
FYRO=$(absolute "$1")
TARGET=$(absolute "$2")
SHOTS=${3:-$(dirname "$FYRO")/ports-shots}

if [ -z "${FYRO_PORTS_INSIDE:-}" ]; then
  have_ttyS0 || skip "no /dev/ttyS0 to stand the test's line in for"
  [ "$(id -u)" = 0 ] || skip "binding over /dev/ttyS0 and running as another user need root"
  command -v python3 >/dev/null || skip "python3 is not installed"
  command -v setpriv >/dev/null || skip "setpriv (util-linux) is not installed"
  mkdir -p "$SHOTS"
  ns=$(private_mounts)
  [ -n "$ns" ] || skip "cannot make a mount namespace here"
  FYRO_PORTS_INSIDE=1 exec $ns "$here/../gui/with-x.sh" "$0" "$@"
fi
for tool in xdotool wmctrl xwininfo import Xvfb; do
  command -v $tool >/dev/null || skip "$tool is not installed"
done
# Lock files are shared between namespaces; these are the test's own.
mount -t tmpfs -o mode=1777 tmpfs /run/lock || skip "cannot mount a tmpfs on /run/lock"

work=$(mktemp -d)
chmod 755 "$work"
pids=""
cleanup() {
  # shellcheck disable=SC2086
  kill $pids ${fpid:-} ${rpid:-} ${xpid2:-} 2>/dev/null
  wait 2>/dev/null
  umount /dev/ttyS0 2>/dev/null
  umount "$work/ro" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# plug: a new reader on a new pseudo-terminal, bound over /dev/ttyS0 as a replugged device is
# found at its old path. unplug: the reader goes, and with it its side of the line (a hang-up).
plug() {
  rm -f "$work/codes" "$work/line"
  mkfifo "$work/codes"
  python3 "$here/fake_reader.py" "$work/codes" "$work/line" &
  rpid=$!
  wait_for '[ -s "$work/line" ]' || fail "the fake reader made no line"
  umount /dev/ttyS0 2>/dev/null
  mount --bind "$(cat "$work/line")" /dev/ttyS0 || skip "cannot bind a pseudo-terminal over /dev/ttyS0"
}
unplug() {
  kill "$rpid"
  wait "$rpid" 2>/dev/null
  rpid=""
}
scan() { printf '%s\n' "$1" >"$work/codes"; }

# start_fyro DIR [RUN-AS...]: starts the program in DIR and finds its dialog. What it says goes
# to DIR.out.
start_fyro() {
  d=$1
  shift
  (cd "$d" && exec "$@" "$FYRO" >"$d.out" 2>&1) &
  fpid=$!
  W=""
  wait_for 'W=$(xdotool search --onlyvisible --name "^Fyro v1.0$" | head -1); [ -n "$W" ]' 100 ||
    fail "no dialog; the program said: $(cat "$d.out")"
  sleep 0.3
}
end_fyro() {
  wait_for '! kill -0 $fpid 2>/dev/null' 100 || fail "program did not end"
  wait $fpid
  rc=$?
  fpid=""
  [ $rc -eq 0 ] || fail "exit code $rc"
}
focus() {
  want=$1
  xdotool windowactivate --sync "$want" 2>/dev/null
  wait_for '[ "$(xdotool getwindowfocus)" = "$want" ]'
}
value() { grep "^$1=" "$work/target.txt" 2>/dev/null | cut -d= -f2-; }
# The note beside the dialog: a window of its own whose name is what it says.
note_says() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# 1. Unplug and replug while open: the port closes, then opens by itself when the device is back,
#    and the next scan arrives.
plug
mkdir "$work/replug"
printf '[comm]\nport=ttyS0\n[config]\nendkey1=Tab\n[other]\nwaittimes=20000\n' >"$work/replug/fyro.ini"
"$TARGET" fields "$work/target.txt" &
pids="$pids $!"
T=""
wait_for 'T=$(xdotool search --onlyvisible --name "^fyro-target$" | head -1); [ -n "$T" ]' 100 || fail "no target"
start_fyro "$work/replug"
focus "$W" || fail "dialog has no focus"
xdotool key alt+o
sleep 0.5
focus "$T" || fail "target has no focus"
scan "BEFORE-1"
wait_for '[ "$(value first)" = "BEFORE-1" ]' || fail "first scan: target holds $(tr '\n' ' ' <"$work/target.txt")"
locked() { [ -e /run/lock/LCK..ttyS0 ] || [ -e /var/lock/LCK..ttyS0 ]; }
locked || fail "no lock file for the open port"
unplug
wait_for '! locked' 30 || fail "the port was not closed after the unplug"
sleep 1
shot unplugged
plug
t0=$(date +%s%N)
wait_for 'locked' 30 || fail "the port was not opened again after the replug"
t1=$(date +%s%N)
echo "reopened $(( (t1 - t0) / 1000000 )) ms after the replug"
# The lock file comes at the start of the open; what the line holds before the open is done is
# old news, thrown away as the open ends. A reader scans later than this, as the first scan did.
sleep 0.5
focus "$T" || fail "target lost the focus"
scan "AFTER-2"
wait_for '[ "$(value second)" = "AFTER-2" ]' || fail "scan after the replug: target holds $(tr '\n' ' ' <"$work/target.txt")"
ok "unplugged and plugged again: Fyro reopened the port by itself and the next scan arrived"
shot replugged
wmctrl -i -c "$W"
end_fyro
grep -q '^port=ttyS0$' "$work/replug/fyro.ini" || fail "port not kept: $(tr '\n' ' ' <"$work/replug/fyro.ini")"
[ "$(grep -c '=' "$work/replug/fyro.ini")" = 9 ] || fail "fyro.ini holds more than the nine keys: $(cat "$work/replug/fyro.ini")"
ok "the file still holds the nine keys and the port"

# 2. Another program read the line first: the open works, and the user is told who else reads.
cat /dev/ttyS0 >/dev/null &
catpid=$!
pids="$pids $catpid"
mkdir "$work/other"
start_fyro "$work/other"
focus "$W" || fail "dialog has no focus"
xdotool key alt+o
wait_for 'note_says "Another program"' 30 || fail "no note about the other reader; said: $(cat "$work/other.out")"
grep -q "cat (process $catpid)" "$work/other.out" || fail "the other reader not named: $(cat "$work/other.out")"
shot other-reader
ok "another reader (cat) is named when the port is opened"
wmctrl -i -c "$W"
end_fyro
kill $catpid 2>/dev/null

# 3. Open as a user who may not use the port: the reason names the group and the command.
chgrp dialout "$(cat "$work/line")" && chmod 660 "$(cat "$work/line")"
mkdir "$work/user"
chmod 777 "$work/user"
start_fyro "$work/user" setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/user"
focus "$W" || fail "dialog has no focus"
xdotool key alt+o
B=""
wait_for 'B=$(xdotool search --onlyvisible --name "^Warning$" | head -1); [ -n "$B" ]' || fail "no warning box"
shot no-permission
xdotool key Return
grep -q 'belongs to the group dialout' "$work/user.out" && grep -q 'sudo usermod -aG dialout \$USER' "$work/user.out" ||
  fail "the reason does not name dialout and the command: $(cat "$work/user.out")"
ok "no permission: the box names the group dialout and the command to join it"
wmctrl -i -c "$W"
end_fyro

# 4. A fyro.ini that is a FIFO: the start does not wait on it, the user is told, it is left alone.
mkdir "$work/fifo"
mkfifo "$work/fifo/fyro.ini"
start_fyro "$work/fifo"
wait_for 'note_says "is not a regular file"' 30 || fail "no note about the FIFO"
shot fifo
wmctrl -i -c "$W"
end_fyro
[ -p "$work/fifo/fyro.ini" ] || fail "the FIFO was replaced"
ok "a FIFO fyro.ini: the program starts, says so, and leaves it alone"

# 5. A read-only directory: said at the start; at exit the old file is whole and stderr says why.
mkdir "$work/ro"
printf '[config]\nprefix=mine\n' >"$work/ro/fyro.ini"
mount --bind "$work/ro" "$work/ro" && mount -o remount,bind,ro "$work/ro" || skip "cannot make a read-only directory"
start_fyro "$work/ro"
wait_for 'note_says "The settings cannot be saved"' 30 || fail "no note about the read-only directory"
shot read-only
wmctrl -i -c "$W"
end_fyro
umount "$work/ro"
[ "$(cat "$work/ro/fyro.ini")" = "$(printf '[config]\nprefix=mine')" ] || fail "the old file changed"
grep -q 'the settings were not saved' "$work/ro.out" || fail "the failed save was not reported: $(cat "$work/ro.out")"
ok "a read-only directory: said while the dialog is up, the failed save on stderr, the old file whole"

# 6. The X server dies with changed choices: they are saved all the same.
mkdir "$work/xdies"
printf '[comm]\nbaud=9600\n' >"$work/xdies/fyro.ini"
# -noreset: with no client left once the probe below disconnects, a server would reset, and a
# client connecting during the reset is turned away (seen: "could not connect to display").
# The server picks a free number itself (see with-x.sh).
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/xdies/display" >/dev/null 2>&1 &
xpid2=$!
wait_for '[ -s "$work/xdies/display" ]' || fail "second Xvfb did not start"
n=$(head -n 1 "$work/xdies/display")
(
  export DISPLAY=:$n
  start_fyro "$work/xdies"
  xdotool windowactivate --sync "$W" 2>/dev/null
  xdotool windowfocus --sync "$W" 2>/dev/null
  # From the port list to the rate, one item down: 19200.
  xdotool key Tab Down
  sleep 0.3
  kill "$xpid2"
  wait_for '! kill -0 $fpid 2>/dev/null' 100 || fail "the program did not end with its X server"
) || exit 1
xpid2=""
grep -q '^baud=19200$' "$work/xdies/fyro.ini" || fail "choices lost with the X server: $(tr '\n' ' ' <"$work/xdies/fyro.ini")"
ok "the X server killed: the changed rate was saved"
echo "screenshots in $SHOTS"

# Shell pieces shared by the tests on real desktops that type through the RemoteDesktop portal
# (GNOME, KDE). Sourced after lib.sh, inside the test's mount namespace; they use the script's
# $here, $FYRO, $TARGET and its own fail.

# desktop_session DESKTOP: the desktop's user (nobody) and its directory in $work, with the
# cleanup that ends all of that user's processes when the script ends; as_user then runs a
# command as that user in the session, named DESKTOP (XDG_CURRENT_DESKTOP).
desktop_session() {
  desktop=$1
  user=nobody
  user_session $user
  pids=""
  trap desktop_cleanup EXIT INT TERM
}
desktop_cleanup() {
  # shellcheck disable=SC2086
  kill $pids 2>/dev/null
  pkill -u $user 2>/dev/null
  wait 2>/dev/null
  # The next desktop must not meet this one's last processes.
  wait_for '! pgrep -u $user >/dev/null' 50 || pkill -KILL -u $user 2>/dev/null
  umount /dev/ttyS0 2>/dev/null
  rm -rf "$work"
}
as_user() {
  setpriv --reuid=$user --regid=nogroup --clear-groups env -i HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_CURRENT_DESKTOP=$desktop XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0 \
    DBUS_SESSION_BUS_ADDRESS="$(cat "$work/run/bus-address" 2>/dev/null)" "$@"
}

# portal_setup: the reader's line over /dev/ttyS0, --diagnose naming the portal, and the settings
# file with which Fyro opens the port at start and so asks the portal for a keyboard.
portal_setup() {
  start_reader "$work" "$here/../e2e/fake_reader.py"
  case $? in
    1) fail "the fake reader made no line" ;;
    2) skip "cannot bind $(cat "$work/line") over /dev/ttyS0" ;;
  esac
  chmod 666 "$(cat "$work/line")"
  as_user "$FYRO" --diagnose >"$work/diagnose" 2>&1
  grep -q 'way in: *RemoteDesktop portal' "$work/diagnose" || fail "--diagnose says: $(cat "$work/diagnose")"
  ok "--diagnose: the RemoteDesktop portal, found by the bus before it runs"
  printf '[comm]\nport=ttyS0\n[config]\nencoding=UTF8\nendkey1=Enter\n[other]\nwaittimes=5000\n[line]\nopen=1\n' \
    >"$work/fyro/fyro.ini"
  chown $user "$work/fyro/fyro.ini"
}

# scan CODE: the reader sends CODE.
scan() { printf '%s\n' "$1" >"$work/codes"; }

# start_target NAME: an entry that appends each submission to $work/fyro/submitted-NAME: GTK 3
# or GTK 4 (NAME 3 or 4), or the Qt target (qt). A GTK target is waited for until its window has
# the focus, at most 10 s: on a busy machine GTK 4 took over 2 s, and the first codes went nowhere.
# GNOME does not focus the first one, started before Fyro; its test brings it to the front.
start_target() {
  if [ "$1" = qt ]; then
    as_user env QT_QPA_PLATFORM=wayland "$TARGET" submit "$work/fyro/submitted-qt" >>"$work/targets.log" 2>&1 &
    pids="$pids $!"
    sleep 2
    return
  fi
  ready="$work/fyro/ready-$1"
  rm -f "$ready"
  as_user env FYRO_GTK="$1" FYRO_TARGET_READY="$ready" python3 "$here/../delivery/gtk_target.py" submit \
    "$work/fyro/submitted-$1" >>"$work/targets.log" 2>&1 &
  pids="$pids $!"
  wait_for '[ -e "$ready" ]' 100 || sleep 2
}

# burst NAME CODE GAP: 40 codes GAP seconds apart into target NAME; each must be submitted once,
# whole, in order.
burst() {
  out="$work/fyro/submitted-$1"
  # Emptied, not removed: the Qt target keeps the file open; and the user's, for the targets.
  : >"$out"
  chown $user "$out"
  i=0
  while [ $i -lt 40 ]; do
    printf '%s-%03d\n' "$2" $i
    sleep "$3"
    i=$((i + 1))
  done >"$work/codes"
  want=$(i=0; while [ $i -lt 40 ]; do printf '%s-%03d\n' "$2" $i; i=$((i + 1)); done)
  wait_for '[ "$(cat "$out" 2>/dev/null)" = "$want" ]' 100 ||
    fail "target $1, $2: $(wc -l <"$out" 2>/dev/null) lines: $(tr '\n' ' ' <"$out" 2>/dev/null)"
}

# burst_in_background CODE: 60 codes 30 ms apart, CODE-000 to CODE-059, while the test goes on.
burst_in_background() {
  (i=0; while [ $i -lt 60 ]; do printf '%s-%03d\n' "$1" $i; sleep 0.03; i=$((i + 1)); done) >"$work/codes" &
}

# cut_code_check FILE CODE: after a burst the portal was killed in, FILE holds every code once,
# whole, in order, but the one Fyro said it cut, if any; the code after that one may carry the
# part of it that went in before it.
cut_code_check() {
  cut=$(sed -n "s/.*Keys stopped in the middle of the code \($2-[0-9]*\).*/\1/p" "$work/fyro.out" | head -1)
  python3 - "$1" "$2" "${cut:-none}" <<'PY' || fail "around the cut code ${cut:-(none said)}: $(tr '\n' ' ' <"$1")"
import sys
lines = open(sys.argv[1]).read().split("\n")[:-1]
name = sys.argv[2]
want = ["%s-%03d" % (name, i) for i in range(60)]
# killed between two codes: none was cut, and every one comes whole
if sys.argv[3] == "none":
    sys.exit(0 if lines == want else 1)
cut = int(sys.argv[3].rsplit("-", 1)[1])
got = [line for line in lines if line != want[cut]]
rest = want[:cut] + want[cut + 1:]
if cut + 1 < 60 and cut < len(got) and got[cut].endswith(want[cut + 1]):
    part = got[cut][: -len(want[cut + 1])]
    if want[cut].startswith(part):
        got[cut] = want[cut + 1]
sys.exit(0 if got == rest else 1)
PY
}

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


# restart_portal NAME: kills the desktop's portal (a crash, an upgrade) once the last burst into
# target NAME is in, then sends 40 more codes, NAME-R000 on, 30 ms apart, in the background; the
# first of them makes a new session, which the bus starts the portal again for.
# restarted_in NAME: those 40 came once, whole, in order, and no code was said cut.
restart_portal() {
  pkill -KILL -u $user -f '^/usr/libexec/xdg-desktop-portal$' || fail "no portal to kill"
  wait_for '! pgrep -u $user -f "^/usr/libexec/xdg-desktop-portal$" >/dev/null' 50
  : >"$work/fyro/submitted-$1"
  : >"$work/fyro.out"
  (i=0; while [ $i -lt 40 ]; do printf '%s-R%03d\n' "$1" $i; sleep 0.03; i=$((i + 1)); done) >"$work/codes" &
}
restarted_in() {
  want=$(i=0; while [ $i -lt 40 ]; do printf '%s-R%03d\n' "$1" $i; i=$((i + 1)); done)
  out="$work/fyro/submitted-$1"
  wait_for '[ "$(cat "$out" 2>/dev/null)" = "$want" ]' 150 ||
    fail "after the portal's restart: $(tr '\n' ' ' <"$out")"
  ! grep -q "Keys stopped" "$work/fyro.out" || fail "a code was said cut: $(cat "$work/fyro.out")"
}

#!/bin/sh
# Fyro on a wlroots compositor: a headless sway (run as an ordinary user, with a runtime directory
# of its own) and a native Wayland terminal, foot, as the target. A pseudo-terminal bound over
# /dev/ttyS0 (in a mount namespace of the test's own, with its own /run/lock) is the reader's
# line. Fyro runs on the platform it chooses itself, native Wayland, and types through the
# compositor's virtual keyboard. Afterwards an X11 client (XWayland) must still see the ordinary
# keymap.
#   sway_test.sh PATH-TO-FYRO PATH-TO-VK-PRESS [SHOTS-DIR]
set -u
FYRO=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
PRESS=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../gui/lib.sh"
skip() { echo "SKIP: $*"; exit 77; }

if [ -z "${FYRO_SWAY_INSIDE:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "binding over /dev/ttyS0 and running sway as another user need root"
  have_ttyS0 || skip "no /dev/ttyS0 to stand the test's line in for"
  for tool in sway foot setpriv python3; do
    command -v $tool >/dev/null || skip "$tool is not installed"
  done
  ns=$(private_mounts)
  [ -n "$ns" ] || skip "cannot make a mount namespace here"
  FYRO_SWAY_INSIDE=1 exec $ns "$0" "$@"
fi
mount -t tmpfs -o mode=1777 tmpfs /run/lock || skip "cannot mount a tmpfs on /run/lock"

user=nobody
work=$(mktemp -d)
chmod 755 "$work"
mkdir "$work/run" "$work/home" "$work/fyro"
chown $user "$work/run" "$work/home" "$work/fyro"
chmod 700 "$work/run"
pids=""
cleanup() {
  # shellcheck disable=SC2086
  kill $pids 2>/dev/null
  pkill -u $user -f "$work" 2>/dev/null
  wait 2>/dev/null
  umount /dev/ttyS0 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
fail() {
  echo "FAIL: $*"
  echo "--- sway said:"; tail -5 "$work/sway.log"
  echo "--- fyro said:"; cat "$work/fyro.out" 2>/dev/null
  exit 1
}
ok() { echo "ok: $*"; }

# The session: everything the user runs gets this environment and no other.
as_user() {
  setpriv --reuid=$user --regid=nogroup --clear-groups env -i HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    PATH=/usr/bin:/bin LANG=C.UTF-8 WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$(ls "$work"/run/sway-ipc.* 2>/dev/null)" "$@"
}
cat >"$work/home/sway.conf" <<'CONF'
output HEADLESS-1 resolution 1024x768
xwayland enable
exec sh -c 'echo "$DISPLAY" > "$XDG_RUNTIME_DIR/display"'
CONF
setpriv --reuid=$user --regid=nogroup --clear-groups env -i HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  PATH=/usr/bin:/bin LANG=C.UTF-8 WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$work/home/sway.conf" >"$work/sway.log" 2>&1 &
pids="$pids $!"
wait_for '[ -S "$work/run/wayland-1" ] && [ -s "$work/run/display" ]' 100 || fail "sway did not start"
xdisplay=$(cat "$work/run/display")

# The reader's line, over /dev/ttyS0, open to the user.
mkfifo "$work/codes"
python3 "$here/../e2e/fake_reader.py" "$work/codes" "$work/line" &
pids="$pids $!"
wait_for '[ -s "$work/line" ]' || fail "the fake reader made no line"
chmod 666 "$(cat "$work/line")"
mount --bind "$(cat "$work/line")" /dev/ttyS0 || skip "cannot bind a pseudo-terminal over /dev/ttyS0"
scan() { printf '%s\n' "$1" >"$work/codes"; }

# What it chooses here, before anything starts.
as_user "$FYRO" --diagnose >"$work/diagnose" 2>&1
grep -q 'way in: *Wayland virtual keyboard' "$work/diagnose" && grep -q 'Qt platform: *wayland' "$work/diagnose" ||
  fail "--diagnose says: $(cat "$work/diagnose")"
ok "--diagnose: the virtual keyboard, on the native Wayland platform"

# The target: foot running cat, which writes each line it gets to a file.
: >"$work/typed"
chown $user "$work/typed"
as_user swaymsg "exec foot --app-id=target sh -c 'cat > $work/typed'" >/dev/null
wait_for 'as_user swaymsg -t get_tree | grep -q "\"app_id\": \"target\""' 100 || fail "foot did not start"

printf '[comm]\nport=ttyS0\n[config]\nencoding=UTF8\nendkey1=Enter\n[other]\nwaittimes=20000\n' >"$work/fyro/fyro.ini"
chown $user "$work/fyro/fyro.ini"
(cd "$work/fyro" && as_user "$FYRO" >"$work/fyro.out" 2>&1) &
pids="$pids $!"
wait_for 'as_user swaymsg -t get_tree | grep -q "\"app_id\": \"fyro\""' 100 || fail "Fyro's window did not come"
as_user swaymsg '[app_id="fyro"] focus' >/dev/null
sleep 0.5
as_user "$PRESS" alt+o || fail "vk_press failed"
wait_for '[ -e /run/lock/LCK..ttyS0 ]' 50 || fail "Alt+O did not open the port"
as_user swaymsg '[app_id="target"] focus' >/dev/null
sleep 0.5

scan "HELLO-1"
sleep 0.3 # a code ends with silence on the line
scan "Grüße-東京-€-Ω"
wait_for '[ "$(grep -c . "$work/typed" 2>/dev/null)" = 2 ]' 50 || fail "typed: $(cat "$work/typed" 2>/dev/null)"
[ "$(sed -n 1p "$work/typed")" = "HELLO-1" ] && [ "$(sed -n 2p "$work/typed")" = "Grüße-東京-€-Ω" ] ||
  fail "typed: $(cat "$work/typed")"
ok "ASCII and UTF-8 codes typed into foot, each ended by Enter"

# 100 codes, 50 ms apart: every one once, whole, in order.
i=1
while [ $i -le 100 ]; do
  printf 'N-%03d\n' $i
  sleep 0.05
  i=$((i + 1))
done >"$work/codes"
wait_for '[ "$(grep -c "^N-" "$work/typed")" -ge 100 ]' 300 || fail "$(grep -c '^N-' "$work/typed") of 100 codes arrived"
seq -f 'N-%03g' 1 100 >"$work/want"
grep '^N-' "$work/typed" >"$work/got"
cmp -s "$work/want" "$work/got" || fail "100 codes: $(diff "$work/want" "$work/got" | head -5)"
ok "100 codes 50 ms apart: each once, whole, in order"

# What X11 clients see afterwards: the ordinary keymap, not the one the codes were typed with.
# Fyro puts it back once the keys have stopped for 0.3 s.
sleep 1
if command -v xmodmap >/dev/null; then
  as_user env DISPLAY="$xdisplay" xmodmap -pke >"$work/xkeys" 2>&1 || fail "xmodmap: $(cat "$work/xkeys")"
  grep -q '^keycode  38 = a A' "$work/xkeys" && grep -q '^keycode  36 = Return' "$work/xkeys" ||
    fail "XWayland's keymap after the run: $(grep -E '^keycode  (36|38) ' "$work/xkeys")"
  ok "afterwards XWayland has the ordinary keymap (a on 38, Return on 36)"
fi

# Weston offers no virtual keyboard: Fyro says it cannot type there.
if command -v weston >/dev/null; then
  mkdir "$work/wrun"
  chown $user "$work/wrun"
  chmod 700 "$work/wrun"
  setpriv --reuid=$user --regid=nogroup --clear-groups env -i HOME="$work/home" XDG_RUNTIME_DIR="$work/wrun" \
    PATH=/usr/bin:/bin weston --backend=headless-backend.so --socket=wayland-w >"$work/weston.log" 2>&1 &
  pids="$pids $!"
  wait_for '[ -S "$work/wrun/wayland-w" ]' 100 || fail "weston did not start"
  setpriv --reuid=$user --regid=nogroup --clear-groups env -i HOME="$work/home" XDG_RUNTIME_DIR="$work/wrun" \
    WAYLAND_DISPLAY=wayland-w PATH=/usr/bin:/bin "$FYRO" --diagnose >"$work/wdiagnose" 2>&1
  grep -q 'way in: *none (clipboard only)' "$work/wdiagnose" && grep -q 'keys cannot be sent here' "$work/wdiagnose" ||
    fail "--diagnose under weston says: $(cat "$work/wdiagnose")"
  ok "weston: no way to type, and --diagnose says why"
fi

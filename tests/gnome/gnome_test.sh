#!/bin/sh
# Fyro on a real GNOME desktop: a headless GNOME Shell (mutter) run as an ordinary user, with the
# real xdg-desktop-portal and its GNOME backend, in a mount namespace of the test's own: there a
# system bus of its own stands for the machine's, and /run/systemd is hidden, so the shell takes
# the session as one without logind. A pseudo-terminal bound over /dev/ttyS0 is the reader's
# line; Fyro opens it at start ([line] open=1) and so asks the portal for a keyboard, and the
# desktop's consent dialog is answered through mutter's own remote-desktop interface (not the
# portal's), as a user at the keyboard would: Space turns the switch on, Alt+S shares, Escape
# refuses. GTK 3 and GTK 4 entries and a Qt line edit (native Wayland) that submit on Enter are
# the targets.
#   gnome_test.sh PATH-TO-FYRO PATH-TO-TARGET
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../gui/lib.sh"
reachable_or_copy nobody "$here/$(basename "$0")" "$@"
FYRO=$(absolute "$1")
TARGET=$(absolute "$2")

if [ -z "${FYRO_GNOME_INSIDE:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "a system bus of the test's own and a bind over /dev/ttyS0 need root"
  have_ttyS0 || skip "no /dev/ttyS0 to stand the test's line in for"
  for tool in gnome-shell setpriv python3 dbus-daemon dbus-run-session; do
    command -v $tool >/dev/null || skip "$tool is not installed"
  done
  [ -x /usr/libexec/xdg-desktop-portal-gnome ] || skip "xdg-desktop-portal-gnome is not installed"
  ns=$(private_mounts)
  [ -n "$ns" ] || skip "cannot make a mount namespace here"
  FYRO_GNOME_INSIDE=1 exec $ns "$0" "$@"
fi

. "$here/../gui/portal_desktop.sh"
desktop_session GNOME
fail() {
  echo "FAIL: $*"
  as_user python3 "$here/shell_shot.py" "$work/run/fail.png" 2>/dev/null && cp "$work/run/fail.png" "${SHOTS:-/tmp}/gnome-fail.png"
  as_user python3 "$here/shell_shot.py" "$work/run/fail.png" 2>/dev/null && cp "$work/run/fail.png" "${SHOTS:-/tmp}/gnome-fail.png"
  echo "--- the shell said:"; grep -v -e '^dbus-daemon' -e '^$' "$work/shell.log" | tail -8
  echo "--- fyro said:"; cat "$work/fyro.out" 2>/dev/null
  echo "--- the targets said:"; tail -5 "$work/targets.log" 2>/dev/null
  exit 1
}

mount -t tmpfs tmpfs /run/systemd 2>/dev/null
mkdir -p /run/dbus && mount -t tmpfs tmpfs /run/dbus || skip "cannot mount a tmpfs on /run/dbus"
mount -t tmpfs -o mode=1777 tmpfs /run/lock || skip "cannot mount a tmpfs on /run/lock"
dbus-daemon --system --fork --nopidfile || skip "no system bus could be started"

as_user dbus-run-session -- sh -c "echo \"\$DBUS_SESSION_BUS_ADDRESS\" >\"$work/run/bus-address\"; \
  exec gnome-shell --headless --wayland --no-x11 --virtual-monitor 1024x768" >"$work/shell.log" 2>&1 &
pids="$pids $!"
wait_for '[ -S "$work/run/wayland-0" ] && grep -q "GNOME Shell started" "$work/shell.log"' 600 ||
  fail "GNOME Shell did not start"
keys() { as_user python3 "$here/mutter_keys.py" "$@" || fail "mutter's remote desktop did not take the keys"; }
# The shell starts in the overview; out of it, to the desktop.
keys escape escape

portal_setup

# start_fyro ANSWER...: Fyro opens the port, the desktop asks, the keys answer.
start_fyro() {
  pkill -u $user -f "$FYRO" 2>/dev/null
  (cd "$work/fyro" && as_user "$FYRO" >"$work/fyro.out" 2>&1) &
  pids="$pids $!"
  # The portal's backend says when it shows its dialog (it has no parent window to give it).
  wait_for 'grep -q "Failed to associate portal window" "$work/shell.log"' 100
  sed -i 's/Failed to associate portal window/(seen)/' "$work/shell.log"
  sleep 1
  keys "$@"
  sleep 1
}

start_target 3
start_fyro space alt+s
# The consent leaves Fyro's own window in front, where codes wait; the target takes them.
keys alt+tab
scan "WARM-UP"
wait_for 'grep -qx "WARM-UP" "$work/fyro/submitted-3" 2>/dev/null' 100 || fail "no code after the consent"
burst 3 G3A 0.05
burst 3 G3B 0.02
ok "GTK 3 through the real portal: 40 codes 50 ms and 40 codes 20 ms apart, each once, whole, in order"

# A character the session's layout (US) has no key for: mutter would drop it. The code goes to
# the clipboard whole, the next is typed; brought to Fyro's window and back, Ctrl+V pastes it.
: >"$work/fyro/submitted-3"
scan "Grüße-東京"
wait_for 'grep -q "no key for üß東京" "$work/fyro.out"' 50 || fail "the untypeable code was not said"
scan "AFTER-1"
wait_for '[ "$(cat "$work/fyro/submitted-3" 2>/dev/null)" = "AFTER-1" ]' 50 ||
  fail "after the untypeable code: $(cat "$work/fyro/submitted-3" 2>/dev/null)"
keys alt+tab
keys alt+tab
keys ctrl+v return
wait_for '[ "$(tail -1 "$work/fyro/submitted-3" 2>/dev/null)" = "Grüße-東京" ]' 50 ||
  fail "pasted by hand: $(cat "$work/fyro/submitted-3" 2>/dev/null)"
ok "a code the layout cannot type: not typed at all, said, and pasted whole by hand"

start_target qt
burst qt GQA 0.05
burst qt GQB 0.02
ok "the Qt target (native Wayland) through the real portal: 40 codes 50 ms and 40 codes 20 ms apart"

start_target 4
burst 4 G4A 0.05
burst 4 G4B 0.02
ok "GTK 4 through the real portal: 40 codes 50 ms and 40 codes 20 ms apart, each once, whole, in order"

# Refused: said at once, and no key goes out. The code goes to the clipboard once Fyro's window
# has the focus: there and back again, then Ctrl+V pastes it.
start_fyro escape
wait_for '[ -n "$(pgrep -u $user -f "$FYRO")" ]' 10 || fail "Fyro ended after the refusal"
keys alt+tab
: >"$work/fyro/submitted-4"
scan "REFUSED-1"
sleep 1
[ ! -s "$work/fyro/submitted-4" ] || fail "a key went out after the refusal: $(cat "$work/fyro/submitted-4")"
keys alt+tab
keys alt+tab
keys ctrl+v return
wait_for '[ "$(cat "$work/fyro/submitted-4" 2>/dev/null)" = "REFUSED-1" ]' 50 ||
  fail "after the refusal, pasted by hand: $(cat "$work/fyro/submitted-4" 2>/dev/null)"
ok "consent refused: no key sent, the code on the clipboard to paste by hand"

# The portal killed between two codes (a crash, an upgrade): the next code starts it again
# through the bus, the desktop asks again, and the codes go on, each once, whole, in order.
# (Killed while a code's keys are under way, that code is said cut, and mutter keeps the dead
# session's key down: the manual says so; the stand-in portal's tests cover the cut.)
start_fyro space alt+s
keys alt+tab
burst 4 G4C 0.03
restart_portal 4
# The backend says nothing when it shows its dialog a second time: a while for it to come.
sleep 8
keys space alt+s
restarted_in 4
ok "the portal killed between codes: the desktop asked again, the next 40 codes typed in order"

# Two layouts, us and ru, as people who write two scripts have. GNOME says which one is in use
# only to the focused window, which Fyro's is not: a code with letters, which ru has on other
# keys, is not typed on a guess but said and put on the clipboard; digits and '-', on the same
# keys in both, are typed; so it stays once the user switches to ru (Super+Space).
as_user gsettings set org.gnome.desktop.input-sources sources "[('xkb', 'us'), ('xkb', 'ru')]" ||
  fail "gsettings did not take the layouts"
sleep 1
: >"$work/fyro/submitted-4"
: >"$work/fyro.out"
scan "HELLO-1"
wait_for 'grep -q "does not say which of its keyboard layouts is in use" "$work/fyro.out"' 50 ||
  fail "with us and ru, the Latin code was not said: $(cat "$work/fyro.out")"
scan "12-34"
wait_for '[ "$(cat "$work/fyro/submitted-4")" = "12-34" ]' 50 || fail "with us and ru: $(cat "$work/fyro/submitted-4")"
keys super+space
sleep 1
scan "HELLO-2"
sleep 0.5
scan "56-78"
wait_for '[ "$(wc -l <"$work/fyro/submitted-4")" -ge 2 ]' 50 || fail "on ru: $(cat "$work/fyro/submitted-4")"
sleep 0.5
[ "$(cat "$work/fyro/submitted-4")" = "$(printf '12-34\n56-78')" ] ||
  fail "with us and ru, switched to ru: $(tr '\n' ' ' <"$work/fyro/submitted-4")"
ok "us and ru on GNOME: letters never typed on a guess, said once; digits typed, on either layout"

#!/bin/sh
# Fyro on a real KDE desktop: KWin's own Wayland compositor on its virtual backend, run as an
# ordinary user, with the real xdg-desktop-portal and its KDE backend, in a mount namespace of
# the test's own. KWin's binary carries a file capability that this machine cannot grant, so a
# copy without it is run. A pseudo-terminal bound over /dev/ttyS0 is the reader's line; Fyro opens
# it at start ([line] open=1) and so asks the portal for a keyboard. GTK 3 and GTK 4 entries and a
# Qt line edit (native Wayland) that submit on Enter are the targets; KWin's scripting interface
# moves the focus, as a click would.
#   kwin_test.sh PATH-TO-FYRO PATH-TO-TARGET
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../gui/lib.sh"
reachable_or_copy nobody "$here/$(basename "$0")" "$@"
FYRO=$(absolute "$1")
TARGET=$(absolute "$2")

if [ -z "${FYRO_KWIN_INSIDE:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "a bind over /dev/ttyS0 needs root"
  have_ttyS0 || skip "no /dev/ttyS0 to stand the test's line in for"
  for tool in kwin_wayland setpriv python3 dbus-run-session dbus-send; do
    command -v $tool >/dev/null || skip "$tool is not installed"
  done
  ls /usr/lib/*/libexec/xdg-desktop-portal-kde >/dev/null 2>&1 || skip "xdg-desktop-portal-kde is not installed"
  ns=$(private_mounts)
  [ -n "$ns" ] || skip "cannot make a mount namespace here"
  FYRO_KWIN_INSIDE=1 exec $ns "$0" "$@"
fi

. "$here/../gui/portal_desktop.sh"
desktop_session KDE
fail() {
  echo "FAIL: $*"
  echo "--- kwin said:"; tail -8 "$work/kwin.log"
  echo "--- fyro said:"; cat "$work/fyro.out" 2>/dev/null
  echo "--- the targets said:"; tail -5 "$work/targets.log" 2>/dev/null
  exit 1
}

mount -t tmpfs -o mode=1777 tmpfs /run/lock || skip "cannot mount a tmpfs on /run/lock"
# Two layouts, as people who write two scripts have: us first, ru second.
mkdir -p "$work/home/.config"
printf '[Layout]\nLayoutList=us,ru\nUse=true\n' >"$work/home/.config/kxkbrc"
chown -R $user "$work/home/.config"
cp /usr/bin/kwin_wayland "$work/kwin_wayland"
chmod 755 "$work/kwin_wayland"

as_user dbus-run-session -- sh -c "echo \"\$DBUS_SESSION_BUS_ADDRESS\" >\"$work/run/bus-address\"; \
  exec \"$work/kwin_wayland\" --virtual --no-lockscreen --socket wayland-0 --width 1024 --height 768" \
  >"$work/kwin.log" 2>&1 &
pids="$pids $!"
wait_for '[ -S "$work/run/wayland-0" ] && as_user dbus-send --session --print-reply --dest=org.kde.KWin \
  /KWin org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1' 300 || fail "KWin did not start"

portal_setup

# Fyro first, then the target, which KWin gives the focus as it maps it. KDE's portal grants a
# session that only types without asking; the first code must come whole all the same.
(cd "$work/fyro" && as_user "$FYRO" >"$work/fyro.out" 2>&1) &
pids="$pids $!"
# The portal's backend says when it starts the session it granted.
wait_for 'grep -q "remotedesktop: Only stream input" "$work/kwin.log"' 100 || fail "no portal session for Fyro"
start_target 3
scan "WARM-UP"
wait_for 'grep -qx "WARM-UP" "$work/fyro/submitted-3" 2>/dev/null' 100 || fail "no code after the consent"
burst 3 K3A 0.05
burst 3 K3B 0.02
ok "GTK 3 through the real portal: 40 codes 50 ms and 40 codes 20 ms apart, each once, whole, in order"
# A character the session's layout in use (US) has no key for: the code goes to the clipboard whole,
# the next is typed; a click on Fyro's window and back, and Ctrl+V pastes it.
: >"$work/fyro/submitted-3"
scan "Grüße-東京"
wait_for 'grep -q "no key for üß東京" "$work/fyro.out"' 50 || fail "the untypeable code was not said"
scan "AFTER-1"
wait_for '[ "$(cat "$work/fyro/submitted-3" 2>/dev/null)" = "AFTER-1" ]' 50 ||
  fail "after the untypeable code: $(cat "$work/fyro/submitted-3" 2>/dev/null)"
desk() { as_user python3 "$here/kwin_desk.py" "$@" 2>&1 || fail "the desktop did not take: $*"; }
desk focus fyro
desk focus gtk_target.py
desk keys ctrl+v return
wait_for '[ "$(tail -1 "$work/fyro/submitted-3" 2>/dev/null)" = "Grüße-東京" ]' 50 ||
  fail "pasted by hand: $(cat "$work/fyro/submitted-3" 2>/dev/null)"
ok "a code the layout cannot type: not typed at all, said, and pasted whole by hand"

start_target qt
burst qt KQA 0.05
burst qt KQB 0.02
ok "the Qt target (native Wayland) through the real portal: 40 codes 50 ms and 40 codes 20 ms apart"
start_target 4
burst 4 K4A 0.05
burst 4 K4B 0.02
ok "GTK 4 through the real portal: 40 codes 50 ms and 40 codes 20 ms apart, each once, whole, in order"

# The user switches to the second layout (ru), as KDE's keyboard service does on Meta+Alt+K: a
# code with Latin letters is not typed (KWin would type them as the Cyrillic letters on those
# keys), but put on the clipboard (said once in a run, as the code with ü was); digits and '-'
# are typed; back on us, letters are.
layout() {
  as_user dbus-send --session --print-reply --dest=org.kde.keyboard /Layouts org.kde.KeyboardLayouts.setLayout \
    uint32:"$1" >/dev/null || fail "KDE's keyboard service did not switch to layout $1"
}
layout 1
: >"$work/fyro/submitted-4"
: >"$work/fyro.out"
scan "HELLO-1"
sleep 0.5
scan "12-34"
wait_for '[ -s "$work/fyro/submitted-4" ]' 50 || fail "on ru, the digits were not typed"
layout 0
scan "HELLO-2"
wait_for '[ "$(wc -l <"$work/fyro/submitted-4")" -ge 2 ]' 50 || fail "back on us: $(cat "$work/fyro/submitted-4")"
[ "$(cat "$work/fyro/submitted-4")" = "$(printf '12-34\nHELLO-2')" ] ||
  fail "switching layouts: $(tr '\n' ' ' <"$work/fyro/submitted-4")"
ok "us and ru, switched in KDE: on ru a Latin code not typed, digits typed; on us all typed"


#!/bin/sh
# Fyro on a wlroots compositor: a headless sway (run as an ordinary user, with a runtime directory
# of its own), with a clipboard manager that reads every new clipboard (wl-paste --watch). A
# pseudo-terminal bound over /dev/ttyS0 (in a mount namespace of the test's own, with its own
# /run/lock) is the reader's line. Fyro runs on the platform it chooses itself, native Wayland,
# with the settings' default way, pasting: a native Wayland terminal, foot, is typed into through
# the compositor's virtual keyboard, as terminals are, and so is xterm through XWayland; GTK 3
# (native and through XWayland), the Qt test target and Chromium (native) get pastes through
# the compositor's clipboard (data-control) and Ctrl+V. Afterwards an X11 client (XWayland) must
# still see the ordinary keymap.
#   sway_test.sh PATH-TO-FYRO PATH-TO-VK-PRESS PATH-TO-TARGET PATH-TO-KEYMAP-PROBE
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../gui/lib.sh"
reachable_or_copy nobody "$here/$(basename "$0")" "$@"
FYRO=$(absolute "$1")
PRESS=$(absolute "$2")
TARGET=$(absolute "$3")
PROBE=$(absolute "$4")

if [ -z "${FYRO_SWAY_INSIDE:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "binding over /dev/ttyS0 and running sway as another user need root"
  have_ttyS0 || skip "no /dev/ttyS0 to stand the test's line in for"
  for tool in sway foot setpriv python3 wl-paste; do
    command -v $tool >/dev/null || skip "$tool is not installed"
  done
  ns=$(private_mounts)
  [ -n "$ns" ] || skip "cannot make a mount namespace here"
  FYRO_SWAY_INSIDE=1 exec $ns "$0" "$@"
fi
mount -t tmpfs -o mode=1777 tmpfs /run/lock || skip "cannot mount a tmpfs on /run/lock"

user=nobody
user_session $user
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

# The session: everything the user runs gets this environment and no other.
as_user() {
  setpriv --reuid=$user --regid=nogroup --clear-groups env -i HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    PATH=/usr/bin:/bin LANG=C.UTF-8 WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$(ls "$work"/run/sway-ipc.* 2>/dev/null)" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus" "$@"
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
# The session's bus, as a desktop has; the accessibility bus comes with it.
as_user dbus-daemon --session --address="unix:path=$work/run/bus" --nofork --nopidfile >/dev/null 2>&1 &
pids="$pids $!"
wait_for '[ -S "$work/run/bus" ]' 50 || fail "the session bus did not start"

# The reader's line, over /dev/ttyS0, open to the user.
mkfifo "$work/codes"
python3 "$here/../e2e/fake_reader.py" "$work/codes" "$work/line" &
pids="$pids $!"
wait_for '[ -s "$work/line" ]' || fail "the fake reader made no line"
chmod 666 "$(cat "$work/line")"
mount --bind "$(cat "$work/line")" /dev/ttyS0 || skip "cannot bind a pseudo-terminal over /dev/ttyS0"
scan() { printf '%s\n' "$1" >"$work/codes"; }
# burst PREFIX COUNT [GAP]: codes PREFIX001, PREFIX002... GAP (50 ms) apart, in one stream.
burst() {
  i=1
  while [ $i -le "$2" ]; do
    printf '%s%03d\n' "$1" $i
    sleep "${3:-0.05}"
    i=$((i + 1))
  done >"$work/codes"
}

# What it chooses here, before anything starts.
as_user "$FYRO" --diagnose >"$work/diagnose" 2>&1
grep -q 'way in: *Wayland virtual keyboard' "$work/diagnose" && grep -q 'Qt platform: *wayland' "$work/diagnose" &&
  grep -q "pastes: *through the compositor's clipboard" "$work/diagnose" ||
  fail "--diagnose says: $(cat "$work/diagnose")"
ok "--diagnose: the virtual keyboard, on the native Wayland platform"

# The compositor's layout, as the portal way reads it to know what the desktop can type: the
# keymap the compositor hands every client's keyboard, here that of the keyboard last used (a
# headless sway has none of its own: a virtual one, US, then German, stands in for it).
probe_with() {
  as_user env XKB_DEFAULT_LAYOUT="$1" "$PRESS" shift hold &
  holder=$!
  sleep 0.5
  as_user "$PROBE" a ü Ж @ >"$work/probe" 2>&1
  wait $holder
}
probe_with us
[ "$(head -4 "$work/probe" | tr '\n' ' ')" = "a yes ü no Ж no @ yes " ] || fail "the US layout: $(cat "$work/probe")"
probe_with de
[ "$(head -3 "$work/probe" | tr '\n' ' ')" = "a yes ü yes Ж no " ] || fail "the German layout: $(cat "$work/probe")"
grep -q '^layout German' "$work/probe" || fail "the layout's name: $(cat "$work/probe")"
ok "the compositor's layout: what its keys give, for two layouts"

# A clipboard manager: it reads each new clipboard as soon as it is set, as the application does.
: >"$work/manager"
chown $user "$work/manager"
as_user sh -c "wl-paste --type text --watch sh -c 'cat; echo' >>$work/manager" &
pids="$pids $!"

# The first target: foot running cat, which writes each line it gets to a file.
: >"$work/typed"
chown $user "$work/typed"
as_user swaymsg "exec foot sh -c 'cat > $work/typed'" >/dev/null
wait_for 'as_user swaymsg -t get_tree | grep -q "\"app_id\": \"foot\""' 100 || fail "foot did not start"

# start_fyro [MORE-INI [VAR=VALUE]]: Fyro with these settings (and that in its environment), its
# port opened with Alt+O. The silence that ends a code, 8 ms, is well below the 20 ms between
# the fastest codes here.
start_fyro() {
  printf '[comm]\nport=ttyS0\n[config]\nencoding=UTF8\nendkey1=Enter\n[other]\nwaittimes=8000\n%b' "${1:-}" \
    >"$work/fyro/fyro.ini"
  chown $user "$work/fyro/fyro.ini"
  (cd "$work/fyro" && exec setpriv --reuid=$user --regid=nogroup --clear-groups env -i HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/run" PATH=/usr/bin:/bin LANG=C.UTF-8 WAYLAND_DISPLAY=wayland-1 \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus" ${2:-} "$FYRO" >"$work/fyro.out" 2>&1) &
  fyro_pid=$!
  pids="$pids $fyro_pid"
  wait_for 'as_user swaymsg -t get_tree | grep -q "\"app_id\": \"fyro\""' 100 || fail "Fyro's window did not come"
  as_user swaymsg '[app_id="fyro"] focus' >/dev/null
  sleep 0.5
  as_user "$PRESS" alt+o || fail "vk_press failed"
  wait_for '[ -e /run/lock/LCK..ttyS0 ]' 50 || fail "Alt+O did not open the port"
}
start_fyro
as_user swaymsg '[app_id="foot"] focus' >/dev/null
sleep 0.5

scan "HELLO-1"
sleep 0.3 # a code ends with silence on the line
scan "Grüße-東京-€-Ω"
wait_for '[ "$(grep -c . "$work/typed" 2>/dev/null)" = 2 ]' 50 || fail "typed: $(cat "$work/typed" 2>/dev/null)"
[ "$(sed -n 1p "$work/typed")" = "HELLO-1" ] && [ "$(sed -n 2p "$work/typed")" = "Grüße-東京-€-Ω" ] ||
  fail "typed: $(cat "$work/typed")"
ok "ASCII and UTF-8 codes typed into foot, each ended by Enter (a terminal: typed, though the way is paste)"

# 100 codes, 50 ms apart: every one once, whole, in order.
burst N- 100
wait_for '[ "$(grep -c "^N-" "$work/typed")" -ge 100 ]' 300 || fail "$(grep -c '^N-' "$work/typed") of 100 codes arrived"
seq -f 'N-%03g' 1 100 >"$work/want"
grep '^N-' "$work/typed" >"$work/got"
cmp -s "$work/want" "$work/got" || fail "100 codes: $(diff "$work/want" "$work/got" | head -5)"
ok "100 codes 50 ms apart: each once, whole, in order"

# What the line sends, typed into foot, a terminal: a code ended by CR LF, with Enter as the end
# key, gets one Return; one with lines inside goes in as one line, so its second line runs
# nothing; NUL bytes are left out, and a NUL-only code gives nothing at all.
raw() {
  printf '!hex %s\n' "$(printf "$1" | od -An -tx1 -v | tr -d ' \n')" >"$work/codes"
  sleep 0.3
}
before=$(wc -l <"$work/typed")
raw 'CRLF-1\r\n'
raw 'LINE-A\r\nLINE-B\r\n'
raw '\000'
raw 'N\000UL-3\r\n'
raw 'LF-4\n'
wait_for '[ "$(wc -l <"$work/typed")" -ge $((before + 4)) ]' 50 || fail "line ends: $(tail -n +$((before + 1)) "$work/typed")"
sleep 0.5
printf 'CRLF-1\nLINE-A LINE-B\nNUL-3\nLF-4\n' >"$work/want"
tail -n +$((before + 1)) "$work/typed" >"$work/got"
cmp -s "$work/want" "$work/got" || fail "line ends into foot: $(od -c "$work/got" | head -5)"
ok "line ends into foot: one Return per code, lines inside joined, NUL left out, a NUL-only code gives nothing"

# What X11 clients see afterwards: the ordinary keymap, not the one the codes were typed with.
# Fyro puts it back once the keys have stopped for 0.3 s.
sleep 1
if command -v xmodmap >/dev/null; then
  as_user env DISPLAY="$xdisplay" xmodmap -pke >"$work/xkeys" 2>&1 || fail "xmodmap: $(cat "$work/xkeys")"
  grep -q '^keycode  38 = a A' "$work/xkeys" && grep -q '^keycode  36 = Return' "$work/xkeys" ||
    fail "XWayland's keymap after the run: $(grep -E '^keycode  (36|38) ' "$work/xkeys")"
  ok "afterwards XWayland has the ordinary keymap (a on 38, Return on 36)"
fi

# start_target TITLE FILE COMMAND...: a target that records what it gets in FILE, run as the
# user, its window (TITLE) focused.
start_target() {
  title=$1
  : >"$2"
  chown $user "$2"
  shift 2
  as_user env DISPLAY="$xdisplay" NO_AT_BRIDGE=1 "$@" >>"$work/targets.log" 2>&1 &
  pids="$pids $!"
  wait_for 'as_user swaymsg -t get_tree | grep -q "\"name\": \"$title\""' 300 || fail "$title did not start"
  as_user swaymsg "[title=\"$title\"] focus" >/dev/null
  sleep 0.5
}
# paste_row LABEL FILE [numbered|plain [COUNT GAP]]: 2 + COUNT (30) codes GAP (0.05 s) apart into
# the focused target, which writes each text submitted with Enter to FILE as a line ("NUMBER
# TEXT" lines when numbered); each once, whole, in order, and pasted: the clipboard manager saw
# them. Closes the target's window afterwards.
paste_row() {
  got=$2
  count=${4:-30}
  last=$(printf 'P-%03d' "$count")
  : >"$work/manager"
  scan "PASTE-1"
  sleep 0.3
  scan "Grüße-東京-€-Ω"
  sleep 0.3
  burst P- "$count" "${5:-0.05}"
  { echo "PASTE-1"; echo "Grüße-東京-€-Ω"; seq -f 'P-%03g' 1 "$count"; } >"$work/want"
  # Every code with its Enter: a text view has the last code's text a moment before its line end.
  wait_for '[ "$(wc -l <"$got")" -ge $((count + 2)) ]' 300 ||
    fail "$1 got $(wc -l <"$got") of $((count + 2)) lines: $(diff "$work/want" "$got" | head -5)"
  if [ "${3:-}" = numbered ]; then sort -n "$got" | cut -d' ' -f2-; else cat "$got"; fi >"$work/got"
  cmp -s "$work/want" "$work/got" || fail "$1: $(diff "$work/want" "$work/got" | head -5)"
  grep -qx "$last" "$work/manager" || fail "$1: the clipboard manager never saw $last, so it was not pasted"
  as_user swaymsg "[title=\"$title\"] kill" >/dev/null
  wait_for '! as_user swaymsg -t get_tree | grep -q "\"name\": \"$title\""' 50
  ok "$1: $((count + 2)) codes pasted through the compositor's clipboard, each once, whole, in order"
}
gtk=$here/../delivery/gtk_target.py
start_target fyro-gtk-target "$work/home/gtk" env GDK_BACKEND=wayland python3 "$gtk" submit "$work/home/gtk"
paste_row "GTK 3 on Wayland" "$work/home/gtk"
start_target fyro-gtk-target "$work/home/gtk-x11" env GDK_BACKEND=x11 python3 "$gtk" submit "$work/home/gtk-x11"
paste_row "GTK 3 through XWayland" "$work/home/gtk-x11"
# GTK 4 reads a paste after the manager has, and inserts it later still: its own word that the
# text is in (on the accessibility bus) is what the end keys wait for.
start_target fyro-gtk-target "$work/home/gtk4" env GDK_BACKEND=wayland FYRO_GTK=4 python3 "$gtk" view "$work/home/gtk4"
paste_row "GTK 4 on Wayland, beside the manager, 50 ms apart" "$work/home/gtk4" plain 60 0.05
start_target fyro-gtk-target "$work/home/gtk4-20" env GDK_BACKEND=wayland FYRO_GTK=4 python3 "$gtk" view "$work/home/gtk4-20"
paste_row "GTK 4 on Wayland, beside the manager, 20 ms apart" "$work/home/gtk4-20" plain 60 0.02
start_target fyro-target "$work/home/qt" env QT_QPA_PLATFORM=wayland "$TARGET" submit "$work/home/qt"
paste_row "Qt on Wayland" "$work/home/qt"

# Chromium as a native Wayland client: a web form whose Enter submits it.
if command -v chromium >/dev/null; then
  as_user python3 "$here/page_server.py" "$work/home/web-port" "$work/home/web" &
  pids="$pids $!"
  wait_for '[ -s "$work/home/web-port" ]' 50 || fail "the page server did not start"
  start_target fyro-web-target "$work/home/web" chromium --ozone-platform=wayland --no-sandbox \
    --user-data-dir="$work/home/chromium" --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --disable-gpu --disable-quic --password-store=basic \
    --disable-features=Translate,MediaRouter --window-size=500,300 \
    --app="http://127.0.0.1:$(cat "$work/home/web-port")/"
  wait_for '[ -s "$work/home/web.ready" ]' 300 || fail "Chromium did not load the page: $(tail -3 "$work/targets.log")"
  as_user swaymsg '[title="fyro-web-target"] focus' >/dev/null
  sleep 0.5
  paste_row "Chromium on Wayland" "$work/home/web" numbered
fi

# clipman in its default mode, as its manual starts it: it reads each new text and hands it to
# a wl-copy of its own, which takes the clipboard over (it drops a text that is the last it kept).
# A paste can read that copy, or one of the code before that clipman is late with; every code
# once, whole, in order here, Firefox too, and Fyro started without a session bus (so no word
# from GTK 4 that the text is in).
if command -v clipman >/dev/null; then
  as_user mkdir -p "$work/home/.local/share"
  as_user sh -c "exec wl-paste --type text --watch clipman store >/dev/null 2>&1" &
  clipman_pid=$!
  pids="$pids $clipman_pid"
  start_target fyro-gtk-target "$work/home/gtk4-c" env GDK_BACKEND=wayland FYRO_GTK=4 python3 "$gtk" view "$work/home/gtk4-c"
  paste_row "GTK 4 on Wayland, beside clipman" "$work/home/gtk4-c" plain 60 0.05
  start_target fyro-target "$work/home/qt-c" env QT_QPA_PLATFORM=wayland "$TARGET" submit "$work/home/qt-c"
  paste_row "Qt on Wayland, beside clipman" "$work/home/qt-c" plain 60 0.05
  if command -v firefox-esr >/dev/null; then
    : >"$work/home/ff-web"
    chown $user "$work/home/ff-web"
    as_user mkdir -p "$work/home/firefox"
    printf 'user_pref("%s", false);\n' browser.shell.checkDefaultBrowser browser.aboutwelcome.enabled \
      datareporting.policy.dataSubmissionEnabled | as_user sh -c "cat >$work/home/firefox/user.js"
    as_user python3 "$here/page_server.py" "$work/home/ff-port" "$work/home/ff-web" &
    pids="$pids $!"
    wait_for '[ -s "$work/home/ff-port" ]' 50 || fail "the page server did not start"
    as_user env MOZ_ENABLE_WAYLAND=1 firefox-esr --no-remote --profile "$work/home/firefox" \
      "http://127.0.0.1:$(cat "$work/home/ff-port")/" >>"$work/targets.log" 2>&1 &
    pids="$pids $!"
    wait_for '[ -s "$work/home/ff-web.ready" ]' 300 || fail "Firefox did not load the page: $(tail -3 "$work/targets.log")"
    as_user swaymsg '[app_id="firefox-esr"] focus' >/dev/null
    sleep 1
    title=fyro-web-target
    paste_row "Firefox on Wayland, beside clipman" "$work/home/ff-web" numbered 60 0.05
    as_user swaymsg '[app_id="firefox-esr"] kill' >/dev/null
  fi
  kill $fyro_pid
  wait $fyro_pid 2>/dev/null
  start_fyro '' DBUS_SESSION_BUS_ADDRESS=
  start_target fyro-gtk-target "$work/home/gtk4-nb" env GDK_BACKEND=wayland FYRO_GTK=4 python3 "$gtk" view "$work/home/gtk4-nb"
  paste_row "GTK 4 on Wayland, beside clipman, Fyro without a session bus" "$work/home/gtk4-nb" plain 60 0.05
  kill $clipman_pid
fi

# xterm through XWayland: a terminal, known by its window class, so typed.
if command -v xterm >/dev/null; then
  : >"$work/xterm"
  chown $user "$work/xterm"
  as_user env DISPLAY="$xdisplay" xterm -e sh -c "cat > $work/xterm" &
  pids="$pids $!"
  wait_for 'as_user swaymsg -t get_tree | grep -q "\"class\": \"XTerm\""' 100 || fail "xterm did not start"
  as_user swaymsg '[class="XTerm"] focus' >/dev/null
  sleep 0.5
  scan "XTERM-1"
  wait_for '[ "$(cat "$work/xterm")" = XTERM-1 ]' 50 || fail "xterm got: $(cat "$work/xterm")"
  ok "xterm through XWayland: typed, as a terminal"
  as_user swaymsg '[class="XTerm"] kill' >/dev/null
fi

# restore=1: the user's own clipboard is back once the paste has been fetched.
kill $fyro_pid
wait $fyro_pid 2>/dev/null
start_fyro '[delivery]\nrestore=1\n'
as_user wl-copy "the user's own"
start_target fyro-gtk-target "$work/home/restored" env GDK_BACKEND=wayland python3 "$gtk" submit "$work/home/restored"
scan "R-1"
wait_for '[ "$(cat "$work/home/restored")" = R-1 ]' 50 || fail "with restore=1 GTK got: $(cat "$work/home/restored")"
wait_for '[ "$(as_user wl-paste -n 2>&1)" = "the user'"'"'s own" ]' 30 ||
  fail "the clipboard after the paste: $(as_user wl-paste -n 2>&1)"
ok "restore=1: pasted, then the user's own clipboard back"

# A profile chosen by the application id, and a rule: the GTK window gets the profile's prefix,
# foot the dialog's none; the code the rule skips goes to neither.
kill $fyro_pid
wait $fyro_pid 2>/dev/null
start_fyro '[profile1]\nwindow=^gtk_target\nprefix="W: "\n[rules]\n1=skip/^SKIP/\n'
start_target fyro-gtk-target "$work/home/profiled" env GDK_BACKEND=wayland python3 "$gtk" submit "$work/home/profiled"
scan "A-1"
sleep 0.3
scan "SKIP-2"
sleep 0.3
scan "B-3"
wait_for '[ "$(grep -c . "$work/home/profiled")" -ge 2 ]' 50 || fail "the profile's window got: $(cat "$work/home/profiled")"
as_user swaymsg '[app_id="foot"] focus' >/dev/null
sleep 0.5
before=$(wc -l <"$work/typed")
scan "SKIP-4"
sleep 0.3
scan "C-5"
wait_for '[ "$(wc -l <"$work/typed")" -gt $before ]' 50 || fail "foot got nothing after the profile's window"
sleep 0.5
[ "$(cat "$work/home/profiled")" = "$(printf 'W: A-1\nW: B-3')" ] && [ "$(tail -n +$((before + 1)) "$work/typed")" = C-5 ] ||
  fail "profile by application id: GTK got $(cat "$work/home/profiled"), foot $(tail -n +$((before + 1)) "$work/typed")"
ok "a profile by application id: its prefix in the GTK window, none in foot; the skipped codes nowhere"

# A session whose layout has no Latin letters: the paste chord is still Control and a v.
kill $fyro_pid
wait $fyro_pid 2>/dev/null
start_fyro '' XKB_DEFAULT_LAYOUT=ru
start_target fyro-gtk-target "$work/home/gtk-ru" env GDK_BACKEND=wayland python3 "$gtk" submit "$work/home/gtk-ru"
paste_row "GTK 3 on Wayland, the session's layout ru" "$work/home/gtk-ru" plain 20 0.05
start_target fyro-gtk-target "$work/home/gtk4-ru" env GDK_BACKEND=wayland FYRO_GTK=4 python3 "$gtk" view "$work/home/gtk4-ru"
paste_row "GTK 4 on Wayland, the session's layout ru" "$work/home/gtk4-ru" plain 20 0.05
start_target fyro-target "$work/home/qt-ru" env QT_QPA_PLATFORM=wayland "$TARGET" submit "$work/home/qt-ru"
paste_row "Qt on Wayland, the session's layout ru" "$work/home/qt-ru" plain 20 0.05

# Typed into GTK 3, 100 codes in one burst (each ended by CR LF, as a reader's buffer sends
# them): GTK reads its keys seconds behind, and each must still find the keymap it was typed on,
# so every code comes whole with its Enter.
kill $fyro_pid
wait $fyro_pid 2>/dev/null
start_fyro '[profile1]\nwindow=^gtk_target\nmethod=type\n[line]\nframe=crlf\n[log]\nfile=typed.csv\n'
start_target fyro-gtk-target "$work/home/gtk-typed" env GDK_BACKEND=wayland python3 "$gtk" submit "$work/home/gtk-typed"
seq -f 'T-%03g' 1 100 >"$work/want"
printf '!hex %s\n' "$(sed 's/$/\r/' "$work/want" | od -An -tx1 -v | tr -d ' \n')" >"$work/codes"
wait_for 'cmp -s "$work/want" "$work/home/gtk-typed"' 300 ||
  fail "GTK 3 typed: $(wc -l <"$work/home/gtk-typed") lines: $(diff "$work/want" "$work/home/gtk-typed" | head -5)"
[ "$(grep -c ',type,delivered$' "$work/fyro/typed.csv")" = 100 ] || fail "GTK 3 typed: the record says $(tail -2 "$work/fyro/typed.csv")"
ok "GTK 3 on Wayland, typed, 100 codes in one burst: each once, whole, in order"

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
  # Fyro itself says so as it starts, once.
  (cd "$work/fyro" && exec setpriv --reuid=$user --regid=nogroup --clear-groups env -i HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/wrun" WAYLAND_DISPLAY=wayland-w PATH=/usr/bin:/bin LANG=C.UTF-8 "$FYRO" \
    >"$work/wfyro.out" 2>&1) &
  wpid=$!
  pids="$pids $wpid"
  wait_for 'grep -q "Keys cannot be sent on this desktop" "$work/wfyro.out"' 100 ||
    fail "Fyro under weston said: $(cat "$work/wfyro.out")"
  sleep 1
  kill -0 $wpid 2>/dev/null || fail "Fyro under weston ended: $(cat "$work/wfyro.out")"
  [ "$(grep -c "Keys cannot be sent" "$work/wfyro.out")" = 1 ] || fail "said more than once: $(cat "$work/wfyro.out")"
  ok "weston: no way to type, and --diagnose says why; Fyro says so once, as it starts"
fi

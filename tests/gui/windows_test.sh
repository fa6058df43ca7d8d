#!/bin/sh
# The Scans and Settings windows as a user meets them, in English and in Chinese. A reader on the
# network (socat) sends three codes into a text area; the Scans window, opened from the dialog
# with its key, is read through the accessibility bus as a screen reader reads it; the Settings
# window, opened with its key, tries the file's rules on a typed code, and Save with nothing
# changed leaves fyro.ini byte for byte. Screenshots of each window are kept in SHOTS.
#   windows_test.sh PATH-TO-FYRO PATH-TO-TARGET SHOTS
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
FYRO=$(absolute "$1")
TARGET=$(absolute "$2")
SHOTS=$3
if [ -z "${FYRO_IN_X:-}" ]; then
  # A session bus of its own, which starts the accessibility bus when Qt asks for it.
  FYRO_IN_X=1 exec "$here/with-x.sh" dbus-run-session -- "$0" "$@"
fi
for tool in xdotool socat; do command -v $tool >/dev/null || skip "$tool is not installed"; done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || skip "no AT-SPI bindings"
mkdir -p "$SHOTS"
work=$(mktemp -d)
pids=""
cleanup() {
  # shellcheck disable=SC2086
  kill $pids 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
tree() { /usr/bin/python3 "$here/atspi_tree.py" fyro >"$work/tree.txt" 2>&1; }

run() {
  lang=$1 dialog=$2 scans=$3 settings=$4 names=$5 leftOut=$6
  dir="$work/$lang"
  mkdir -p "$dir"
  port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat >"$dir/fyro.ini" <<EOF
[comm]
port=tcp://127.0.0.1:$port
baud=9600

[config]
encoding=UTF8
prefix=
suffix=
endkey1=Enter
endkey2=-NULL-

[other]
language=$lang
waittimes=40000

; sent as the test starts
[line]
open=1
frame=crlf

[rules]
1=s/^0+//
2=skip/^TEST/
EOF
  cp "$dir/fyro.ini" "$dir/fyro.ini.before"
  "$TARGET" lines "$dir/typed.txt" &
  target=$!
  pids="$pids $target"
  T=""; wait_for 'T=$(window "^fyro-target$"); [ -n "$T" ]' || fail "no target window"
  # The reader sends once the target has the focus, each code a moment after the one before.
  cat >"$dir/send.sh" <<'EOF'
sleep 2; printf '00ABC-1\r\n'; sleep 0.4; printf 'TEST-1\r\n'; sleep 0.4; printf 'A\035B\r\n'; sleep 60
EOF
  socat TCP-LISTEN:"$port",bind=127.0.0.1,reuseaddr EXEC:"sh $dir/send.sh" &
  reader=$!
  pids="$pids $reader"
  (cd "$dir" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$FYRO" >"$dir/out.txt" 2>&1) &
  fyro=$!
  pids="$pids $fyro"
  D=""; wait_for 'D=$(window "^Fyro v1.0$"); [ -n "$D" ]' 100 || fail "no dialog"
  xdotool windowactivate --sync "$T" 2>/dev/null
  wait_for 'grep -q "ABC-1" "$dir/typed.txt" 2>/dev/null && [ "$(wc -l <"$dir/typed.txt")" -ge 2 ]' 100 ||
    fail "$lang: the codes did not arrive: $(cat "$dir/typed.txt" 2>/dev/null)"
  ok "$lang: the reader's codes arrived: $(tr '\n\035' '|~' <"$dir/typed.txt")"

  xdotool windowactivate --sync "$D" 2>/dev/null
  xdotool key --window "$D" ctrl+l
  S=""; wait_for 'S=$(window "^$scans$"); [ -n "$S" ]' || fail "$lang: Ctrl+L opened no Scans window"
  xdotool windowsize "$S" 1000 360 windowmove "$S" 10 10
  sleep 0.7
  shot "$lang-scans"
  # What a screen reader reads: the list by its name, and the codes and what became of them.
  wait_for 'tree && grep -q "$names" "$work/tree.txt" && grep -q "TEST-1" "$work/tree.txt"' 50 ||
    { cat "$work/tree.txt"; fail "$lang: the Scans list is not read out on the accessibility bus"; }
  grep -q "$leftOut" "$work/tree.txt" || { cat "$work/tree.txt"; fail "$lang: no result read out"; }
  grep -q "A<GS>B" "$work/tree.txt" || { cat "$work/tree.txt"; fail "$lang: the GS is not read out by name"; }
  ok "$lang: the Scans list reads out on the accessibility bus"
  xdotool key --window "$S" Escape 2>/dev/null
  wmctrl -i -c "$S" 2>/dev/null

  xdotool windowactivate --sync "$D" 2>/dev/null
  xdotool key --window "$D" ctrl+comma
  W=""; wait_for 'W=$(window "^$settings$"); [ -n "$W" ]' || fail "$lang: Ctrl+, opened no Settings window"
  xdotool windowmove "$W" 10 10
  sleep 0.7
  shot "$lang-settings"
  # The Rules tab, its Try box by its mnemonic, a code typed into it.
  xdotool windowactivate --sync "$W" 2>/dev/null
  xdotool key --window "$W" ctrl+Tab
  sleep 0.3
  xdotool key --window "$W" alt+t
  xdotool type --window "$W" --delay 30 "00TEST"
  wait_for 'tree && grep -q "	TEST$" "$work/tree.txt"' 30 || { cat "$work/tree.txt"; fail "$lang: the rules were not tried on the typed code"; }
  sleep 0.5
  shot "$lang-settings-rules"
  xdotool key --window "$W" alt+s
  sleep 0.5
  cmp -s "$dir/fyro.ini" "$dir/fyro.ini.before" || { diff "$dir/fyro.ini.before" "$dir/fyro.ini"; fail "$lang: Save with nothing changed wrote the file"; }
  ok "$lang: Settings tries the rules on a typed code; Save with nothing changed leaves fyro.ini as it was"
  if [ "$lang" = 0 ]; then
    # A window of its own values, picked from the windows open now, and saved.
    xdotool key --window "$W" ctrl+Tab
    sleep 0.3
    xdotool key --window "$W" alt+a
    sleep 0.3
    xdotool key --window "$W" alt+w Down
    sleep 0.3
    shot "$lang-settings-windows"
    xdotool key --window "$W" alt+s
    wait_for 'grep -q "^\[profile1\]" "$dir/fyro.ini"' || fail "$lang: the new window's values were not saved"
    picked=$(sed -n '/^\[profile1\]/,$p' "$dir/fyro.ini" | sed -n 's/^window=//p')
    echo "$picked" | grep -Eq '^(fyro_target|fyro|openbox)$' || { cat "$dir/fyro.ini"; fail "$lang: picked '$picked'"; }
    [ "$(sed '/^\[profile1\]/,$d' "$dir/fyro.ini")" = "$(cat "$dir/fyro.ini.before")" ] ||
      { diff "$dir/fyro.ini.before" "$dir/fyro.ini"; fail "$lang: the rest of fyro.ini changed"; }
    ok "$lang: a window picked from the windows open now ($picked) is saved, the rest of fyro.ini kept"
  fi
  kill $fyro $target $reader 2>/dev/null
  wait $fyro $target $reader 2>/dev/null
  wait_for '[ -z "$(window "^fyro-target$")" ]'
}

run 0 "Fyro v1.0" "Fyro: scans" "Fyro: settings" "Recent codes, newest first" "left out: skip/^TEST/"
run 1 "Fyro v1.0" "Fyro：扫描记录" "Fyro：设置" "最近的条码" "skip/^TEST/"
echo "screenshots: $SHOTS"

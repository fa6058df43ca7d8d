#!/bin/sh
# The package as a packager checks it and a user installs it: lintian finds no error or warning,
# it installs, the installed program answers --version, starts on a display and shows its
# dialog, its metainfo, desktop entry and manual page are valid, and it purges cleanly.
#   package_test.sh PATH-TO-DEB
set -u
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$deb" ] || fail "no package at $deb"
for tool in lintian dpkg appstreamcli desktop-file-validate man; do
  command -v $tool >/dev/null || skip "$tool is not installed"
done

out=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges')
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian: $out"
[ -z "$out" ] || echo "lintian says (no error or warning): $out"
echo "ok: lintian reports no error and no warning"

[ "$(id -u)" = 0 ] || skip "installing the package needs root"
if dpkg -s fyro >/dev/null 2>&1; then skip "a fyro package is installed already; it is left alone"; fi
trap 'dpkg --purge fyro >/dev/null 2>&1' EXIT
dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
[ "$(env -u DISPLAY /usr/bin/fyro --version)" = "fyro 1.0" ] || fail "the installed fyro does not answer --version"
appstreamcli validate --no-net /usr/share/metainfo/org.fyro.Fyro.metainfo.xml >/dev/null ||
  fail "metainfo: $(appstreamcli validate --no-net /usr/share/metainfo/org.fyro.Fyro.metainfo.xml)"
desktop-file-validate /usr/share/applications/org.fyro.Fyro.desktop || fail "desktop entry"
man -w fyro >/dev/null 2>&1 || fail "no manual page"
grep -q '<table>' /usr/share/doc/fyro/manual.html 2>/dev/null || fail "no manual for Help in /usr/share/doc/fyro"
env -u DISPLAY /usr/bin/fyro --help | grep -q '/usr/share/doc/fyro/manual.html' || fail "--help does not name the manual"
for size in 16 32 48 64 128 256; do
  [ -f /usr/share/icons/hicolor/${size}x${size}/apps/fyro.png ] || fail "no ${size} px icon"
done
[ -f /usr/share/icons/hicolor/scalable/apps/fyro.svg ] || fail "no scalable icon"
echo "ok: installed with its metainfo, desktop entry, manual page, the manual for Help and icons"

# Started from the menu's command in a directory of its own, on a display.
dir=$(mktemp -d)
FYRO_DIR=$dir "$here/gui/with-x.sh" sh -c '
  . "'"$here"'/gui/lib.sh"
  cd "$FYRO_DIR" && fyro >said 2>&1 &
  pid=$!
  wait_for "W=\$(xdotool search --onlyvisible --name \"^Fyro v1.0\$\" | head -1); [ -n \"\$W\" ]" 100 || { cat said; exit 1; }
  wmctrl -i -c "$W"
  wait $pid' || fail "the installed program did not show its dialog and end with 0"
[ -f "$dir/fyro.ini" ] || fail "the installed program saved no settings"
rm -rf "$dir"
echo "ok: the installed program starts, shows its dialog and ends normally"

dpkg --purge fyro >/dev/null || fail "purge failed"
[ ! -e /usr/bin/fyro ] && [ ! -e /usr/share/doc/fyro ] || fail "files left after purge"
trap - EXIT
echo "ok: purged without a trace"

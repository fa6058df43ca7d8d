#!/bin/sh
# Installs the Debian packages that building, running and testing Fyro need.
# Idempotent: asks apt only for what is missing, and updates the lists once.
set -eu

BUILD="cmake make g++ pkg-config qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev
qttools5-dev qttools5-dev-tools libqt5x11extras5-dev libx11-dev libxtst-dev libxres-dev libxcb1-dev
libxcb-damage0-dev libxkbcommon-dev libudev-dev libwayland-dev libglib2.0-dev cmark-gfm
libcanberra-dev libsystemd-dev"
# The Qt 6 build, beside the Qt 5 one.
QT6="qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
qt6-qpa-plugins qt6-wayland libgl-dev"
# Making and checking the package, and running the Windows key layer under wine.
PACKAGE="dpkg-dev file lintian appstream desktop-file-utils man-db"
WINE="wine64"
# A Wayland session to type into: a wlroots compositor (sway) with XWayland, a native terminal,
# Qt's Wayland platform for both builds, and weston, which offers no virtual keyboard.
WAYLAND="sway xwayland foot wl-clipboard qtwayland5 qt6-wayland weston"
# Debian's Wayland clipboard manager, and a browser that pastes natively there.
WAYLAND="$WAYLAND clipman firefox-esr"
# A real GNOME desktop, headless, with the portal that types for Fyro there.
WAYLAND="$WAYLAND gnome-shell xdg-desktop-portal xdg-desktop-portal-gnome"
# And a real KDE one: KWin's own compositor, virtual, with the portal's KDE backend.
WAYLAND="$WAYLAND kwin-wayland xdg-desktop-portal-kde"
# The demo that `make run` shows where there is no display needs a virtual one and a few tools.
RUN="fonts-wqy-microhei xvfb xauth openbox xdotool x11-utils imagemagick python3 util-linux qtwayland5"
TEST="trayer xserver-xephyr wmctrl x11-xkb-utils socat ser2net xclip clang-format binutils-mingw-w64-x86-64
g++-mingw-w64-x86-64"
# The applications that delivery is tested against, and clipboard managers beside them.
TEST="$TEST chromium xterm python3-gi gir1.2-gtk-3.0 gir1.2-gtk-4.0 libreoffice-calc python3-uno copyq
xfce4-clipman dbus-daemon at-spi2-core gir1.2-atspi-2.0 xkb-data x11-xserver-utils locales"

case "${1:-test}" in
  build) WANT="$BUILD" ;;
  qt6) WANT="$BUILD $QT6" ;;
  run) WANT="$BUILD $RUN" ;;
  *) WANT="$BUILD $QT6 $RUN $TEST $PACKAGE $WINE $WAYLAND" ;;
esac

missing=""
for p in $WANT; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing

#!/bin/sh
# Starts Fyro. With no display, starts it on a virtual one, saves a screenshot of the dialog
# and ends it again, so that a machine without a desktop still shows what it looks like.
#   run.sh PATH-TO-FYRO
set -eu
fyro=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$fyro"
fi
here=$(cd "$(dirname "$0")/.." && pwd)
echo "No display: starting Fyro on a virtual display for a look."
"$here/scripts/install-deps.sh" test
shot="$here/build/fyro-screenshot.png"
FYRO=$fyro SHOT=$shot "$here/tests/gui/with-x.sh" --tray sh -c '
  "$FYRO" & pid=$!
  xdotool search --sync --onlyvisible --name "^Fyro v1.0$" >/dev/null
  sleep 1
  import -window root "$SHOT"
  kill $pid; wait $pid 2>/dev/null || true'
echo "Screenshot: $shot"

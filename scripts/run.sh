#!/bin/sh
# Starts Fyro. With no display, shows it at work instead: a virtual display, a virtual code
# reader, a text area receiving sample codes, a screenshot; see demo.sh.
#   run.sh BUILD-DIR
set -eu
build=$(cd "$1" && pwd)
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/fyro"
fi
here=$(cd "$(dirname "$0")/.." && pwd)
echo "No display here: showing Fyro at work on a virtual display."
exec "$here/scripts/demo.sh" "$build/fyro" "$build/tests/fyro_target" "$build/fyro-demo.png"

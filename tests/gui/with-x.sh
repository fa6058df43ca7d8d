#!/bin/sh
# Runs a command on a virtual X display of its own, with a window manager and, when asked,
# a tray host:  with-x.sh [--tray] [--no-wm] COMMAND...
# Exits 77 (skipped) when the X tools are not installed.
set -u
tray=0 wm=1
while [ $# -gt 0 ]; do
  case "$1" in
    --tray) tray=1; shift ;;
    --no-wm) wm=0; shift ;;
    *) break ;;
  esac
done
for tool in Xvfb openbox; do
  command -v $tool >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ $tray -eq 1 ] && ! command -v trayer >/dev/null 2>&1; then echo "SKIP: trayer is not installed"; exit 77; fi

# A display number nobody uses, chosen by the server itself: two suites that looked for a free
# number at the same moment would take the same one, and the second ran on the first's server.
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
xpid=$!
export FYRO_XVFB_PID=$xpid # for tests that pause the server
pids=""
cleanup() { kill $pids $xpid 2>/dev/null; wait 2>/dev/null; rm -f "$number"; }
trap cleanup EXIT INT TERM
i=0
until [ -s "$number" ]; do
  i=$((i + 1)); [ $i -gt 100 ] && { echo "Xvfb did not start"; exit 1; }
  sleep 0.1
done
export DISPLAY=:$(head -n 1 "$number")
if [ $wm -eq 1 ]; then openbox >/dev/null 2>&1 & pids="$pids $!"; sleep 0.5; fi
if [ $tray -eq 1 ]; then
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 32 --SetDockType true >/dev/null 2>&1 &
  pids="$pids $!"
  sleep 0.7
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
"$@"

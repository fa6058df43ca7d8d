#!/bin/sh
# Delivery into real applications: see suite.py. Sets up what it needs around it: a mount
# namespace of its own (a pseudo-terminal is bound over /dev/ttyS0 there, and /run/lock is a
# private tmpfs, since the lock files there are shared between namespaces), a virtual display
# with a window manager, and a session bus for the clipboard managers.
#   run.sh FYRO QT-TARGET WORK-DIR [ROW-NAME-PART...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../gui/lib.sh"
skip() { echo "SKIP: $*"; exit 77; }

if [ -z "${FYRO_DELIVERY_INSIDE:-}" ]; then
  have_ttyS0 || skip "no /dev/ttyS0 to stand the test's line in for"
  ns=$(private_mounts)
  [ -n "$ns" ] || skip "cannot make a mount namespace here (unshare -m, or unshare -r -m)"
  mkdir -p "$3"
  fyro=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  target=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  work=$(cd "$3" && pwd)
  shift 3
  FYRO_DELIVERY_INSIDE=1 exec $ns "$here/../gui/with-x.sh" dbus-run-session -- "$0" "$fyro" "$target" "$work" "$@"
fi
mount -t tmpfs tmpfs /run/lock || exit 1
exec python3 "$here/suite.py" "$@"

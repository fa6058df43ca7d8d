#!/bin/sh
# Runs a command in a mount namespace of its own when that is possible (as root), so that it
# may mount without touching the machine; otherwise runs it as it is. Serial lock files live in
# /run/lock, shared with every other namespace, so the command gets an empty one of its own.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  exec unshare -m --propagation private sh -c 'mount -t tmpfs -o mode=1777 tmpfs /run/lock 2>/dev/null; exec "$@"' sh "$@"
fi
exec "$@"

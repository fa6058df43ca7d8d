#!/bin/sh
# Runs a command in a mount namespace of its own when that is possible (as root), so that it
# may mount without touching the machine; otherwise runs it as it is.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  exec unshare -m --propagation private "$@"
fi
exec "$@"

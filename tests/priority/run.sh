#!/bin/sh
# The reader thread's priority, as an ordinary user: through RealtimeKit where the service grants
# real time, a raised priority where it grants only that, and nothing (said so) where there is
# no service. A stand-in for the service on a system bus of the test's own.
#   run.sh FYRO
set -u
fyro=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root, to run Fyro as another user"
command -v dbus-daemon >/dev/null && command -v setpriv >/dev/null || skip "no dbus-daemon or setpriv"
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || skip "no Python GObject bindings"
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
chmod 755 "$dir"
bus_pid= kit_pid=
cleanup() { [ -n "$kit_pid" ] && kill "$kit_pid" 2>/dev/null; [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
cat > "$dir/bus.conf" <<CONF
<busconfig><type>system</type><listen>unix:path=$dir/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy></busconfig>
CONF
dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile 2>/dev/null &
bus_pid=$!
for _ in $(seq 50); do [ -S "$dir/bus" ] && break; sleep 0.1; done
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/bus"
failed=0

# diagnose WANT: what an ordinary user's Fyro says of its reader thread
diagnose() {
  got=$(cd "$dir" && setpriv --reuid=65534 --regid=65534 --clear-groups "$fyro" --diagnose | sed -n 's/^reader thread: *//p')
  if [ "$got" = "$1" ]; then echo "ok: $got"; else echo "FAIL: wanted '$1', got '$got'"; failed=1; fi
}
standin() {
  [ -n "$kit_pid" ] && kill "$kit_pid" && wait "$kit_pid" 2>/dev/null
  : > "$dir/calls"
  /usr/bin/python3 "$here/kit_standin.py" "$dir/calls" "$1" &
  kit_pid=$!
  for _ in $(seq 50); do
    dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.RealtimeKit1 2>/dev/null | grep -q true && return
    sleep 0.1
  done
  echo "FAIL: the stand-in did not start"; exit 1
}

diagnose "ordinary (neither real-time nor a raised priority is allowed here)"
standin realtime
diagnose "real-time (priority 5, through RealtimeKit)"
# The service was asked once, by a caller whose real-time run time was bounded.
if ! grep -qE '^MakeThreadRealtime [0-9]+ 5 (200000|[1-9][0-9]{0,5})$' "$dir/calls"; then
  echo "FAIL: calls: $(cat "$dir/calls")"; failed=1
fi
standin nice-only
diagnose "raised (nice -10, through RealtimeKit)"
exit $failed

"""A stand-in for RealtimeKit on the test's own system bus, doing what the real service does
for a thread of the caller: SCHED_RR at the asked priority, or the asked nice level, and only
for a caller whose real-time run time is bounded as the service demands. It writes each call it
served to CALLS, one line: "METHOD TID VALUE LIMIT", LIMIT being the caller's bound in us.

    kit_standin.py CALLS realtime|nice-only
"""
import os
import sys

from gi.repository import Gio, GLib

XML = """<node><interface name="org.freedesktop.RealtimeKit1">
<method name="MakeThreadRealtime"><arg name="thread" type="t" direction="in"/><arg name="priority" type="u" direction="in"/></method>
<method name="MakeThreadHighPriority"><arg name="thread" type="t" direction="in"/><arg name="priority" type="i" direction="in"/></method>
<property name="MaxRealtimePriority" type="i" access="read"/>
<property name="MinNiceLevel" type="i" access="read"/>
<property name="RTTimeUSecMax" type="x" access="read"/>
</interface></node>"""
RTTIME_MAX = 200000
calls_path, mode = sys.argv[1], sys.argv[2]


def caller_pid(conn, sender):
    reply = conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionUnixProcessID", GLib.Variant("(s)", (sender,)), None, 0, -1, None)
    return reply.unpack()[0]


def rttime_limit(pid):
    with open("/proc/%d/limits" % pid) as f:
        for line in f:
            if line.startswith("Max realtime timeout"):
                hard = line.split()[4]
                return -1 if hard == "unlimited" else int(hard)
    return -1


def method(conn, sender, path, iface, name, params, invocation):
    tid, value = params.unpack()
    pid = caller_pid(conn, sender)
    if not os.path.exists("/proc/%d/task/%d" % (pid, tid)):
        invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "not the caller's thread")
        return
    limit = rttime_limit(pid)
    try:
        if name == "MakeThreadRealtime":
            if mode != "realtime" or limit < 0 or limit > RTTIME_MAX:
                raise PermissionError("refused")
            os.sched_setscheduler(tid, os.SCHED_RR, os.sched_param(value))
        else:
            os.setpriority(os.PRIO_PROCESS, tid, value)
    except OSError as e:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", str(e))
        return
    with open(calls_path, "a") as f:
        f.write("%s %d %d %d\n" % (name, tid, value, limit))
    invocation.return_value(None)


def prop(conn, sender, path, iface, name):
    return {"MaxRealtimePriority": GLib.Variant("i", 20 if mode == "realtime" else 0),
            "MinNiceLevel": GLib.Variant("i", -15),
            "RTTimeUSecMax": GLib.Variant("x", RTTIME_MAX)}[name]


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    bus.register_object("/org/freedesktop/RealtimeKit1", info, method, prop, None)
    Gio.bus_own_name_on_connection(bus, "org.freedesktop.RealtimeKit1", 0, None, None)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()

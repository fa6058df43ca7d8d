#!/usr/bin/python3
"""A stand-in for xdg-desktop-portal's RemoteDesktop interface, for tests on a private bus.

    portal_double.py LOG [yes|no|slow-no]

Owns org.freedesktop.portal.Desktop and answers as the documented interface does: each call
that takes a handle_token returns the request object made from the caller's name and that
token, and the answer comes as that object's Response signal. Each key call is answered a few ms later, as the desktop takes it; one that comes before the
last was answered is logged as "overlap" (the real portal could reorder the two). Start answers
with the keyboard
granted ("yes") or as a user who said no ("no": response 1); "slow-no" says no after a
second, as a user who reads the dialog first. Every call is written to LOG, one
line each: the method and its arguments.
"""
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.portal.RemoteDesktop">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SelectDevices"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/></method>
    <method name="Start"><arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/></method>
    <method name="NotifyKeyboardKeysym"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="i" direction="in"/><arg type="u" direction="in"/></method>
    <property name="AvailableDeviceTypes" type="u" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
</node>
"""


def main():
    log = open(sys.argv[1], "a", buffering=1)
    mode = sys.argv[2] if len(sys.argv) > 2 else "yes"
    grant = mode in ("yes", "v1")
    # Version 2 keeps a yes when asked to (persist_mode) and hands out a restore token for it;
    # "v1" is a portal that cannot.
    version = 1 if mode == "v1" else 2
    persist = {"mode": 0, "tokens": 0}
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    loop = GLib.MainLoop()

    def caller_part(sender):
        return sender[1:].replace(".", "_")

    def answer(connection, path, response, results):
        connection.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (response, results)))
        return False

    keys_unanswered = [0]

    def key_answered(invocation):
        keys_unanswered[0] -= 1
        invocation.return_value(None)
        return False

    def call(connection, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method == "NotifyKeyboardKeysym":
            # The real portal hands each call to a thread of its own and answers once the
            # desktop has it: calls sent before the last was answered can overtake it.
            if keys_unanswered[0]:
                log.write("overlap\n")
            keys_unanswered[0] += 1
            log.write("%s %s\n" % (method, " ".join(str(a) for a in args)))
            GLib.timeout_add(3, key_answered, invocation)
            return
        log.write("%s %s\n" % (method, " ".join(str(a) for a in args)))
        if method == "Close":
            invocation.return_value(None)
            return
        options = args[-1]
        request = "/org/freedesktop/portal/desktop/request/%s/%s" % (caller_part(sender), options["handle_token"])
        results = {}
        response = 0
        if method == "CreateSession":
            session = "/org/freedesktop/portal/desktop/session/%s/%s" % (caller_part(sender),
                                                                         options["session_handle_token"])
            results = {"session_handle": GLib.Variant("s", session)}
        elif method == "SelectDevices":
            persist["mode"] = options.get("persist_mode", 0) if version >= 2 else 0
        elif method == "Start":
            if grant:
                results = {"devices": GLib.Variant("u", 1)}
                if persist["mode"]:
                    persist["tokens"] += 1
                    results["restore_token"] = GLib.Variant("s", "token-%d" % persist["tokens"])
            else:
                response = 1
        invocation.return_value(GLib.Variant("(o)", (request,)))
        delay = 1000 if method == "Start" and mode == "slow-no" else 20
        GLib.timeout_add(delay, answer, connection, request, response, results)

    def get(connection, sender, path, interface, name):
        return GLib.Variant("u", 7 if name == "AvailableDeviceTypes" else version)

    def acquired(connection, name):
        connection.register_object("/org/freedesktop/portal/desktop", node.interfaces[0], call, get, None)
        connection.register_object("/org/freedesktop/portal/desktop", node.interfaces[1], call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                     acquired, lambda c, n: log.write("owned\n"), lambda c, n: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()

"""What a user at a KDE desktop does by hand, for the KWin test: a click on a window, and keys.

    kwin_desk.py focus NAME     activates the normal window whose caption or class is NAME, through
                                KWin's scripting interface, as a click on it would
    kwin_desk.py keys CHORD...  presses chords (key names joined by '+': ctrl+v, return) through a
                                RemoteDesktop session of the helper's own, apart from Fyro's

Run in the session, with its bus.
"""
import os
import sys
import tempfile
import time

from gi.repository import Gio, GLib

NAMES = {"alt": 0xffe9, "ctrl": 0xffe3, "shift": 0xffe1, "return": 0xff0d, "tab": 0xff09}
PORTAL = "org.freedesktop.portal.Desktop"
DESKTOP = "/org/freedesktop/portal/desktop"
REMOTE = "org.freedesktop.portal.RemoteDesktop"
bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(name, path, interface, method, args=None):
    return bus.call_sync(name, path, interface, method, args, None, 0, 5000, None).unpack()


def focus(name):
    script = ("for (const c of workspace.clientList())\n"
              "  if (c.normalWindow && (c.caption == %r || c.resourceClass == %r))\n"
              "    workspace.activeClient = c;\n") % (name, name)
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as f:
        f.write(script)
    plugin = "fyro-test-focus"
    call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript", GLib.Variant("(s)", (plugin,)))
    call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript", GLib.Variant("(ss)", (f.name, plugin)))
    call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start")
    time.sleep(0.5)
    os.unlink(f.name)


def request(method, signature, args):
    """Calls a portal method that answers through a Request object; returns its results."""
    loop = GLib.MainLoop()
    answer = {}

    def response(_c, _s, _p, _i, _n, params):
        answer["code"], answer["results"] = params.unpack()
        loop.quit()

    token = "fyrotest%d" % time.monotonic_ns()
    sender = bus.get_unique_name()[1:].replace(".", "_")
    path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender, token)
    bus.signal_subscribe(PORTAL, "org.freedesktop.portal.Request", "Response", path, None, 0, response)
    args[-1]["handle_token"] = GLib.Variant("s", token)
    call(PORTAL, DESKTOP, REMOTE, method, GLib.Variant(signature, tuple(args)))
    GLib.timeout_add(10000, loop.quit)
    loop.run()
    if answer.get("code") != 0:
        sys.exit("the portal answered %s to %s" % (answer.get("code"), method))
    return answer["results"]


def keys(chords):
    session = request("CreateSession", "(a{sv})",
                      [{"session_handle_token": GLib.Variant("s", "fyrotest")}])["session_handle"]
    request("SelectDevices", "(oa{sv})", [session, {"types": GLib.Variant("u", 1)}])  # the keyboard
    request("Start", "(osa{sv})", [session, "", {}])
    for chord in chords:
        syms = [NAMES.get(k, ord(k[0])) for k in chord.lower().split("+")]
        for sym, state in [(s, 1) for s in syms] + [(s, 0) for s in reversed(syms)]:
            call(PORTAL, DESKTOP, REMOTE, "NotifyKeyboardKeysym",
                 GLib.Variant("(oa{sv}iu)", (session, {}, sym, state)))
        time.sleep(0.3)
    call(PORTAL, session, "org.freedesktop.portal.Session", "Close")


if __name__ == "__main__":
    if sys.argv[1] == "focus":
        focus(sys.argv[2])
    else:
        keys(sys.argv[2:])

"""Key chords through mutter's own remote-desktop interface (org.gnome.Mutter.RemoteDesktop), as
a user at the keyboard would press them; not through the portal that Fyro uses.

    mutter_keys.py CHORD...   a chord is key names joined by '+': alt+s, space, escape, ctrl+v, super+space

Run in the session, with its bus. Each session starts with a Shift and a pause: mutter drops the
first keys of a new remote-desktop device.
"""
import sys
import time

from gi.repository import Gio, GLib

NAMES = {"alt": 0xffe9, "ctrl": 0xffe3, "shift": 0xffe1, "space": 0x20, "escape": 0xff1b, "return": 0xff0d,
         "tab": 0xff09, "super": 0xffeb}
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(path, interface, method, args=None, reply=None):
    return bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, args,
                         GLib.VariantType(reply) if reply else None, 0, 5000, None)


def key(path, keysym, down):
    call(path, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, down)))


def main():
    path = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession",
                reply="(o)").unpack()[0]
    call(path, SESSION, "Start")
    time.sleep(0.3)
    key(path, NAMES["shift"], True)
    key(path, NAMES["shift"], False)
    time.sleep(0.5)
    for chord in sys.argv[1:]:
        syms = [NAMES.get(k, ord(k[0])) for k in chord.lower().split("+")]
        for s in syms:
            key(path, s, True)
        for s in reversed(syms):
            key(path, s, False)
        time.sleep(0.3)
    call(path, SESSION, "Stop")


if __name__ == "__main__":
    main()

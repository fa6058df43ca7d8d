"""A GTK target for the delivery tests and benchmarks, GTK 3 or (FYRO_GTK=4) GTK 4.

    gtk_target.py submit FILE   one entry whose Enter submits it: appends its text to FILE as a
                                line, then empties it, as a form at a counter would
    gtk_target.py form FILE     four entries, as a form of a licence's number, names and birth date:
                                Tab goes to the next, Enter in any submits them, appending the
                                four texts to FILE as a line, separated by tabs, then empties them
                                and goes back to the first
    gtk_target.py view FILE     one text view, Enter a new line in it; FILE always holds what the
                                view holds (written whole on every change, then renamed)
    gtk_target.py stamps FILE   one text view; for every change, writes "MICROSECONDS LINE" for
                                its last line to FILE (a pipe), on the monotonic clock
    gtk_target.py twice FILE N MS
                                no text widget: Ctrl+V reads the clipboard's text twice, as
                                Chromium does, the second read 10 ms after the first, or MS ms
                                on paste number N (a stall); each paste appends "FIRST SECOND"
                                to FILE, and each Enter a line "<Enter>"
    gtk_target.py late FILE MS  reads the text twice, 10 ms apart, and shows it MS ms after the
                                second read, as Chromium inserts a paste on its own time: a
                                paste whose clipboard changed before then is dropped, as
                                Chromium drops it; appends "FIRST SECOND" or "<dropped>" to
                                FILE, and each Enter a line "<Enter>"

With FYRO_TARGET_READY set, the first three modes create that file once their window has the
keyboard focus. Run with the system's Python, which has the GTK bindings.
"""
import os
import sys
import time

import gi

GTK = os.environ.get("FYRO_GTK", "3")
gi.require_version("Gtk", "4.0" if GTK == "4" else "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def text_of(buf):
    return buf.get_text(buf.get_start_iter(), buf.get_end_iter(), False)


def main():
    mode, out = sys.argv[1], sys.argv[2]
    if GTK == "4":
        Gtk.init()
    if mode == "twice":
        return reads_twice(out, int(sys.argv[3]), int(sys.argv[4]))
    if mode == "late":
        return inserts_late(out, int(sys.argv[3]))
    window = Gtk.Window(title="fyro-gtk-target")
    if mode == "form":
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
        entries = [Gtk.Entry() for _ in range(4)]

        def submit_all(_):
            with open(out, "a", encoding="utf-8") as f:
                f.write("\t".join(e.get_text() for e in entries) + "\n")
            for e in entries:
                e.set_text("")
            entries[0].grab_focus()

        for e in entries:
            e.connect("activate", submit_all)
            if GTK == "4":
                box.append(e)
            else:
                box.pack_start(e, False, False, 0)
        widget = box
    elif mode in ("stamps", "view"):
        view = Gtk.TextView()
        buf = view.get_buffer()
        if mode == "stamps":
            fd = os.open(out, os.O_WRONLY)

            def changed(b):
                end = b.get_end_iter()
                start = end.copy()
                start.set_line_offset(0)
                last = b.get_text(start, end, False)
                if last:
                    os.write(fd, b"%d %s\n" % (time.monotonic_ns() // 1000, last.encode("utf-8")))
        else:
            def changed(b):
                with open(out + ".new", "w", encoding="utf-8", newline="") as f:
                    f.write(text_of(b))
                os.replace(out + ".new", out)

        buf.connect("changed", changed)
        widget = view
    else:
        widget = Gtk.Entry()

        def submit(e):
            with open(out, "a", encoding="utf-8") as f:
                f.write(e.get_text() + "\n")
            e.set_text("")

        widget.connect("activate", submit)
    window.set_default_size(400, 120)
    ready = os.environ.get("FYRO_TARGET_READY")
    if ready:
        def active(w, _):
            if w.is_active() and not os.path.exists(ready):
                open(ready, "w").close()
        window.connect("notify::is-active", active)
    loop = GLib.MainLoop()
    if GTK == "4":
        window.set_child(widget)
        window.connect("close-request", lambda *_: loop.quit() or False)
        window.present()
    else:
        window.add(widget)
        window.connect("destroy", lambda *_: loop.quit())
        window.show_all()
    loop.run()


def paste_window(title, out, paste, label=None):
    """A window without a text widget: Enter appends "<Enter>" to OUT, Ctrl+V calls
    paste(clipboard, write), where write appends a line to OUT."""
    from gi.repository import Gdk

    window = Gtk.Window(title=title)
    if label:
        window.add(label)
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)

    def write(line):
        with open(out, "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def key(_, event):
        if event.keyval in (Gdk.KEY_Return, Gdk.KEY_KP_Enter):
            write("<Enter>")
        elif event.keyval in (Gdk.KEY_v, Gdk.KEY_V) and event.state & Gdk.ModifierType.CONTROL_MASK:
            paste(clipboard, write)
        return True

    window.connect("key-press-event", key)
    window.connect("destroy", lambda *_: Gtk.main_quit())
    window.set_default_size(300, 100)
    window.show_all()
    Gtk.main()


def reads_twice(out, stalled, stall_ms):
    pastes = [0]

    def paste(clipboard, write):
        pastes[0] += 1
        wait = stall_ms if pastes[0] == stalled else 10

        def second(_, first):
            clipboard.request_text(lambda _, text: write("%s %s" % (first, text)))
            return False
        clipboard.request_text(lambda c, first: GLib.timeout_add(wait, second, c, first))

    paste_window("fyro-twice-target", out, paste)


def inserts_late(out, insert_ms):
    from gi.repository import Gdk

    label = Gtk.Label(label="-")
    changes = [0]
    Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).connect(
        "owner-change", lambda *_: changes.__setitem__(0, changes[0] + 1))

    def insert(write, first, second, seen):
        if changes[0] != seen:
            write("<dropped>")
        else:
            label.set_text(second)  # drawn in the next frame
            write("%s %s" % (first, second))
        return False

    def paste(clipboard, write):
        def second(_, first):
            clipboard.request_text(
                lambda _, text: GLib.timeout_add(insert_ms, insert, write, first, text, changes[0]))
            return False
        clipboard.request_text(lambda c, first: GLib.timeout_add(10, second, c, first))

    paste_window("fyro-late-target", out, paste, label)


if __name__ == "__main__":
    main()

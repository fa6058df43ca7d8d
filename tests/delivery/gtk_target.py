"""A GTK 3 target for the delivery tests and benchmarks.

    gtk_target.py submit FILE   one entry whose Enter submits it: appends its text to FILE as a
                                line, then empties it, as a form at a counter would
    gtk_target.py stamps FILE   one text view; for every change, writes "MICROSECONDS LINE" for
                                its last line to FILE (a pipe), on the monotonic clock

Run with the system's Python, which has the GTK bindings.
"""
import os
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    mode, out = sys.argv[1], sys.argv[2]
    window = Gtk.Window(title="fyro-gtk-target")
    if mode == "stamps":
        fd = os.open(out, os.O_WRONLY)
        view = Gtk.TextView()
        buf = view.get_buffer()

        def changed(b):
            end = b.get_end_iter()
            start = end.copy()
            start.set_line_offset(0)
            last = b.get_text(start, end, False)
            if last:
                os.write(fd, b"%d %s\n" % (time.monotonic_ns() // 1000, last.encode("utf-8")))

        buf.connect("changed", changed)
        window.add(view)
    else:
        entry = Gtk.Entry()

        def submit(e):
            with open(out, "a", encoding="utf-8") as f:
                f.write(e.get_text() + "\n")
            e.set_text("")

        entry.connect("activate", submit)
        window.add(entry)
    window.set_default_size(400, 120)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()

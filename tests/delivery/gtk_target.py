"""A GTK 3 target for the delivery tests: one entry whose Enter submits it.

    gtk_target.py FILE

Appends the entry's text to FILE as a line at every Enter, then empties the entry, as a form at
a counter would. Run with the system's Python, which has the GTK bindings.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    out = sys.argv[1]
    window = Gtk.Window(title="fyro-gtk-target")
    entry = Gtk.Entry()

    def submit(e):
        with open(out, "a", encoding="utf-8") as f:
            f.write(e.get_text() + "\n")
        e.set_text("")

    entry.connect("activate", submit)
    window.add(entry)
    window.set_default_size(400, 80)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()

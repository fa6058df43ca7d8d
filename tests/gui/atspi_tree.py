#!/usr/bin/python3
"""What a screen reader is told of one application's windows, from the accessibility bus.

    atspi_tree.py APPLICATION

Prints one line for each object under the application's windows, indented by depth: its role,
then its name, and its text where it has one (a table cell, a label, a line edit). Ends with 1
when the application is not on the bus.
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def text_of(node):
    try:
        text = node.get_text_iface()
        if text is not None:
            return text.get_text(0, text.get_character_count())
    except Exception:  # a node that went away while it was read
        pass
    return ""


def walk(node, depth, out, budget):
    if budget[0] <= 0:
        return
    budget[0] -= 1
    try:
        role = node.get_role_name()
        name = node.get_name() or ""
        count = node.get_child_count()
    except Exception:
        return
    line = "  " * depth + role + "\t" + name
    text = text_of(node)
    if text and text != name:
        line += "\t" + text
    out.append(line)
    for i in range(min(count, 400)):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        if child is not None:
            walk(child, depth + 1, out, budget)


def main():
    wanted = sys.argv[1]
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and (app.get_name() or "") == wanted:
            out = []
            walk(app, 0, out, [20000])
            print("\n".join(out))
            return 0
    print("no application %s on the accessibility bus" % wanted, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())

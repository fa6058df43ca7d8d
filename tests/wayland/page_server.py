"""The delivery tests' web form (tests/delivery/web_form.py) for a browser run elsewhere: each
submitted text is appended to OUT as a line, "NUMBER TEXT", numbered in the page's own order
(requests may overtake one another on the way); OUT.ready is written once the page has loaded.

    page_server.py PORT-FILE OUT     writes the port to PORT-FILE once it listens
"""
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "delivery"))
from web_form import WebServer  # noqa: E402


def main():
    port_file, out = sys.argv[1], sys.argv[2]
    lock = threading.Lock()

    def code(seq, text):
        with lock, open(out, "a", encoding="utf-8") as f:
            f.write("%d %s\n" % (seq, text))

    def ready():
        with open(out + ".ready", "w") as f:
            f.write("1\n")

    server = WebServer(on_code=code, on_ready=ready)
    with open(port_file + ".tmp", "w") as f:
        f.write("%d\n" % server.port)
    os.rename(port_file + ".tmp", port_file)
    threading.Event().wait()


if __name__ == "__main__":
    main()

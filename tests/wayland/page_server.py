"""Serves the delivery tests' web form (tests/delivery/page.html) on a free local port, for a
browser target; each submitted text is appended to OUT as a line, "NUMBER TEXT", numbered in the page's own
order (requests may overtake one another on the way).

    page_server.py PORT-FILE OUT     writes the port to PORT-FILE once it listens
"""
import http.server
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.path.join(HERE, "..", "delivery", "page.html")


def main():
    port_file, out = sys.argv[1], sys.argv[2]

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            with open(PAGE, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0) or 0))
            if self.path == "/code":
                item = json.loads(body.decode("utf-8"))
                with open(out, "a", encoding="utf-8") as f:
                    f.write("%d %s\n" % (item["seq"], item["text"]))
            elif self.path == "/ready":
                with open(out + ".ready", "w") as f:
                    f.write("1\n")
            self.send_response(204)
            self.end_headers()

    httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    with open(port_file + ".tmp", "w") as f:
        f.write("%d\n" % httpd.server_address[1])
    os.rename(port_file + ".tmp", port_file)
    httpd.serve_forever()


if __name__ == "__main__":
    main()

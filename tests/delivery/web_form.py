"""The web form of the delivery tests (page.html), served on a free local port: a browser target
whose Enter submits the form. Each submission comes numbered in the page's own order, since
requests may overtake one another on the way.
"""
import http.server
import json
import os
import threading

HERE = os.path.dirname(os.path.abspath(__file__))


class WebServer:
    """Serves the page and takes the form's submissions, in the order the page numbered them.
    on_code(seq, text) and on_ready() are called too, where given, from the server's threads.
    after_paste holds, for each submission after a paste, the milliseconds since its paste event."""

    def __init__(self, on_code=None, on_ready=None):
        self.codes = {}
        self.after_paste = {}
        self.ready = 0
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *a):
                pass

            def do_GET(self):
                with open(os.path.join(HERE, "page.html"), "rb") as f:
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
                    outer.codes[item["seq"]] = item["text"]
                    if item.get("afterPaste") is not None:
                        outer.after_paste[item["seq"]] = item["afterPaste"]
                    if on_code:
                        on_code(item["seq"], item["text"])
                elif self.path == "/ready":
                    outer.ready += 1
                    if on_ready:
                        on_ready()
                self.send_response(204)
                self.end_headers()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def received(self):
        return [self.codes[k] for k in sorted(self.codes)]

#!/usr/bin/env python3
"""Pasting against typing, into a Qt and a GTK 3 target, in one run.

    delivery.py BUILD-DIR RESULTS-DIR

Runs where bench.py runs (bench/run.sh arranges a display and a mount namespace). For codes of
13, 40 and 200 characters: milliseconds from the last byte on the line to the whole text in the
target, less the silence, median and p99; codes per second into each target with none lost; and
the floor of one clipboard transfer into the same target (the text already on the clipboard,
Ctrl+V sent at once, by a helper of its own), which pasting is set against.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import bench as b

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "delivery"))
from web_form import WebServer  # noqa: E402
GTK = ("/usr/bin/python3", os.path.join(HERE, "..", "tests", "delivery", "gtk_target.py"), "stamps")
TARGETS = {"Qt": ((b.TARGET, "stamps"), "^fyro-target$"), "GTK 3": (GTK, "^fyro-gtk-target$")}
LENGTHS = (13, 40, 200)
N = int(os.environ.get("FYRO_BENCH_CODES", "30"))
SILENCE_US = 20000


class ChromiumTarget(b.Target):
    """The web form of the delivery tests in Chromium; each submission is stamped into a pipe
    when the page's request reaches the server, as the other targets stamp their lines, in the
    page's own order: quick requests may overtake one another on the way."""

    def __init__(self, name):
        path = tempfile.mktemp(dir=b.work, prefix=name + "-")
        os.mkfifo(path)
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.wfd = os.open(path, os.O_WRONLY)
        lock = threading.Lock()
        waiting = {}  # seq: text, come before the one the page sent ahead of it
        next_seq = 1

        def on_code(seq, text):
            nonlocal next_seq
            with lock:
                waiting[seq] = text
                while next_seq in waiting:
                    os.write(self.wfd, b"%d %s\n" % (b.now_us(), waiting.pop(next_seq).encode("utf-8")))
                    next_seq += 1

        self.web = WebServer(on_code=on_code)
        profile = tempfile.mkdtemp(dir=b.work)
        self.proc = b.start(["chromium", "--no-sandbox", "--user-data-dir=" + profile, "--no-first-run",
                             "--disable-background-networking", "--disable-component-update", "--disable-sync",
                             "--disable-gpu", "--disable-quic", "--password-store=basic", "--ozone-platform=x11",
                             "--disable-features=Translate,MediaRouter", "--window-size=500,300",
                             "--app=http://127.0.0.1:%d/" % self.web.port])
        self.win = b.window("fyro-web-target", 30)
        end = time.monotonic() + 30
        while not self.web.ready and time.monotonic() < end:
            time.sleep(0.05)
        b.activate(self.win)
        self.seen = []
        self.rest = b""

    def close(self):
        b.stop(self.proc)
        self.web.httpd.shutdown()
        os.close(self.fd)
        os.close(self.wfd)


def code_of(length):
    alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789"
    return lambda i: ("%04d" % i + "".join(alphabet[(i * 7 + k) % len(alphabet)] for k in range(length)))[:length]


def percentiles(values):
    values = sorted(values)
    return statistics.median(values), values[min(len(values) - 1, int(0.99 * len(values)))]


def floor(target, length):
    """Ctrl+V to the text in the target, with the text already on the clipboard."""
    helper = subprocess.Popen([os.path.join(b.BUILD, "bench", "bench_paste_floor")], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    b.started.append(helper)
    late = []
    make = code_of(length)
    for i in range(N):
        code = make(i)
        helper.stdin.write(code + "\n")
        helper.stdin.flush()
        sent = int(helper.stdout.readline())
        got = target.wait_for(code)
        if got is not None:
            late.append((got - sent) / 1000.0)
        # A new line for the next code, as the end key does for Fyro.
        subprocess.run(["xdotool", "key", "Return"])
        b.time.sleep(0.1)
    helper.stdin.close()
    helper.wait()
    return percentiles(late)


def first_paste(line, target):
    """The first code into a new Fyro and a new target, as a warm-up: milliseconds from its last
    byte to its arrival, less the silence."""
    os.write(line, b"WARMUP")
    sent = b.now_us()
    got = target.wait_for("WARMUP", 5)
    time.sleep(0.5)
    return (got - sent - 1000) / 1000.0 if got is not None else float("nan")


def batch(line, target, n=100):
    """Codes per second for a batch sent at once, each code ended by CR LF, as a reader uploading
    the codes it stored sends them: the next code is waiting whenever Fyro is ready for it."""
    time.sleep(0.5)  # the last code's wait is over
    target.seen = []
    codes = ["B%05d" % i for i in range(n)]
    t0 = b.now_us()
    os.write(line, "".join(c + "\r\n" for c in codes).encode())
    last = target.wait_for(codes[-1], 30)
    target.lines(0.3)
    got = b.arrived(target, codes)
    rate = n / ((last - t0) / 1e6) if last is not None else 0.0
    return rate, got == codes, len(got)


LINE_ENDS = "[line]\nframe=crlf\n"  # the rate runs: single codes end by the silence, a batch by CR LF


def main():
    master, slave = b.pty.openpty()
    b.tty.setraw(slave)
    subprocess.run(["mount", "--bind", os.ttyname(slave), "/dev/ttyS0"], check=True)
    rows = []  # target, what, length, median, p99
    rates = []  # target, method, codes/s, in order
    firsts = []  # target, ms
    batches = []  # target, method, codes/s, in order
    for name, (command, title) in TARGETS.items():
        for length in LENGTHS:
            t = b.Target("floor", command, title)
            rows.append((name, "floor: one clipboard transfer", length, *floor(t, length)))
            t.close()
        for method in ("paste", "type"):
            p = b.fyro_with(SILENCE_US, "delivery-" + method, "[delivery]\nmethod=%s\n" % method)
            t = b.Target("delivery", command, title)
            # The first paste into an application is slower to end (it learns how the
            # application reads); keep it out of the figures.
            os.write(master, b"WARMUP")
            t.wait_for("WARMUP")
            b.time.sleep(0.5)
            for length in LENGTHS:
                med, p99, _ = b.latency(master, SILENCE_US, b"", N, t, code_of(length))
                rows.append((name, method, length, med, p99))
            b.stop(p)
            t.close()
            p = b.fyro_with(1000, "rate-" + method, "[delivery]\nmethod=%s\n" % method + LINE_ENDS)
            t = b.Target("rate", command, title)
            if method == "paste":
                firsts.append((name, first_paste(master, t)))
            rate, exact, got = b.throughput(master, b"", 100, t)
            rates.append((name, method, rate, exact, got))
            batches.append((name, method, *batch(master, t)))
            b.stop(p)
            t.close()
    # Chromium reads a paste twice; only its codes per second are measured.
    after_read = float("nan")
    for method in ("paste", "type"):
        p = b.fyro_with(1000, "chromium-" + method, "[delivery]\nmethod=%s\n" % method + LINE_ENDS)
        t = ChromiumTarget("chromium")
        first = first_paste(master, t)
        if method == "paste":
            firsts.append(("Chromium", first))
            # The page's paste event comes with the first read's text: from there to the
            # submission is how long after its read the end key went, plus Chromium's own part.
            after_read = t.web.after_paste.get(1, float("nan"))
        rate, exact, got = b.throughput(master, b"", 100, t)
        rates.append(("Chromium", method, rate, exact, got))
        batches.append(("Chromium", method, *batch(master, t)))
        b.stop(p)
        t.close()

    def value(target, what, length):
        return next(r[3] for r in rows if r[:3] == (target, what, length))

    md = ["Delivery, %s, %s, %d cores; %d codes each, silence %d ms subtracted:" %
          (b.time.strftime("%Y-%m-%d"), os.uname().release, os.cpu_count(), N, SILENCE_US // 1000), "",
          "| target | way | characters | median (ms) | p99 (ms) |", "|---|---|---|---|---|"]
    md += ["| %s | %s | %d | %.2f | %.2f |" % r for r in rows]

    def rate_table(items):
        return ["| target | way | codes/s, none lost | arrived in order |", "|---|---|---|---|"] + [
            "| %s | %s | %.0f | %d of 100%s |" % (n, m, r, g, "" if e else ", NOT in order") for n, m, r, e, g in items]
    md += [""] + rate_table(rates)
    md += ["", "A batch of 100 codes written at once, each ended by CR LF, from the first byte to the last code in "
           "the target:", ""] + rate_table(batches)
    md += ["", "First paste into an application, from the last byte on the line (less the 1 ms silence) to its "
           "text in the target (Qt, GTK 3: before the end key) or its submission by the end key (Chromium):", "",
           "| target | first paste (ms) |", "|---|---|"]
    md += ["| %s | %.1f |" % f for f in firsts]
    md += ["", "| goal | target | value | met |", "|---|---|---|---|"]
    for name, goal in (("Qt", 150), ("GTK 3", 50), ("Chromium", 30)):
        rate, exact, got = next((r, e, g) for n, m, r, e, g in rates if (n, m) == (name, "paste"))
        met = rate >= goal and exact and got == 100
        md.append("| pasting >= %d codes/s, none lost | %s | %.1f | %s |" % (goal, name, rate, "yes" if met else "no"))
    md.append("| first paste, its end key <= 50 ms after its read (the page's paste event to its submission) "
              "| Chromium | %.0f ms | %s |" % (after_read, "yes" if after_read <= 50 else "no"))
    for name in TARGETS:
        typing = value(name, "type", 13) / value(name, "paste", 13)
        paste = value(name, "paste", 13) / value(name, "floor: one clipboard transfer", 13)
        md.append("| typing 13 characters <= 0.7x paste | %s | %.2fx | %s |" % (name, typing, "yes" if typing <= 0.7
                                                                               else "no"))
        md.append("| paste <= 1.5x the floor | %s | %.2fx | %s |" % (name, paste, "yes" if paste <= 1.5 else "no"))
    os.makedirs(b.RESULTS, exist_ok=True)
    with open(os.path.join(b.RESULTS, "delivery.md"), "w") as f:
        f.write("\n".join(md) + "\n")
    print("\n".join(md))


if __name__ == "__main__":
    try:
        main()
    finally:
        b.cleanup()

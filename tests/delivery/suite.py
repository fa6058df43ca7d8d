#!/usr/bin/env python3
"""Delivery into the applications people really type into, with the real program.

    suite.py FYRO QT-TARGET WORK-DIR [ROW-NAME-PART...]

Runs inside a mount namespace of its own, on a virtual display with a window manager and a
session bus (run.sh sets that up). A pseudo-terminal is bound over /dev/ttyS0 and stands in for
the code reader; Fyro opens it as a user would (Alt+O), the target gets the focus, codes are
written into the line, and what the target received is compared with what was sent: every code
exactly once, whole, in order, its Enter after it (each target submits on Enter).

Targets: the Qt test target, a GTK 3 entry, Chromium with a local page holding a form, and
xterm running cat. Clipboard managers: none, xfce4-clipman, CopyQ. Layouts: us, de, gr (no Latin
letters). Codes 500, 50, 20 and 10 ms apart, ASCII and UTF-8, pasted and typed. After the table come
the situations around it: Fyro's own dialog focused, Close with codes waiting, a flood past the
bound, restore=1, and the history hint.
"""
import csv
import ctypes
import json
import os
import pty
import shutil
import signal
import socket
import subprocess
import sys
import termios
import time
import tty

from web_form import WebServer

HERE = os.path.dirname(os.path.abspath(__file__))
FYRO, QT_TARGET, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
ONLY = sys.argv[4:]

PREFIX, SUFFIX = "[", "]"


def free_port():
    """A port no one listens on now: Calc's UNO port, so that two runs at once (two builds, or
    a run beside a person's own Calc on the usual 2002) do not talk to each other's Calc."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


CALC_PORT = free_port()
ASCII = ["4006381333931", "CODE-{n}-ab", "X{n}Y", "0123456789012"]
UTF8 = ["Grüße-{n}", "東京-2026-{n}", "€ 12,50-{n}", "é{n}è", "{n}-Ωμέγα"]

# name: (target, clipboard manager, layout, gap in ms, charset, method)
ROWS = [
    ("qt us 50 ascii paste", "qt", None, "us", 50, "ascii", "paste"),
    ("qt us 10 utf8 paste", "qt", None, "us", 10, "utf8", "paste"),
    ("qt clipman us 10 ascii paste", "qt", "clipman", "us", 10, "ascii", "paste"),
    ("qt copyq us 10 utf8 paste", "qt", "copyq", "us", 10, "utf8", "paste"),
    ("qt de 50 utf8 paste", "qt", None, "de", 50, "utf8", "paste"),
    ("qt gr 50 ascii paste", "qt", None, "gr", 50, "ascii", "paste"),
    ("qt us 500 ascii paste", "qt", None, "us", 500, "ascii", "paste"),
    ("gtk us 50 ascii paste", "gtk", None, "us", 50, "ascii", "paste"),
    ("gtk us 10 utf8 paste", "gtk", None, "us", 10, "utf8", "paste"),
    ("gtk clipman de 50 utf8 paste", "gtk", "clipman", "de", 50, "utf8", "paste"),
    ("gtk copyq gr 10 ascii paste", "gtk", "copyq", "gr", 10, "ascii", "paste"),
    ("chromium us 50 ascii paste", "chromium", None, "us", 50, "ascii", "paste"),
    ("chromium us 10 utf8 paste", "chromium", None, "us", 10, "utf8", "paste"),
    # Chromium drops a paste whose clipboard changes before it has put the text in, beside a
    # clipboard manager too (once one code in 20 beside CopyQ, 20 ms apart).
    ("chromium clipman us 50 utf8 paste", "chromium", "clipman", "us", 50, "utf8", "paste"),
    ("chromium copyq us 20 ascii paste", "chromium", "copyq", "us", 20, "ascii", "paste"),
    ("chromium de 50 ascii paste", "chromium", None, "de", 50, "ascii", "paste"),
    ("chromium gr 500 utf8 paste", "chromium", None, "gr", 500, "utf8", "paste"),
    ("xterm us 50 ascii paste", "xterm", None, "us", 50, "ascii", "paste"),
    ("xterm clipman de 10 utf8 paste", "xterm", "clipman", "de", 10, "utf8", "paste"),
    ("qt us 50 utf8 type", "qt", None, "us", 50, "utf8", "type"),
    ("qt gr 10 ascii type", "qt", None, "gr", 10, "ascii", "type"),
    ("gtk us 10 utf8 type", "gtk", None, "us", 10, "utf8", "type"),
    ("gtk clipman de 50 ascii type", "gtk", "clipman", "de", 50, "ascii", "type"),
    ("chromium us 50 utf8 type", "chromium", None, "us", 50, "utf8", "type"),
    ("chromium copyq gr 50 utf8 type", "chromium", "copyq", "gr", 50, "utf8", "type"),
    ("xterm us 500 utf8 type", "xterm", None, "us", 500, "utf8", "type"),
    # LibreOffice Calc, codes down column A: it reads the clipboard on a second connection of its
    # own, and takes two like keys at one server time for auto-repeat.
    ("calc us 50 ascii paste", "calc", None, "us", 50, "ascii", "paste"),
    # 10 ms apart, Calc lost the last one or two codes of 30 in full runs (beside CopyQ and
    # without a manager): the row's wait ran out while Calc, slow to paste there, was still at
    # them, and Fyro dropped them as it ended. The wait is longer now.
    ("calc de 10 utf8 paste", "calc", None, "de", 10, "utf8", "paste"),
    ("calc us 10 ascii type", "calc", None, "us", 10, "ascii", "type"),
    # Calc typed 100 codes with spare-key characters 3 ms apart ("calc us 3 utf8 type", gap 3)
    # comes out whole in most runs now, but in about one full run in three one character loses
    # its spare keycode in Calc for the whole run (every è, or every α); until that is
    # understood the row stays out, and late_reader stands in for Calc's late reads.
    # A GTK 4 text view, one line a code: it reads a paste once and inserts it later.
    ("gtk4 us 50 ascii paste", "gtk4", None, "us", 50, "ascii", "paste"),
    ("gtk4 us 10 utf8 paste", "gtk4", None, "us", 10, "utf8", "paste"),
    ("gtk4 clipman us 10 ascii paste", "gtk4", "clipman", "us", 10, "ascii", "paste"),
    ("gtk4 us 10 utf8 type", "gtk4", None, "us", 10, "utf8", "type"),
]
# The machine busy: two processes spinning on every core, as a build or a browser tab would.
ROWS += [
    ("busy qt us 20 ascii paste", "qt", None, "us", 20, "ascii", "paste"),
    ("busy gtk us 20 utf8 paste", "gtk", None, "us", 20, "utf8", "paste"),
    ("busy gtk4 us 20 ascii paste", "gtk4", None, "us", 20, "ascii", "paste"),
    ("busy chromium us 20 ascii paste", "chromium", None, "us", 20, "ascii", "paste"),
    ("busy qt us 20 utf8 type", "qt", None, "us", 20, "utf8", "type"),
    ("busy gtk4 us 20 ascii type", "gtk4", None, "us", 20, "ascii", "type"),
    ("busy chromium us 20 ascii type", "chromium", None, "us", 20, "ascii", "type"),
    ("busy chromium us 20 utf8 type", "chromium", None, "us", 20, "utf8", "type"),
]
CODES_FOR_GAP = {500: 4, 50: 15, 20: 20, 10: 30, 3: 100}

failures = []


def log(*a):
    print(*a, flush=True)


def run(*cmd, check=True, **kw):
    return subprocess.run(cmd, check=check, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def wait_for(cond, seconds, step=0.05):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = cond()
        if value:
            return value
        time.sleep(step)
    return cond()


def find_window(name):
    r = run("xdotool", "search", "--onlyvisible", "--name", name, check=False)
    ids = r.stdout.split()
    return ids[0] if ids else None


def activate(window):
    run("xdotool", "windowactivate", "--sync", window, check=False)
    # The focus as the server has it, which is what keys and pastes follow.
    wait_for(lambda: run("xdotool", "getwindowfocus", check=False).stdout.strip() == window, 3)
    time.sleep(0.2)


def shot(name):
    os.makedirs(os.path.join(WORK, "shots"), exist_ok=True)
    run("import", "-window", "root", os.path.join(WORK, "shots", name.replace(" ", "_") + ".png"), check=False)


# ---------------------------------------------------------------- the line


class Line:
    """A pseudo-terminal bound over /dev/ttyS0; the test writes codes into its other side."""

    def __init__(self, bind=True):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        if bind:
            subprocess.run(["mount", "--bind", os.ttyname(self.slave), "/dev/ttyS0"], check=True)

    def speed(self):
        return termios.tcgetattr(self.slave)[4]

    def write(self, data):
        os.write(self.master, data)

    def drain(self):
        # What Fyro does not read is left in the line; take it away between rows.
        termios.tcflush(self.slave, termios.TCIFLUSH)


# ---------------------------------------------------------------- targets


class Target:
    def __init__(self, kind, web):
        self.kind, self.web = kind, web
        self.out = os.path.join(WORK, "target-%s.txt" % kind)
        self.proc = None
        self.window = None

    def start(self):
        open(self.out, "w").close()
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        if self.kind == "qt":
            cmd, title = [QT_TARGET, "submit", self.out], "^fyro-target$"
        elif self.kind == "gtk":
            cmd = ["/usr/bin/python3", os.path.join(HERE, "gtk_target.py"), "submit", self.out]
            title = "^fyro-gtk-target$"
        elif self.kind == "gtk4":
            # A fresh view each row: its file holds all the view holds.
            env["FYRO_GTK"] = "4"
            cmd = ["/usr/bin/python3", os.path.join(HERE, "gtk_target.py"), "view", self.out]
            title = "^fyro-gtk-target$"
        elif self.kind == "calc":
            profile = os.path.join(WORK, "calc-profile")
            cmd = ["soffice", "--calc", "--norestore", "--nologo", "--nolockcheck",
                   "-env:UserInstallation=file://" + profile,
                   "--accept=socket,host=127.0.0.1,port=%d;urp;" % CALC_PORT]
            title = "LibreOffice Calc$"
        elif self.kind == "xterm":
            cmd = ["xterm", "-u8", "-T", "fyro-xterm-target", "-e", "sh", "-c", 'stty -echo; exec cat >> "$0"', self.out]
            title = "^fyro-xterm-target$"
        else:
            profile = os.path.join(WORK, "chromium-profile")
            shutil.rmtree(profile, ignore_errors=True)
            self.web.ready = 0
            cmd = ["chromium", "--no-sandbox", "--user-data-dir=" + profile, "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--disable-gpu", "--disable-quic", "--password-store=basic", "--ozone-platform=x11",
                   "--disable-features=Translate,MediaRouter", "--window-size=500,300",
                   "--app=http://127.0.0.1:%d/" % self.web.port]
            title = "fyro-web-target"
        self.proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        self.window = wait_for(lambda: find_window(title), 60 if self.kind == "calc" else 30)
        if not self.window:
            raise RuntimeError("the %s target did not show its window" % self.kind)
        if self.kind == "calc" and not wait_for(lambda: self.calc("clear").returncode == 0, 30, 0.5):
            raise RuntimeError("Calc did not answer over UNO")
        if self.kind == "chromium" and not wait_for(lambda: self.web.ready, 30):
            raise RuntimeError("the page did not load")
        time.sleep(0.5)

    def alive(self):
        return self.proc and self.proc.poll() is None

    def calc(self, what):
        return subprocess.run(["/usr/bin/python3", os.path.join(HERE, "calc_cells.py"), str(CALC_PORT), what],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=30)

    def reset(self):
        if self.kind == "gtk4":
            self.stop()
        if not self.alive():
            self.start()
        open(self.out, "w").close()
        self.web.codes.clear()
        if self.kind == "calc":
            self.calc("clear")

    def received(self):
        if self.kind == "chromium":
            return self.web.received()
        if self.kind == "calc":
            cells = [json.loads(c) for c in self.calc("read").stdout.splitlines()]
            while cells and cells[-1] == "":
                cells.pop()
            return cells
        # One line a submission; not splitlines(), which also splits at GS, RS and FS.
        with open(self.out, encoding="utf-8", errors="replace", newline="") as f:
            lines = f.read().split("\n")
        return lines[:-1] if lines[-1] == "" else lines

    def stop(self):
        if self.alive():
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)


# ---------------------------------------------------------------- clipboard managers


class Managers:
    def __init__(self):
        self.proc = None
        self.kind = None
        self.home = os.path.join(WORK, "manager-home")

    def use(self, kind):
        if kind == self.kind:
            return
        self.stop()
        if kind:
            os.makedirs(self.home, exist_ok=True)
            env = dict(os.environ, HOME=self.home, QT_QPA_PLATFORM="xcb")
            cmd = ["xfce4-clipman"] if kind == "clipman" else ["copyq"]
            self.proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
            time.sleep(2.0)
            if self.proc.poll() is not None:
                raise RuntimeError("%s did not start" % kind)
        self.kind = kind

    def copyq(self, *args):
        env = dict(os.environ, HOME=self.home, QT_QPA_PLATFORM="xcb")
        return subprocess.run(["copyq", *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True, timeout=10).stdout

    def stop(self):
        if self.kind == "copyq":
            try:
                self.copyq("exit")
            except Exception:
                pass
        if self.proc and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
        self.proc, self.kind = None, None


# ---------------------------------------------------------------- Fyro


class Fyro:
    def __init__(self, line, delivery, waittimes, end1="Enter", data=None, framed=True, name="fyro", wrap=(),
                 besides=(), extra=""):
        self.dir = os.path.join(WORK, name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        ini = ("[comm]\nport=ttyS0\nbaud=9600\n[config]\nencoding=UTF8\nprefix=%s\nsuffix=%s\nendkey1=%s\n"
               "endkey2=-NULL-\n[other]\nwaittimes=%d\n" % (PREFIX if framed else "", SUFFIX if framed else "", end1, waittimes))
        if delivery:
            ini += "[delivery]\n" + "".join("%s=%s\n" % kv for kv in delivery.items())
        if data:
            ini += "[data]\n" + "".join("%s=%s\n" % kv for kv in data.items())
        # Fyro's own record of what it delivered tells a join on the line from keys lost in a target.
        ini += "[log]\nfile=codes.csv\n" + extra
        with open(os.path.join(self.dir, "fyro.ini"), "w", encoding="utf-8") as f:
            f.write(ini)
        self.line = line
        self.out = open(os.path.join(self.dir, "out.txt"), "w")
        self.proc = subprocess.Popen([*wrap, FYRO], cwd=self.dir, stdout=self.out, stderr=subprocess.STDOUT)

        def own_window():
            r = run("xdotool", "search", "--onlyvisible", "--name", "^Fyro v1.0$", check=False)
            ids = [w for w in r.stdout.split() if w not in besides]
            return ids[0] if ids else None
        self.window = wait_for(own_window, 15)
        if not self.window:
            raise RuntimeError("no Fyro dialog")

    def reader_waiting(self):
        """Whether Fyro's reader thread is up and waiting on the line: the line's settings are made
        a moment before it starts, and codes written in that moment reach it as one."""
        task = "/proc/%d/task" % self.proc.pid
        try:
            for tid in os.listdir(task):
                with open("%s/%s/comm" % (task, tid)) as f:
                    if f.read().strip() != "fyro-reader":
                        continue
                with open("%s/%s/stat" % (task, tid)) as f:
                    if f.read().rsplit(")", 1)[1].split()[0] == "S":
                        return True
        except OSError:
            pass
        return False

    def open_port(self):
        before = self.line.speed()
        activate(self.window)
        run("xdotool", "key", "--window", self.window, "alt+o")
        if not wait_for(lambda: self.line.speed() == termios.B9600 and self.line.speed(), 5):
            raise RuntimeError("Fyro did not open the port (speed %s)" % before)
        # Where Fyro runs under a wrapper of its own, its threads are not this process's.
        wait_for(self.reader_waiting, 2)
        self.line.drain()

    def note(self, words):
        """The text of Fyro's note, when one is on screen and holds `words`."""
        r = run("xdotool", "search", "--onlyvisible", "--name", words, check=False)
        for w in r.stdout.split():
            name = run("xdotool", "getwindowname", w, check=False).stdout.strip()
            if words in name:
                return name
        return None

    def record(self):
        """Fyro's record of codes: (code, window, way, result) a line."""
        try:
            with open(os.path.join(self.dir, "codes.csv"), newline="", encoding="utf-8") as f:
                return [tuple(r[2:6]) for r in csv.reader(f)]
        except FileNotFoundError:
            return []

    def delivered(self):
        return [r[0] for r in self.record() if r[3] == "delivered"]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.out.close()
        with open(os.path.join(self.dir, "out.txt"), errors="replace") as f:
            return f.read()


# ---------------------------------------------------------------- the runs


def stop_beside(fyro, *procs):
    """Stops a scenario's Fyro, where it started, and the programs it ran beside (each its own
    group), in that order; one not started is None."""
    if fyro:
        fyro.stop()
    for proc in procs:
        if proc and proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait(5)


def codes_for(charset, count, tag):
    pool = ASCII if charset == "ascii" else UTF8
    return [pool[i % len(pool)].format(n="%s%d" % (tag, i)) for i in range(count)]


def send(line, codes, gap_ms):
    for c in codes:
        line.write(c.encode("utf-8"))
        time.sleep(gap_ms / 1000.0)


def joins(got, codes):
    """How many codes reached the reader together with the one before, if that explains `got`
    (each line then holds consecutive codes in one wrapping); None if it does not."""
    i = count = 0
    for g in got:
        if not (g.startswith(PREFIX) and g.endswith(SUFFIX)):
            return None
        inner, acc, n = g[len(PREFIX):len(g) - len(SUFFIX)], "", 0
        while i < len(codes) and len(acc) < len(inner):
            acc, i, n = acc + codes[i], i + 1, n + 1
        if acc != inner or n == 0:
            return None
        count += n - 1
    return count if i == len(codes) else None


def check(name, got, codes, allowed_joins=0, framed=True, delivered=None):
    """Every code exactly once, whole, in order, each submitted by its own Enter. A pseudo-terminal
    on a busy machine now and then hands two quick writes to the reader together, and no reader
    can then see the silence between them; that is framing, not delivery, and is counted apart,
    but only where Fyro's record (`delivered`) shows that it delivered them as one."""
    want = [PREFIX + c + SUFFIX for c in codes] if framed else list(codes)
    if got == want:
        log("ok: %s (%d codes)" % (name, len(want)))
        return True
    together = joins(got, codes)
    if together is not None and delivered is not None and delivered != got:
        log("   Fyro delivered %d texts, %d of them as the target shows them: not joined on the line"
            % (len(delivered), sum(1 for d in delivered if d in got)))
        together = None
    if together is not None and together <= allowed_joins:
        log("ok: %s (%d codes; %d reached the reader with the one before)" % (name, len(want), together))
        return True
    missing = [w for w in want if w not in got]
    extra = [g for g in got if g not in want]
    log("FAIL: %s: %d of %d arrived exactly" % (name, sum(1 for a, b in zip(got, want) if a == b), len(want)))
    log("   missing %r" % missing[:5])
    log("   unexpected %r" % extra[:5])
    if together is not None:
        log("   %d codes reached the reader together, more than the %d allowed" % (together, allowed_joins))
    log("   got %r" % got[:40])
    failures.append(name)
    shot("fail " + name)
    return False


def waittimes_for(gap_ms):
    # Silence in microseconds: well below the gap, well above the gaps inside one write.
    return 3000 if gap_ms <= 10 else 5000 if gap_ms <= 20 else 20000


class Busy:
    """Two processes spinning on every core while it is held."""

    def __init__(self, on):
        self.procs = []
        if on:
            for _ in range(2 * (os.cpu_count() or 1)):
                self.procs.append(subprocess.Popen(["sh", "-c", "while :; do :; done"]))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            p.kill()
            p.wait()


def run_row(row, line, targets, managers):
    name, kind, manager, layout, gap, charset, method = row
    managers.use(manager)
    run("setxkbmap", "us")
    target = targets[kind]
    target.reset()
    with Busy(name.startswith("busy ")):
        run_codes(name, line, target, layout, gap, charset, method)


def run_codes(name, line, target, layout, gap, charset, method):
    # On a busy machine the kernel's worker that moves a pseudo-terminal's bytes to its reader
    # waits for a processor too, now and then for 60 ms (perf trace of Fyro's reader: one read
    # of three codes after a 63 ms wait, the reader itself woken at once each time), so codes
    # written 20 ms apart reach any reader as one burst and no silence can part them. The busy
    # rows therefore send each code ended by CR LF, as most readers can, with frame=crlf: then
    # not one code may be joined to another, stricter than the idle rows.
    busy = name.startswith("busy ") or gap < 10
    # A directory of its own for each row, so what Fyro said in a failed row is still there.
    fyro = Fyro(line, {"method": method} if method != "paste" else None, waittimes_for(gap),
                name="fyro-" + name.replace(" ", "-"), extra="[line]\nframe=crlf\n" if busy else "")
    try:
        fyro.open_port()
        # Changed while Fyro runs, as a user switching layouts would.
        run("setxkbmap", layout)
        activate(target.window)
        codes = codes_for(charset, CODES_FOR_GAP[gap], target.kind[:1].upper())
        send(line, [c + "\r\n" for c in codes] if busy else codes, gap)
        total = sum(len(c) for c in codes)
        # Generous: Calc in a full run takes up to half a second a paste, and the codes still on
        # their way when the time is up would be dropped as Fyro ends.
        wait_for(lambda: sum(max(0, len(g) - 2) for g in target.received()) >= total, 10 + len(codes) * 1.0)
        time.sleep(0.3)  # anything doubled or late would show now
        allowed = 0 if busy else {10: len(codes) // 10, 20: 1, 50: 1}.get(gap, 0)
        check(name, target.received(), codes, allowed, delivered=fyro.delivered())
    finally:
        fyro.stop()


def own_dialog_focused(line, targets):
    """Codes that come while Fyro's dialog has the focus wait for another application."""
    target = targets["qt"]
    target.reset()
    fyro = Fyro(line, None, 20000)
    try:
        fyro.open_port()  # leaves the focus on the dialog, on its Close button
        codes = codes_for("ascii", 3, "F")
        send(line, codes, 50)
        time.sleep(1.0)
        note = fyro.note("waiting")
        shot("own dialog focused")
        ok = check("own dialog focused: nothing typed while it has the focus", target.received(), [])
        if not note or "3 code" not in note:
            log("FAIL: own dialog focused: no note of 3 waiting codes (%r)" % note)
            failures.append("own dialog note")
        if fyro.proc.poll() is not None or line.speed() != termios.B9600:
            log("FAIL: own dialog focused: the port was closed")
            failures.append("own dialog port")
        activate(target.window)
        wait_for(lambda: len(target.received()) >= 3, 10)
        time.sleep(0.3)
        ok = check("own dialog focused: the codes follow the focus", target.received(), codes) and ok
        if wait_for(lambda: not fyro.note("waiting"), 3) is False:
            log("FAIL: the note stayed after the codes went")
            failures.append("own dialog note stays")
    finally:
        fyro.stop()
    with open(os.path.join(fyro.dir, "fyro.ini"), encoding="utf-8") as f:
        ini = f.read()
    if "prefix=%s\n" % PREFIX not in ini or "suffix=%s\n" % SUFFIX not in ini:
        log("FAIL: own dialog focused: the form was edited:\n" + ini)
        failures.append("own dialog form")


def caps_lock_and_held_shift(line, targets):
    """Typing gives the same text with Caps Lock on and Shift held, and leaves both as they were."""
    target = targets["qt"]
    target.reset()
    fyro = Fyro(line, {"method": "type"}, 20000)
    try:
        fyro.open_port()
        activate(target.window)
        run("xdotool", "key", "Caps_Lock")
        run("xdotool", "keydown", "Shift_L")
        codes = codes_for("utf8", 5, "K") + ["MiXeD-case-42"]
        send(line, codes, 100)
        wait_for(lambda: len(target.received()) >= len(codes), 10)
        run("xdotool", "keyup", "Shift_L")
        time.sleep(0.3)
        check("Caps Lock on and Shift held while typing", target.received(), codes)
        if "Caps Lock:   on" not in run("xset", "q", check=False).stdout:
            log("FAIL: Caps Lock was not put back on")
            failures.append("caps lock restored")
    finally:
        run("xdotool", "key", "Caps_Lock")
        fyro.stop()


def profiles_by_window(line, targets):
    """One Fyro, a profile that matches only the GTK window: its prefix, suffix, end key and way
    there, the dialog's in the Qt target, chosen by the focus at each code's turn; the rules on
    both; each code a line of Fyro's record, which only the user can read."""
    for k, t in targets.items():
        if k not in ("qt", "gtk"):
            t.stop()
    qt, gtk = targets["qt"], targets["gtk"]
    qt.reset()
    gtk.reset()
    extra = ("[rules]\n1=s/^0+(\\d)/\\1/\n2=skip/^TEST/\n3=s/a,b/A;B/g\n"
             "[profile1]\nwindow=^gtk_target\nprefix=\"G: \"\nsuffix=;\nmethod=type\n")
    fyro = Fyro(line, None, 20000, name="fyro-profiles", extra=extra)
    try:
        fyro.open_port()
        for target, count in ((qt, 2), (gtk, 2), (qt, 4)):
            activate(target.window)
            for code in ("0042", "TEST-9", "xa,b", "TEST-8"):
                line.write(code.encode())
                time.sleep(0.15)
            wait_for(lambda: len(target.received()) >= count, 10)
        time.sleep(0.5)
        ok = check("profiles: the dialog's values in the Qt target", qt.received(),
                   [PREFIX + c + SUFFIX for c in ("42", "xA;B", "42", "xA;B")], framed=False)
        ok = check("profiles: the profile's in the GTK target", gtk.received(), ["G: 42;", "G: xA;B;"],
                   framed=False) and ok
        path = os.path.join(fyro.dir, "codes.csv")
        record = fyro.record()
        want = [(PREFIX + "42" + SUFFIX, "fyro_target", "paste", "delivered"),
                ("TEST-9", "fyro_target", "paste", "left out: skip/^TEST/"),
                (PREFIX + "xA;B" + SUFFIX, "fyro_target", "paste", "delivered"),
                ("TEST-8", "fyro_target", "paste", "left out: skip/^TEST/")]
        want += [("G: 42;" if r[0].startswith(PREFIX + "4") else "G: xA;B;" if r[3] == "delivered" else r[0],
                  "Gtk_target.py", "type", r[3]) for r in want] + want
        if record != want or os.stat(path).st_mode & 0o777 != 0o600:
            log("FAIL: profiles: Fyro's record, mode %o:\n   %r\n   wanted %r"
                % (os.stat(path).st_mode & 0o777, record, want))
            failures.append("profiles record")
        elif ok:
            log("ok: profiles: Fyro's record holds each code, its window, way and result, mode 600")
    finally:
        fyro.stop()


def gs1_into_calc(line, targets):
    """A GS1 DataMatrix with its symbology identifier, from a reader set to send it, into Calc:
    the template puts the GTIN, the expiry date and the lot into three cells of one row, and the
    next code into the next row; a code with a bad check digit goes in as read, and is said."""
    calc = only_target(targets, "calc")
    extra = "[format]\nformat=gs1\ntemplate={01}<TAB>{17:iso}<TAB>{10}<ENTER>\n"
    fyro = Fyro(line, None, 20000, end1="-NULL-", framed=False, name="fyro-gs1", extra=extra)
    try:
        fyro.open_port()
        activate(calc.window)
        calc.reset()
        codes = [b"]d2" b"0109506000134352" b"17271231" b"10ABC-1\x1d" b"21S1",
                 b"]d2" b"0104006381333931" b"17280200" b"10L2"]
        for code in codes:
            line.write(code)
            time.sleep(0.5)
        rows = lambda: [json.loads(r) for r in calc.calc("rows").stdout.splitlines()]
        wait_for(lambda: len(rows()) >= 2 and rows()[1][0][0], 15)
        time.sleep(0.5)
        got = rows()

        def serial(y, m, d):  # a date as Calc holds it: days from 1899-12-30
            import datetime
            return (datetime.date(y, m, d) - datetime.date(1899, 12, 30)).days

        def cell_is(cell, text, value=None):
            return cell[0] == text or (value is not None and cell[2] == "VALUE" and abs(cell[1] - value) < 1e-6)
        want = [("09506000134352", 9506000134352, "2027-12-31", serial(2027, 12, 31), "ABC-1"),
                ("04006381333931", 4006381333931, "2028-02", serial(2028, 2, 1), "L2")]
        ok = len(got) == 2 and all(
            len(r) >= 3 and cell_is(r[0], w[0], w[1]) and cell_is(r[1], w[2], w[3]) and cell_is(r[2], w[4])
            for r, w in zip(got, want))
        if not ok:
            log("FAIL: GS1 into Calc: rows %r" % got)
            failures.append("gs1 into calc")
            shot("fail gs1 calc")
        else:
            log("ok: GS1 into Calc: GTIN, expiry and lot in three cells, a row for each code: %r"
                % [[c[0] for c in r] for r in got])
        calc.reset()
        line.write(b"]d2" b"0109506000134353" b"10X")
        said = wait_for(lambda: fyro.note("check digit"), 10)
        wait_for(lambda: calc.received(), 10)
        if not said or "it should be 2" not in said or calc.received() != ["]d20109506000134353" "10X"]:
            log("FAIL: GS1 into Calc, a bad check digit: said %r, cells %r" % (said, calc.received()))
            failures.append("gs1 bad check digit")
        else:
            log("ok: GS1 into Calc: a bad check digit goes in as read and is said: %s" % said)
    finally:
        fyro.stop()


def aamva_into_gtk_form(line, targets):
    """A driver's licence read by a card reader into a GTK form of four fields: the card's
    template types the number, the names and the birth date into them, Tab between, Enter at
    the end; nothing else of the card is in Fyro's record. An expired card is said."""
    for t in targets.values():
        t.stop()
    out = os.path.join(WORK, "target-form.txt")
    open(out, "w").close()
    form = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "gtk_target.py"), "form", out],
                            env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"), start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = wait_for(lambda: find_window("^fyro-gtk-target$"), 30)
    extra = "[format]\nformat=aamva\ncard={DAQ}<TAB>{DCS}<TAB>{DAC}<TAB>{DBB:iso}<ENTER>\n"
    fyro = Fyro(line, {"method": "type"}, 20000, end1="-NULL-", framed=False, name="fyro-aamva", extra=extra)
    try:
        fyro.open_port()
        activate(window)
        cards = [b"@\n\x1e\rANSI 636014090102DL00410280ZC03210024DLDAQD1234562\nDCSPUBLIC\nDACJOHN\n"
                 b"DADQUINCY\nDBB01311970\nDBA01312035\nDAG123 MAIN STREET\nDAISACRAMENTO\nDCGUSA\r",
                 b"@\n\x1e\rANSI 636012080002DL00410090ZO01310010DLDAQ123456789\nDCSDO\xc3\x89\nDACJANE\n"
                 b"DBB19900215\nDBA20250215\nDCGCAN\r"]
        for card in cards:
            line.write(card)
            time.sleep(1.0)
        wait_for(lambda: open(out, encoding="utf-8").read().count("\n") >= 2, 15)
        with open(out, encoding="utf-8") as f:
            got = f.read().splitlines()
        want = ["D1234562\tPUBLIC\tJOHN\t1970-01-31", "123456789\tDO\u00c9\tJANE\t1990-02-15"]
        record = " ".join(",".join(r) for r in fyro.record())
        said = wait_for(lambda: fyro.note("expired"), 5)
        if got != want:
            log("FAIL: AAMVA into a GTK form: %r, wanted %r" % (got, want))
            failures.append("aamva form")
        elif any(p in record for p in ("QUINCY", "MAIN STREET", "SACRAMENTO", "ANSI")):
            log("FAIL: AAMVA: the record holds more of the card than its template: %s" % record)
            failures.append("aamva record")
        elif not said or "2025-02-15" not in said:
            log("FAIL: AAMVA: the expired card was not said (%r)" % said)
            failures.append("aamva expired")
        else:
            log("ok: AAMVA into a GTK form: number, names and birth date in four fields, two cards; "
                "the record holds no more; said: %s" % said)
    finally:
        fyro.stop()
        os.killpg(form.pid, signal.SIGTERM)
        form.wait(5)


def scale_into_calc(line, targets):
    """A scale streaming ten readings a second, A&D style, stable and unstable, back to zero
    between weighings: with once=1 Calc gets one row for each weighing, and Fyro's record one line."""
    calc = only_target(targets, "calc")
    extra = "[line]\nframe=crlf\n[format]\nformat=weight\nonce=1\nstep=0.005\n"
    fyro = Fyro(line, None, 20000, framed=False, name="fyro-scale", extra=extra)
    try:
        fyro.open_port()
        activate(calc.window)
        calc.reset()

        def reading(head, kg):
            return ("%s,GS,%+010.3fkg\r\n" % (head, kg)).encode()
        stream = []
        for weight in (1.234, 0.750, 2.5):
            stream += [reading("ST", 0.0)] * 4
            stream += [reading("US", weight * f) for f in (0.3, 0.7, 0.95, 1.01)]
            stream += [reading("ST", weight)] * 8 + [reading("ST", weight + 0.001)] * 3
            stream += [reading("US", weight * 0.4)]
        stream += [reading("ST", 0.0)] * 4
        for data in stream:
            line.write(data)
            time.sleep(0.1)
        wait_for(lambda: len(calc.received()) >= 3, 10)
        time.sleep(1.0)
        got = calc.received()
        delivered = fyro.delivered()
        if got != ["1.234", "0.75", "2.5"] or delivered != ["1.234", "0.750", "2.500"]:
            log("FAIL: scale into Calc: cells %r, record %r" % (got, delivered))
            failures.append("scale into calc")
        else:
            log("ok: scale into Calc: %d readings, one row for each of the 3 weighings: %r" % (len(stream), got))
    finally:
        fyro.stop()


def only_target(targets, kind):
    for k, t in targets.items():
        if k != kind:
            t.stop()
    target = targets[kind]
    target.reset()
    return target


def line_content(line, targets):
    """What real readers send, into each application, pasted and typed: codes ended by CR LF, CR
    or LF, with and without Enter as the end key, give exactly one submission each; NUL bytes are
    left out, and a NUL-only code gives nothing at all; a GS1 code keeps its separator when
    pasted, and gs= stands for it on every way."""
    gs1 = b"0104006381333931\x1d10ABC"
    for kind in ("qt", "gtk", "chromium"):
        for method in ("paste", "type"):
            name = "line content %s %s" % (kind, method)
            target = only_target(targets, kind)
            for end1 in ("Enter", "-NULL-"):
                fyro = Fyro(line, {"method": method} if method != "paste" else None, 20000, end1=end1)
                try:
                    fyro.open_port()
                    activate(target.window)
                    sent = [(b"CRLF-1\r\n", "CRLF-1"), (b"CR-2\r", "CR-2"), (b"LF-3\n", "LF-3"),
                            (b"\0", None), (b"NUL\0-4\r\n", "NUL-4"), (b"\0\r\n", None), (b"LAST-5\r\n", "LAST-5")]
                    target.reset()
                    for data, _ in sent:
                        line.write(data)
                        time.sleep(0.15)
                    want = [c for _, c in sent if c]
                    wait_for(lambda: len(target.received()) >= len(want), 10)
                    time.sleep(0.5)  # a second Enter, an empty submission, would show now
                    check("%s, Enter end key %s" % (name, "set" if end1 == "Enter" else "not set"),
                          target.received(), want)
                finally:
                    fyro.stop()
            # GS1: with gs=| the separator is a | on either way; without it a paste keeps it.
            fyro = Fyro(line, {"method": method} if method != "paste" else None, 20000, data={"gs": "|"})
            try:
                fyro.open_port()
                activate(target.window)
                target.reset()
                line.write(gs1)
                wait_for(lambda: target.received(), 10)
                time.sleep(0.3)
                check(name + ", GS1 with gs=|", target.received(), ["0104006381333931|10ABC"])
            finally:
                fyro.stop()
    target = only_target(targets, "qt")
    for method, want, note in (("paste", "0104006381333931\x1d10ABC", None),
                               ("type", "010400638133393110ABC", "group separators")):
        fyro = Fyro(line, {"method": method} if method != "paste" else None, 20000)
        try:
            fyro.open_port()
            activate(target.window)
            target.reset()
            line.write(gs1)
            wait_for(lambda: target.received(), 10)
            time.sleep(0.3)
            check("line content qt %s, GS1 without gs" % method, target.received(), [want])
            if note:
                said = wait_for(lambda: fyro.note(note), 3)
                if not said or "gs" not in said:
                    log("FAIL: typing a GS1 code without gs= said nothing of it (%r)" % said)
                    failures.append("GS note")
                else:
                    log("ok: Fyro says: %s" % said)
        finally:
            fyro.stop()


def terminal_lines(line, targets):
    """A code with lines inside, typed into a real interactive bash in xterm, runs no command of
    its own: its lines arrive as one, ended by the one Return of its line end and end key."""
    for t in targets.values():
        t.stop()
    scratch = os.path.join(WORK, "bash-scratch")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", HOME=scratch, PS1="$ ",
               PROMPT_COMMAND="echo . >> %s/prompts" % scratch)
    proc = subprocess.Popen(["xterm", "-u8", "-T", "fyro-bash-target", "-e", "bash", "--norc", "--noprofile", "-i"],
                            cwd=scratch, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    fyro = None
    try:
        window = wait_for(lambda: find_window("^fyro-bash-target$"), 30)
        if not window:
            raise RuntimeError("xterm with bash did not show its window")
        prompts = lambda: open(os.path.join(scratch, "prompts")).read().count(".") if os.path.exists(
            os.path.join(scratch, "prompts")) else 0
        wait_for(lambda: prompts() >= 1, 10)
        fyro = Fyro(line, None, 20000, framed=False)
        fyro.open_port()
        activate(window)
        before = prompts()
        line.write(b"echo one >> log\r\ntouch pwned\r\n")
        wait_for(lambda: prompts() > before, 10)
        time.sleep(0.8)  # a second command, or a second Return, would show now
        log_text = open(os.path.join(scratch, "log")).read() if os.path.exists(os.path.join(scratch, "log")) else ""
        ok = True
        if os.path.exists(os.path.join(scratch, "pwned")):
            log("FAIL: the second line of a code ran as a command in bash")
            ok = False
        if log_text != "one touch pwned\n":
            log("FAIL: bash ran %r, not the code's lines as one" % log_text)
            ok = False
        if prompts() - before != 1:
            log("FAIL: %d Returns reached bash for one code" % (prompts() - before))
            ok = False
        shot("terminal lines")
        said = fyro.note("line breaks")
        if not said:
            log("FAIL: Fyro said nothing of the line breaks it changed")
            ok = False
        if ok:
            log("ok: a two-line code into bash: one command, its lines joined, one Return; Fyro says: %s" % said)
        else:
            failures.append("terminal lines")
            shot("fail terminal lines")
    finally:
        stop_beside(fyro, proc)


def repeated_keys(line, targets):
    """Typed, two like keys in a row get two server times: a release and a press of one key at the
    same time is how the server reports auto-repeat, and LibreOffice, like xdotool's targets,
    drops such a press (4006381300000 came out as 40638130). xev shows each event's time."""
    for t in targets.values():
        t.stop()
    out = os.path.join(WORK, "xev.txt")
    with open(out, "w") as f:
        proc = subprocess.Popen(["xev", "-name", "fyro-xev-target", "-event", "keyboard"], stdout=f,
                                stderr=subprocess.DEVNULL, start_new_session=True)
    fyro = None
    try:
        window = wait_for(lambda: find_window("^fyro-xev-target$"), 15)
        if not window:
            raise RuntimeError("xev did not show its window")
        fyro = Fyro(line, {"method": "type"}, 20000, framed=False)
        fyro.open_port()
        activate(window)
        code = "4006381300000"
        line.write(code.encode())
        events = []
        def parse():
            events.clear()
            kind = time_ = None
            with open(out, errors="replace") as f:
                for l in f:
                    if l.startswith("KeyPress") or l.startswith("KeyRelease"):
                        kind = l.split()[0]
                    elif kind and " time " in l:
                        time_ = int(l.split(" time ")[1].split(",")[0])
                    elif kind and "keycode" in l:
                        events.append((kind, time_, int(l.split("keycode ")[1].split()[0])))
                        kind = None
            return sum(1 for e in events if e[0] == "KeyRelease") >= len(code) + 1
        wait_for(parse, 10)
        time.sleep(0.3)
        parse()
        same = [(a, b) for a, b in zip(events, events[1:])
                if a[0] == "KeyRelease" and b[0] == "KeyPress" and a[2] == b[2] and a[1] == b[1]]
        presses = [e for e in events if e[0] == "KeyPress"]
        if same or len(presses) != len(code) + 1:
            log("FAIL: repeated keys: %d presses for %d keys; %d release and press pairs at one time"
                % (len(presses), len(code) + 1, len(same)))
            failures.append("repeated keys")
        else:
            log("ok: %s typed: %d presses, no release and press of one key at one server time" % (code, len(presses)))
    finally:
        stop_beside(fyro, proc)


def fixture_pastes(line, targets, mode, args, codes):
    """Codes sent 50 ms apart into gtk_target.py in MODE, with no accessibility bridge (its
    insertions would end the pastes before their reads): the lines it wrote, Enters left out."""
    for t in targets.values():
        t.stop()
    out = os.path.join(WORK, mode + ".txt")
    open(out, "w").close()
    proc = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "gtk_target.py"), mode, out, *args],
                            env=dict(os.environ, NO_AT_BRIDGE="1"), start_new_session=True)
    fyro = None
    try:
        window = wait_for(lambda: find_window("^fyro-%s-target$" % mode), 15)
        if not window:
            raise RuntimeError("the target did not show its window")
        fyro = Fyro(line, None, 20000, name="fyro-" + mode)
        fyro.open_port()
        activate(window)
        send(line, codes, 50)

        def pastes():
            with open(out, encoding="utf-8") as f:
                return [l for l in f.read().splitlines() if l != "<Enter>"]
        wait_for(lambda: len(pastes()) >= len(codes), 20)
        time.sleep(0.5)
        return pastes()
    finally:
        stop_beside(fyro, proc)


def late_second_read(line, targets):
    """An application that reads each paste twice, as Chromium does, stalls once between its two
    reads for longer than Fyro waits for the second (a busy moment). Fyro gives that paste up as
    over without it, but the text stays on the clipboard for the late read, so it is still that
    paste's own code, not the next one, which waits on the line; and the codes after it go on."""
    codes = ["TWICE-%d" % i for i in range(6)]
    got = [l.split() for l in fixture_pastes(line, targets, "twice", ["3", "1380"], codes)]
    if got != [[PREFIX + c + SUFFIX] * 2 for c in codes]:
        log("FAIL: late second read: each paste's two reads should be its own code\n   got %s" % got)
        failures.append("late second read")
    else:
        log("ok: late second read: %d pastes, each read twice as its own code, one read 1.38 s late" % len(got))


def late_insertion(line, targets):
    """An application that reads each paste twice and inserts it a while after its second read,
    drawing it then, and that drops a paste whose clipboard changed before, as Chromium does. The
    next code, waiting on the line, must not go on the clipboard before the text is drawn: a frame
    late, or as late as Chromium draws on a busy machine now and then (217 ms was seen)."""
    for late_ms in (60, 220):
        codes = ["LATE%d-%d" % (late_ms, i) for i in range(8)]
        got = fixture_pastes(line, targets, "late", [str(late_ms)], codes)
        if got != ["%s %s" % (PREFIX + c + SUFFIX, PREFIX + c + SUFFIX) for c in codes]:
            log("FAIL: late insertion: every paste should go in, its own code (%d ms late)\n   got %s" %
                (late_ms, got))
            failures.append("late insertion")
        else:
            log("ok: late insertion: %d pastes, each inserted %d ms after its last read" % (len(got), late_ms))


def keys_down():
    """The keys the X server has down now, on any of its devices (XTest's among them)."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    display = x.XOpenDisplay(None)
    if not display:
        return []
    keys = ctypes.create_string_buffer(32)
    x.XQueryKeymap(ctypes.c_void_p(display), keys)
    x.XCloseDisplay(ctypes.c_void_p(display))
    return [code for code in range(8, 256) if keys.raw[code // 8] & (1 << (code % 8))]


def spares_bound(ordinary):
    return [l for l in run("xmodmap", "-pke").stdout.splitlines() if l not in ordinary.splitlines()]


def killed_while_typing(line, targets):
    """Fyro killed in the middle of a typed code, the X server paused so that only part of its key
    stream gets there: keys left down (Shift among them) and spare keys left bound. Fyro's guard
    gives both back as soon as Fyro is gone, before any other Fyro starts: the user's own keys
    are unshifted and no spare stays bound. The next Fyro then types what the layout lacks
    rightly, and gives its own spares back."""
    xpid = int(os.environ.get("FYRO_XVFB_PID", "0"))
    if not xpid:
        log("skip: killed while typing: the X server's process is not known")
        return
    target = only_target(targets, "qt")
    ordinary = run("xmodmap", "-pke").stdout
    code = "ÜBER-GRÜSSE-東京-ΩMEGA-ÄÖÜ-ñ-€-" * 4
    for round_ in range(4):
        fyro = Fyro(line, {"method": "type"}, 20000, framed=False)
        try:
            fyro.open_port()
            activate(target.window)
            line.write(code.encode())
            time.sleep(0.025 + 0.01 * round_)  # Fyro is in the middle of its keys
            os.kill(xpid, signal.SIGSTOP)
            time.sleep(0.1)
            fyro.proc.kill()
            fyro.proc.wait()
        finally:
            os.kill(xpid, signal.SIGCONT)
            fyro.stop()
        target.reset()
        activate(target.window)
        wait_for(lambda: not spares_bound(ordinary) and not keys_down(), 3)
        if keys_down():
            log("FAIL: keys still down once the killed Fyro was gone: %r" % keys_down())
            failures.append("keys left down by a killed Fyro")
        run("xdotool", "type", "--delay", "20", "user %d" % round_)
        run("xdotool", "key", "Return")
        wait_for(lambda: target.received(), 10)
        check("killed while typing, round %d: the user's own keys, with no Fyro running" % round_,
              target.received(), ["user %d" % round_], framed=False)
        left = spares_bound(ordinary)
        if left:
            log("FAIL: spare keys still bound once the killed Fyro was gone: %r" % left[:5])
            failures.append("spares left bound by a killed Fyro")
        target.reset()
        fyro = Fyro(line, {"method": "type"}, 20000, framed=False)
        try:
            fyro.open_port()
            activate(target.window)
            line.write(("Grüße ñ Ωmega-%d" % round_).encode())
            wait_for(lambda: target.received(), 10)
            run("xdotool", "type", "--delay", "20", "probe abc")
            run("xdotool", "key", "Return")
            wait_for(lambda: len(target.received()) >= 2, 10)
            time.sleep(0.3)
            check("killed while typing, round %d: the next Fyro, then the user's own keys" % round_,
                  target.received(), ["Grüße ñ Ωmega-%d" % round_, "probe abc"], framed=False)
            # Once its guard time is over, the new one has given its spares back too.
            time.sleep(1.5)
            left = spares_bound(ordinary)
            if left:
                log("FAIL: spare keys still bound after the run: %r" % left[:5])
                failures.append("spares left bound")
        finally:
            fyro.stop()
        left = spares_bound(ordinary)
        if left:
            log("FAIL: spare keys still bound after Fyro ended: %r" % left[:5])
            failures.append("spares left after exit")


def late_reader(line, targets):
    """A window that reads its keys seconds late and looks each keycode up in the map it holds
    then, as LibreOffice does on a long run (tests/target/xlib_target.cpp). Typed 3 ms apart with
    characters the layout lacks: the spares keep their characters until it has answered a ping
    sent after their keys, and every code arrives whole."""
    for t in targets.values():
        t.stop()
    out = os.path.join(WORK, "target-late.txt")
    open(out, "w").close()
    program = os.path.join(os.path.dirname(QT_TARGET), "xlib_target")
    target = subprocess.Popen([program, out, "15"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    fyro = None
    try:
        window = wait_for(lambda: find_window("^fyro-xlib-target$"), 10)
        if not window:
            raise RuntimeError("the Xlib target did not show its window")
        fyro = Fyro(line, {"method": "type"}, waittimes_for(3), extra="[line]\nframe=crlf\n")
        fyro.open_port()
        activate(window)
        codes = codes_for("utf8", 60, "L")
        send(line, [c + "\r\n" for c in codes], 3)
        lines = lambda: open(out, encoding="utf-8", errors="replace").read().split("\n")[:-1]
        wait_for(lambda: len(lines()) >= len(codes), 60)
        time.sleep(0.3)
        check("a window that reads its keys late, typed", lines(), codes)
    finally:
        stop_beside(fyro, target)


def nested_session(line, targets):
    """A Qt target inside a nested X server (Xephyr), as inside a VNC or RDP viewer: the viewer
    hands the inner server keycodes, which it reads with a keymap of its own (no spare Fyro binds
    is there), and its clipboard is not this session's. With pasting chosen, each code is typed
    on the layout's own keys, whole; one with a character the layout lacks is not typed at all,
    but put on the clipboard whole, recorded and said."""
    for t in targets.values():
        t.stop()
    # The server picks a free display number and says it on the pipe once it takes clients.
    number_in, number_out = os.pipe()
    xephyr = subprocess.Popen(["Xephyr", "-displayfd", str(number_out), "-screen", "640x400", "-ac", "-title",
                               "fyro-nested", "-nolisten", "tcp"], pass_fds=(number_out,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(number_out)
    target = fyro = None
    out = os.path.join(WORK, "target-nested.txt")
    open(out, "w").close()
    try:
        with os.fdopen(number_in) as said:
            number = said.readline().strip()
        if not number.isdigit():
            raise RuntimeError("Xephyr did not start")
        env = dict(os.environ, DISPLAY=":" + number, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        target = subprocess.Popen([QT_TARGET, "submit", out], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
        inside = wait_for(lambda: subprocess.run(["xdotool", "search", "--name", "^fyro-target$"], env=env,
                                                 stdout=subprocess.PIPE, text=True).stdout.split(), 20)
        if not inside:
            raise RuntimeError("the target did not show inside Xephyr")
        subprocess.run(["xdotool", "windowfocus", inside[0]], env=env)
        viewer = wait_for(lambda: find_window("^fyro-nested"), 10)
        fyro = Fyro(line, None, 20000)
        fyro.open_port()
        activate(viewer)
        codes = ["HELLO-1", "Gr\u00fc\u00dfe-2", "abc/XYZ-3", "\u6771\u4eac-4", "last,5"]
        for c in codes:
            line.write(c.encode())
            time.sleep(0.4)
        typeable = [c for c in codes if c.isascii()]
        wait_for(lambda: len(open(out).read().split("\n")) > len(typeable), 10)
        time.sleep(0.5)
        with open(out, encoding="utf-8", errors="replace") as f:
            got = f.read().split("\n")[:-1]
        check("nested session: typed on the layout's keys", got, typeable)
        record = fyro.record()
        untyped = [r[0] for r in record if r[3].startswith("not typed")]
        clip = run("xclip", "-o", "-selection", "clipboard", check=False).stdout
        if untyped != [PREFIX + c + SUFFIX for c in codes if not c.isascii()] or clip != PREFIX + codes[3] + SUFFIX:
            log("FAIL: nested session: the codes the layout cannot type should be recorded as not typed "
                "and put on the clipboard whole\n   record %r\n   clipboard %r" % (record, clip))
            failures.append("nested session: not typed")
        else:
            log("ok: nested session: %d codes the layout cannot type recorded, the last on the clipboard"
                % len(untyped))
    finally:
        stop_beside(fyro, target, xephyr)


def two_fyros(line, targets):
    """Two Fyros on one display (two readers, two people at one seat) typing characters the layout
    lacks at the same time: each takes spare keys of its own, so every character comes out as it
    was sent, though the two streams interleave. The second Fyro runs in a mount namespace of its
    own, with its own pseudo-terminal over /dev/ttyS0 and its own /run/lock."""
    import collections
    target = only_target(targets, "qt")
    second = Line(bind=False)
    wrap = ["unshare", "-m", "--propagation", "private", "sh", "-c",
            'mount --bind "$0" /dev/ttyS0 && mount -t tmpfs tmpfs /run/lock && exec "$@"', os.ttyname(second.slave)]
    a = Fyro(line, {"method": "type"}, 20000, framed=False)
    b = None
    try:
        a.open_port()
        b = Fyro(second, {"method": "type"}, 20000, framed=False, name="fyro-second", wrap=wrap, besides=(a.window,))
        b.open_port()
        activate(target.window)
        target.reset()
        sent = ""
        for i in range(10):
            one, two = "東京-Ωü€ñ-%d" % i, "Grüße-Ωλ-ß-%d" % i
            line.write(one.encode())
            second.write(two.encode())
            sent += one + two
            time.sleep(0.4)
        wait_for(lambda: len("".join(target.received())) >= len(sent), 15)
        time.sleep(0.5)
        got = "".join(target.received())
        wrong = sum((collections.Counter(sent) - collections.Counter(got)).values())
        if wrong or len(got) != len(sent):
            log("FAIL: two Fyros typing at once: %d of %d characters not as sent (got %r)" % (wrong, len(sent), got[:80]))
            failures.append("two fyros")
            shot("fail two fyros")
        else:
            log("ok: two Fyros typing at once: all %d characters as sent" % len(sent))
    finally:
        a.stop()
        if b:
            b.stop()


def close_with_codes_waiting(line, targets):
    """Close drops what is still waiting; nothing is typed after it."""
    target = targets["qt"]
    target.reset()
    fyro = Fyro(line, None, 3000)
    try:
        fyro.open_port()
        send(line, codes_for("ascii", 40, "C"), 10)
        time.sleep(0.5)
        run("xdotool", "key", "--window", fyro.window, "alt+c")
        wait_for(lambda: line.speed() != termios.B9600 or fyro.note("Close dropped"), 3)
        note = wait_for(lambda: fyro.note("Close dropped"), 3)
        shot("close with codes waiting")
        activate(target.window)
        time.sleep(1.5)
        check("close with 40 codes waiting: none typed after Close", target.received(), [])
        if not note or "40 code" not in note:
            log("FAIL: close: no note of 40 dropped codes (%r)" % note)
            failures.append("close note")
        else:
            log("ok: close says: %s" % note)
    finally:
        fyro.stop()


def flood(line, targets):
    """A reader's backlog, far more codes than the application takes at once, all waiting while
    Fyro's own window has the focus: none is dropped, every one arrives once and in order. (The
    bound, one of memory, is reached only by megabytes; the unit tests flood past it.)"""
    target = targets["qt"]
    target.reset()
    fyro = Fyro(line, None, 1000)
    try:
        fyro.open_port()
        codes = ["FLOOD-%03d" % i for i in range(600)]
        send(line, codes, 4)
        time.sleep(0.5)
        activate(target.window)
        wait_for(lambda: joins(target.received(), codes) is not None, 90)
        time.sleep(0.5)
        got = target.received()
        # In order (a pseudo-terminal may hand two quick writes over together; such a pair is one
        # code to the queue).
        joined = joins(got, codes)
        shot("flood")
        dropped = fyro.note("dropped")
        if joined is None:
            log("FAIL: flood: %d lines arrived, not the %d codes in order" % (len(got), len(codes)))
            failures.append("flood")
        elif dropped:
            log("FAIL: flood: Fyro said it dropped codes: %s" % dropped)
            failures.append("flood note")
        else:
            log("ok: flood: %d codes, none dropped, in order (%d joined by the line)" % (len(codes), joined))
    finally:
        fyro.stop()


def restore_and_hint(line, targets, managers):
    """restore=1 gives the user's clipboard back; what Fyro offers carries the history hints."""
    target = targets["qt"]
    target.reset()
    managers.use("copyq")
    fyro = Fyro(line, {"restore": "1"}, 20000)
    keeper = None
    try:
        keeper = subprocess.Popen(["xclip", "-selection", "clipboard", "-loops", "0", "-quiet"],
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        keeper.stdin.write(b"USER-CLIP")
        keeper.stdin.close()
        time.sleep(0.5)
        fyro.open_port()
        activate(target.window)
        codes = codes_for("ascii", 3, "R")
        send(line, codes, 100)
        wait_for(lambda: len(target.received()) >= 3, 10)
        time.sleep(0.5)
        check("restore=1: codes arrive", target.received(), codes)
        back = run("xclip", "-o", "-selection", "clipboard", check=False).stdout
        if back != "USER-CLIP":
            log("FAIL: restore=1: the clipboard holds %r, not the user's" % back)
            failures.append("restore")
        else:
            log("ok: restore=1 gave back the user's clipboard")
    finally:
        fyro.stop()
        if keeper and keeper.poll() is None:
            keeper.kill()
    # Without restore: the clipboard holds the code, with the hints, and CopyQ keeps no record.
    fyro = Fyro(line, None, 20000)
    try:
        fyro.open_port()
        activate(target.window)
        target.reset()
        send(line, [b"HINT-CODE".decode()], 0)
        wait_for(lambda: len(target.received()) >= 1, 10)
        time.sleep(0.5)
        targets_list = run("xclip", "-o", "-selection", "clipboard", "-t", "TARGETS", check=False).stdout.split()
        kde = run("xclip", "-o", "-selection", "clipboard", "-t", "x-kde-passwordManagerHint", check=False).stdout
        cq = run("xclip", "-o", "-selection", "clipboard", "-t", "application/x-copyq-hidden", check=False).stdout
        history = managers.copyq("eval", "var s=''; for (var i=0;i<size();++i) s+=str(read(i))+'\\n'; s")
        if kde != "secret" or cq != "1":
            log("FAIL: hints: offered %r, kde=%r copyq=%r" % (targets_list, kde, cq))
            failures.append("hint")
        elif "HINT-CODE" in history or "R0" in history:
            log("FAIL: CopyQ recorded a code: %r" % history[:200])
            failures.append("copyq history")
        else:
            log("ok: the history hints are offered and CopyQ recorded no code")
    finally:
        fyro.stop()


def main():
    os.makedirs(WORK, exist_ok=True)
    line = Line()
    web = WebServer()
    targets = {k: Target(k, web) for k in ("qt", "gtk", "gtk4", "calc", "chromium", "xterm")}
    managers = Managers()
    started = time.monotonic()
    try:
        for row in ROWS:
            if ONLY and not any(o in row[0] for o in ONLY):
                continue
            for kind, t in targets.items():
                if kind != row[1]:
                    t.stop()  # one target at a time, so the others do not load the machine
            try:
                run_row(row, line, targets, managers)
            except Exception as e:  # a row that cannot run fails, the rest go on
                log("FAIL: %s: %s" % (row[0], e))
                failures.append(row[0])
                shot("fail " + row[0])
        managers.use(None)
        run("setxkbmap", "us")
        for scenario in (profiles_by_window, own_dialog_focused, caps_lock_and_held_shift, close_with_codes_waiting, flood,
                         line_content, terminal_lines, repeated_keys, late_second_read, late_insertion,
                         killed_while_typing, late_reader, nested_session,
                         two_fyros, gs1_into_calc, aamva_into_gtk_form, scale_into_calc):
            if ONLY and not any(o in scenario.__name__ for o in ONLY):
                continue
            try:
                scenario(line, targets)
            except Exception as e:
                log("FAIL: %s: %s" % (scenario.__name__, e))
                failures.append(scenario.__name__)
        if not ONLY or any(o in "restore_and_hint" for o in ONLY):
            try:
                restore_and_hint(line, targets, managers)
            except Exception as e:
                log("FAIL: restore_and_hint: %s" % e)
                failures.append("restore_and_hint")
    finally:
        managers.stop()
        for t in targets.values():
            t.stop()
        web.httpd.shutdown()
    log("%d failed, in %.0f s" % (len(failures), time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The whole program against what a user might use instead, side by side in one run.

    bench.py BUILD-DIR RESULTS-DIR

Runs on an X display, as root of a mount namespace of its own (bench/run.sh arranges both): a
pseudo-terminal is bound over /dev/ttyS0, so the real Fyro lists and opens it. The benchmark
writes the codes into the line itself, which gives the exact moment of the last byte, and a
target program stamps the moment each line appears in its text area.

Compared with:
  - a loop that spins on empty reads of the line (processor time only);
  - a shell pipeline: socat reads the line, xclip takes each code, xdotool types Ctrl+V and
    Return. It needs a line end after every code, which the scanner would have to send;
  - a minimal Qt dialog (start-up time and memory).
"""
import os
import pty
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import tty

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
RESULTS = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "bench/results")
SECONDS = float(os.environ.get("FYRO_BENCH_SECONDS", "10"))
FYRO = os.path.join(BUILD, "fyro")
TARGET = os.path.join(BUILD, "tests", "fyro_target")
work = tempfile.mkdtemp(prefix="fyro-bench-")
started = []


def now_us():
    return time.monotonic_ns() // 1000


def start(args, **kw):
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True, **kw)
    started.append(p)
    return p


def stop(p):
    try:
        os.killpg(p.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    p.wait()


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def window(title, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = xdo("search", "--onlyvisible", "--name", title)
        if found:
            return found[0]
        time.sleep(0.005)
    raise SystemExit("no window " + title)


def activate(w):
    subprocess.run(["xdotool", "windowactivate", "--sync", w], capture_output=True)
    time.sleep(0.2)


def group_cpu_seconds(pgid):
    """Processor time used so far by every thread of every process of a process group, from the
    scheduler's nanosecond counts (the tick counts of /proc/PID/stat are too coarse here)."""
    total = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                if int(f.read().rsplit(")", 1)[1].split()[2]) != pgid:  # field 5, pgrp
                    continue
            for task in os.listdir("/proc/%s/task" % pid):
                with open("/proc/%s/task/%s/schedstat" % (pid, task)) as f:
                    total += int(f.read().split()[0])
        except OSError:
            continue
    return total / 1e9


def idle_share(p):
    time.sleep(1.0)
    c0, t0 = group_cpu_seconds(p.pid), time.monotonic()
    time.sleep(SECONDS)
    return 100.0 * (group_cpu_seconds(p.pid) - c0) / (time.monotonic() - t0)


def fyro_with(waittimes, name, extra=""):
    d = os.path.join(work, name)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "fyro.ini"), "w") as f:
        f.write("[comm]\nport=ttyS0\nbaud=115200\n[config]\nencoding=UTF8\nprefix=\nsuffix=\n"
                "endkey1=Enter\nendkey2=-NULL-\n[other]\nlanguage=0\nwaittimes=%d\n%s" % (waittimes, extra))
    p = start([FYRO], cwd=d)
    w = window("^Fyro v1.0$")
    activate(w)
    subprocess.run(["xdotool", "key", "alt+o"])
    time.sleep(0.5)
    return p


PIPELINE = ("socat -u OPEN:/dev/ttyS0,rawer STDOUT | while IFS= read -r code; do "
            "printf %s \"$code\" | xclip -selection clipboard -i; xdotool key --clearmodifiers ctrl+v Return; done")


def pipeline():
    p = start(["sh", "-c", PIPELINE])
    time.sleep(0.5)
    return p


class Target:
    """The target program, stamping each line that appears in its text area into a pipe the
    benchmark blocks on, so that waiting costs the machine nothing."""

    def __init__(self, name, command=(TARGET, "stamps"), title="^fyro-target$"):
        path = tempfile.mktemp(dir=work, prefix=name + "-")
        os.mkfifo(path)
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.proc = start([*command, path])
        self.win = window(title)  # the pipe is open for writing by now
        activate(self.win)
        self.seen = []
        self.rest = b""

    def lines(self, timeout=0.0):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return
        data = self.rest + os.read(self.fd, 65536)
        cut = data.rfind(b"\n") + 1
        self.rest = data[cut:]
        for line in data[:cut].splitlines():
            stamp, _, text = line.partition(b" ")
            self.seen.append((int(stamp), text.decode("utf-8", "replace")))

    def wait_for(self, code, timeout=2.0):
        end = time.monotonic() + timeout
        while True:
            for stamp, text in reversed(self.seen[-3:]):
                if text == code:
                    return stamp
            left = end - time.monotonic()
            if left <= 0:
                return None
            self.lines(left)

    def close(self):
        stop(self.proc)
        os.close(self.fd)


def latency(line, silence_us, terminator, n=50, target=None, code_of=lambda i: "4006381%06d" % i):
    """Milliseconds from the last byte on the line to the text in the target, less the silence."""
    t = target or Target("latency")
    late = []
    for i in range(n):
        code = code_of(i)
        os.write(line, code.encode() + terminator)
        sent = now_us()
        got = t.wait_for(code)
        if got is not None:
            late.append((got - sent - silence_us) / 1000.0)
        time.sleep(0.15)
    if not target:
        t.close()
    late.sort()
    return statistics.median(late), late[min(len(late) - 1, int(0.99 * len(late)))], len(late)


def arrived(target, codes):
    """The codes among the lines the target stamped, in their order, each once: the last stamp of
    a line is the whole line, so a line stamped again as it grew counts once."""
    got = [text for _, text in target.seen if text in codes]
    return [c for i, c in enumerate(got) if i == 0 or got[i - 1] != c]


def throughput(line, terminator, n=300, target=None):
    """Codes per second into the target, each sent once the one before has arrived."""
    t = target or Target("throughput")
    t.seen = []
    codes = ["T%05d" % i for i in range(n)]
    t0 = now_us()
    for code in codes:
        os.write(line, code.encode() + terminator)
        if t.wait_for(code) is None:
            break
    elapsed = (now_us() - t0) / 1e6
    t.lines(0.3)
    if not target:
        t.close()
    got = arrived(t, codes)
    return n / elapsed, got == codes, len(got)


def two_readers(lines, n=150):
    """Codes per second into the target from two readers at once: each round both lines send a
    code in the same moment, and the next round waits for both. Each reader's codes must arrive
    once each and in their order; how the two interleave is the order they were complete."""
    t = Target("two-readers")
    t.seen = []
    series = [["%s%05d" % (name, i) for i in range(n)] for name in "AB"]
    t0 = now_us()
    sent = 0
    for i in range(n):
        for line, codes in zip(lines, series):
            os.write(line, codes[i].encode())
        if any(t.wait_for(codes[i]) is None for codes in series):
            break
        sent += 2
    elapsed = (now_us() - t0) / 1e6
    t.lines(0.3)
    t.close()
    got = arrived(t, set(series[0]) | set(series[1]))
    exact = all([c for c in got if c[0] == codes[0][0]] == codes for codes in series)
    return sent / elapsed, exact, len(got)


def startup_and_memory(args, title, runs=10):
    times, peaks = [], []
    for _ in range(runs):
        d = tempfile.mkdtemp(dir=work)
        t0 = time.monotonic()
        p = start(args, cwd=d)
        window(title)
        times.append((time.monotonic() - t0) * 1000.0)
        time.sleep(0.5)
        with open("/proc/%d/status" % p.pid) as f:
            peaks.append(next(int(l.split()[1]) for l in f if l.startswith("VmHWM")) / 1024.0)
        stop(p)
    return statistics.median(times), max(peaks)


def main():
    master, slave = pty.openpty()
    tty.setraw(slave)
    subprocess.run(["mount", "--bind", os.ttyname(slave), "/dev/ttyS0"], check=True)
    rows = []  # measure, fyro, other name, other value, unit, goal

    # Processor time, port open and idle.
    p = fyro_with(40000, "idle")
    fyro_idle = idle_share(p)
    stop(p)
    p = start([os.path.join(BUILD, "bench", "bench_spin_reader"), "/dev/ttyS0"])
    spin_idle = idle_share(p)
    stop(p)
    p = pipeline()
    pipe_idle = idle_share(p)
    stop(p)
    rows.append(("CPU, port open and idle (%% of a core, %.0f s)" % SECONDS, fyro_idle, "spinning loop", spin_idle,
                 "%", "<= 0.1"))
    rows.append(("CPU, port open and idle (%% of a core, %.0f s)" % SECONDS, fyro_idle, "socat+xclip+xdotool",
                 pipe_idle, "%", "<= 0.1"))
    # Three readers open and idle: the dialog's port and two [readerN] ports, each its own thread.
    more = [pty.openpty() for _ in range(2)]
    for _, s in more:
        tty.setraw(s)
    p = fyro_with(40000, "three-readers", "".join("[reader%d]\nport=%s\n" % (i + 2, os.ttyname(s))
                                                 for i, (_, s) in enumerate(more)))
    three_idle = idle_share(p)
    stop(p)
    rows.append(("CPU, three readers open and idle (%% of a core, %.0f s)" % SECONDS, three_idle,
                 "one reader", fyro_idle, "%", "<= 0.1"))

    # Latency into the target, and throughput.
    p = fyro_with(20000, "latency")
    f_med, f_p99, f_n = latency(master, 20000, b"")
    stop(p)
    p = fyro_with(1000, "throughput")
    f_rate, f_exact, f_got = throughput(master, b"")
    stop(p)
    # Two readers at once: the dialog's port and a [reader2], both sending in the same moment.
    m2, s2 = pty.openpty()
    tty.setraw(s2)
    p = fyro_with(1000, "two-readers", "[reader2]\nport=%s\n" % os.ttyname(s2))
    two_rate, two_exact, two_got = two_readers([master, m2])
    stop(p)
    p = pipeline()
    s_med, s_p99, s_n = latency(master, 0, b"\n")
    s_rate, s_exact, s_got = throughput(master, b"\n")
    stop(p)
    rows.append(("last byte to text in target, minus silence, median (ms)", f_med, "socat+xclip+xdotool", s_med,
                 "ms", "<= 2"))
    rows.append(("same, p99 (ms)", f_p99, "socat+xclip+xdotool", s_p99, "ms", "<= 5"))
    rows.append(("time per code into the target, none lost (ms)", 1000.0 / f_rate, "socat+xclip+xdotool",
                 1000.0 / s_rate, "ms", "<= 10 (100/s)"))
    rows.append(("codes per second from two readers at once, none lost", two_rate, "one reader", f_rate, "codes/s",
                 "none lost"))

    # Start-up to the window shown, and peak memory.
    f_start, f_mem = startup_and_memory([FYRO], "^Fyro v1.0$")
    m_start, m_mem = startup_and_memory([os.path.join(BUILD, "bench", "bench_minimal_dialog")], "^minimal dialog$")
    rows.append(("start-up to the window shown, median of 10 (ms)", f_start, "minimal Qt dialog", m_start, "ms",
                 "<= 1.2x"))
    rows.append(("peak resident memory (MiB)", f_mem, "minimal Qt dialog", m_mem, "MiB", "<= 1.1x"))

    os.makedirs(RESULTS, exist_ok=True)
    with open(os.path.join(RESULTS, "bench.tsv"), "w") as f:
        for r in rows:
            f.write("%s\t%.6g\t%s\t%.6g\t%s\n" % r[:5])
    md = ["Whole program, %s, %s, %d cores:" % (time.strftime("%Y-%m-%d"), os.uname().release, os.cpu_count()),
          "",
          "| measure | Fyro | compared with | its value | Fyro / it | goal |",
          "|---|---|---|---|---|---|"]
    for measure, fv, other, ov, unit, goal in rows:
        ratio = "%.3g" % (fv / ov) if ov > 0 else "-"
        md.append("| %s | %.3g | %s | %.3g | %s | %s |" % (measure, fv, other, ov, ratio, goal))
    md += ["",
           "Throughput: Fyro %.0f codes/s (silence 1 ms), %d of 300 arrived, %s; pipeline %.0f codes/s, "
           "%d of 300, %s." % (f_rate, f_got, "all in order" if f_exact else "NOT all in order", s_rate, s_got,
                               "all in order" if s_exact else "NOT all in order"),
           "Two readers at once: %.0f codes/s, %d of 300 arrived, %s." % (
               two_rate, two_got, "each reader's once and in order" if two_exact else "NOT each once and in order"),
           "Latency over %d codes for Fyro (silence 20 ms subtracted), %d for the pipeline (which needs a "
           "line end after each code and has no silence to wait for)." % (f_n, s_n)]
    with open(os.path.join(RESULTS, "bench.md"), "w") as f:
        f.write("\n".join(md) + "\n")
    print("\n".join(md))
    subprocess.run([os.path.join(BUILD, "bench", "bench_plot"), os.path.join(RESULTS, "bench.tsv"),
                    os.path.join(RESULTS, "bench.png")], check=True)


def cleanup():
    for p in started:
        if p.poll() is None:
            stop(p)
    subprocess.run(["umount", "/dev/ttyS0"], capture_output=True)


if __name__ == "__main__":
    try:
        main()
    finally:
        cleanup()

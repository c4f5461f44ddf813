#!/usr/bin/env python3
"""Whole keys through a terminal: haptolt on a long document in a pseudo-terminal.

Each key kind is sent a number of times; a key's time runs from its bytes going into the
terminal to the last byte of the frame the editor writes for it (the frame is over once the
editor has written nothing for --quiet-ms). Every key is sent where it does its whole work (a
scan of the whole document, or a move of all of it after the cursor), and each is printed
against its goal: a time, or a multiple of what the machine does with the same file in the same
run (one read of it; that read and a write of the same bytes; those and an fsync), timed beside
the keys. Then the editor's CPU time and wake-ups over idle seconds, and its peak resident
memory. Run by hand; see the README.
"""

import argparse
import os
import pty
import random
import select
import shutil
import signal
import statistics
import subprocess
import struct
import sys
import tempfile
import termios
import fcntl
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BIN = os.path.normpath(os.path.join(HERE, "../../build/bin"))
DEFAULT_BASELINE = os.path.normpath(os.path.join(HERE, "../../build/tests/bench/hapto_baseline"))
PROGRAM_FILES = {"haptolt", "HAPTO.msg", "HAPTO.gdc"}

KEYS = {
    "Up": b"\x1b[A", "Down": b"\x1b[B", "Right": b"\x1b[C", "Left": b"\x1b[D",
    "PgUp": b"\x1b[5~", "PgDn": b"\x1b[6~",
    "C-PgUp": b"\x1b[5;5~", "C-PgDn": b"\x1b[6;5~",
    "Tab": b"\t", "Ins": b"\x1b[2~", "Del": b"\x1b[3~", "BSpace": b"\x7f", "F4": b"\x1bOS",
    "C-z": b"\x1a", "C-y": b"\x19",
    "F1": b"\x1bOP", "F5": b"\x1b[15~", "F6": b"\x1b[17~", "F7": b"\x1b[18~", "F8": b"\x1b[19~",
    "Enter": b"\r", "Esc": b"\x1b",
}

LINES_PER_PAGE = 18
CELLS = 32


def document(pages):
    """Pages of 18 lines of 32 random cells; every seventh page short, ended by a form feed."""
    rng = random.Random(7)
    out = [b" " * 504 + b"%04d%02d%02d\r\n" % (max(pages, 1), CELLS, LINES_PER_PAGE)]
    for p in range(pages):
        short = p % 7 == 6 and p + 1 < pages
        lines = 11 if short else LINES_PER_PAGE
        for line in range(lines):
            cells = bytes(0x20 + rng.randrange(0x40) for _ in range(CELLS))
            out.append(cells + (b"\f" if short and line + 1 == lines else b"\r\n"))
    return b"".join(out)


class Session:
    """One haptolt in a pseudo-terminal of 80 x 25."""

    def __init__(self, bin_dir, pages, settings, quiet_ms):
        self.tmp = tempfile.mkdtemp(prefix="hapto-perf-")
        prog = os.path.join(self.tmp, "bin")
        os.makedirs(prog)
        for name in os.listdir(bin_dir):
            if name in PROGRAM_FILES or name.endswith(".dic"):
                shutil.copy2(os.path.join(bin_dir, name), prog)
        if settings:
            with open(os.path.join(prog, "HAPTO.cfg"), "wb") as f:
                f.write(settings.encode() + b"\n")
        doc = os.path.join(self.tmp, "doc.bse")
        with open(doc, "wb") as f:
            f.write(document(pages))
        self.quiet = quiet_ms / 1000.0
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(self.tmp)
            env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                       HOME=self.tmp, XDG_STATE_HOME=os.path.join(self.tmp, "state"))
            os.execve(os.path.join(prog, "haptolt"), ["haptolt", "doc.bse"], env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.settle(3.0)

    def drain(self, until_quiet, first_wait=None):
        """Reads output until nothing came for until_quiet seconds (the first byte may take
        first_wait); the time of the last byte."""
        last = None
        while True:
            wait = until_quiet if last is not None or first_wait is None else first_wait
            r, _, _ = select.select([self.fd], [], [], wait)
            if not r:
                return last
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return last
            if not data:
                return last
            last = time.perf_counter()

    def settle(self, seconds=0.3):
        self.drain(seconds)

    def send(self, name):
        os.write(self.fd, KEYS.get(name, name.encode() if isinstance(name, str) else name))

    def timed(self, name):
        """Milliseconds from the key's bytes to the frame's last byte (None: no frame)."""
        self.drain(0)  # nothing stale
        t0 = time.perf_counter()
        self.send(name)
        last = self.drain(self.quiet, first_wait=5.0)
        return None if last is None else (last - t0) * 1000.0

    def keys(self, *names):
        for n in names:
            self.send(n)
            self.settle(self.quiet)

    def cpu_ticks(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime

    def status(self, key):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
        return 0

    def idle(self, seconds):
        """CPU milliseconds and wake-ups (voluntary switches) while no key comes."""
        self.settle(0.5)
        tick = os.sysconf("SC_CLK_TCK")
        c0, w0 = self.cpu_ticks(), self.status("voluntary_ctxt_switches")
        time.sleep(seconds)
        c1, w1 = self.cpu_ticks(), self.status("voluntary_ctxt_switches")
        return (c1 - c0) * 1000.0 / tick, w1 - w0

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)  # a hang-up: the BASE file is not saved over
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.fd)
        shutil.rmtree(self.tmp, ignore_errors=True)


class Baselines:
    """What the machine does with the document's own file, timed between the keys by
    hapto_baseline (the benchmark's own baselines): one read in 64 KiB blocks counting line
    feeds; that read and a write of the same bytes to another file; those and an fsync of the
    written file."""

    NAMES = ("read", "read+write", "read+write+fsync")

    def __init__(self, program, path, out):
        self.command = [program, path, out]
        self.times = {name: [] for name in self.NAMES}

    def sample(self):
        line = subprocess.run(self.command, check=True, capture_output=True,
                              text=True).stdout.split()
        for name, ms in zip(self.NAMES, line):
            self.times[name].append(float(ms))

    def median(self, name):
        return statistics.median(self.times[name])


# Each key's goal: ("ms", median, worst) or (baseline, factor) for the median.
FRAME = ("ms", None, 16.0)
GOALS = {
    "first typed cell, line editor, insert mode": ("ms", 2.0, 16.0),
    "first Del, line editor, insert mode": ("ms", 2.0, 16.0),
    "Tab out after a change": ("ms", 2.0, 16.0),
    "Space, edit screen, insert mode, document start": ("ms", 5.0, 16.0),
    "Del, edit screen, insert mode, document start": ("ms", 5.0, 16.0),
    "F6 M go to the last page": ("read", 1.5),
    "[ go to a mark on the last page": ("read", 1.5),
    "F6 P page numbering from page 1": ("read+write", 2.0),
    "F8 save": ("read+write+fsync", 1.5),
    "F4 search, nothing found (backward)": ("read", 1.5),
}


def alternate(s, count, first, second, label_first, label_second, results):
    for _ in range(count):
        for name, label in ((first, label_first), (second, label_second)):
            t = s.timed(name)
            if t is not None:
                results.setdefault(label, []).append(t)


def take(s, name, label, results):
    t = s.timed(name)
    if t is not None:
        results.setdefault(label, []).append(t)


def moves(s, n, results, base, pages):
    s.keys("Down")
    alternate(s, n, "Down", "Up", "Down (in a page)", "Up (in a page)", results)
    alternate(s, n, "Right", "Left", "Right", "Left", results)
    s.keys("C-PgDn", "PgUp")
    alternate(s, n, "PgDn", "PgUp", "PgDn (to the last page)", "PgUp (from the last page)",
              results)
    alternate(s, n, "C-PgDn", "C-PgUp", "Ctrl+PgDn (to the end)", "Ctrl+PgUp (to the start)",
              results)
    s.keys("C-PgDn")
    alternate(s, n, "Up", "Down", "Up across a page", "Down across a page", results)
    s.keys("C-PgUp")
    alternate(s, n, "Tab", "Tab", "Tab into the line editor", "Tab out of the line editor",
              results)


def line_editor(s, n, results, base, pages):
    s.keys("Tab", "Ins")
    alternate(s, n, "A", "BSpace", "typed cell, insert mode, first line",
              "Backspace, first line", results)
    # One cell written: the stay is a step, whose undo and redo rewrite the whole document.
    s.keys("A", "Tab")
    alternate(s, n, "C-z", "C-y", "Ctrl+Z (a cell at the start)",
              "Ctrl+Y (a cell at the start)", results)
    # Each stay's first change moves the rest of the document out, its Tab moves it back; a
    # cell typed and one deleted in turn keep the document's length.
    s.keys("C-PgUp")
    for i in range(n):
        base.sample()
        s.keys("Tab")
        if i % 2 == 0:
            take(s, "A", "first typed cell, line editor, insert mode", results)
        else:
            take(s, "Del", "first Del, line editor, insert mode", results)
        take(s, "Tab", "Tab out after a change", results)
    # The edit screen's Space and Del change the document at once, then open the line editor.
    for i in range(n):
        s.keys("C-PgUp")
        if i % 2 == 0:
            take(s, " ", "Space, edit screen, insert mode, document start", results)
        else:
            take(s, "Del", "Del, edit screen, insert mode, document start", results)
        s.keys("Tab")


def whole_document(s, n, results, base, pages):
    for _ in range(n):
        s.keys("C-PgUp", "F4", "[", "[", "[", "[")
        take(s, "Down", "F4 search, nothing found (forward)", results)
    # From the last line back to the first, every line read and tried.
    for _ in range(n):
        base.sample()
        s.keys("C-PgDn", "Up", "F4", "[", "[", "[", "[")
        take(s, "Up", "F4 search, nothing found (backward)", results)
    # The output screen stays open after a go to page in haptolt.
    s.keys("F6")
    for _ in range(n):
        base.sample()
        s.keys("M", *str(pages))
        take(s, "Enter", "F6 M go to the last page", results)
    s.keys("Tab")
    # Mark 0 on the last line of the last page; each jump scans from the body start.
    s.keys("C-PgDn", "Up", "F6", "[")
    for _ in range(n):
        base.sample()
        s.keys("C-PgUp")
        take(s, "[", "[ go to a mark on the last page", results)
    for _ in range(n):
        base.sample()
        take(s, "F8", "F8 save", results)
    # Numbering from the first page: every page's first line, and its undo record.
    for _ in range(n):
        base.sample()
        s.keys("C-PgUp", "F6", "P")
        take(s, "Enter", "F6 P page numbering from page 1", results)
        s.keys("x")  # the key its report waits for


def verdict(label, times, base):
    goal = GOALS.get(label, FRAME)
    med, worst = statistics.median(times), max(times)
    if goal[0] == "ms":
        text = " and ".join(x for x in (
            "median < %g" % goal[1] if goal[1] is not None else "",
            "worst < %g" % goal[2]) if x)
        ok = (goal[1] is None or med < goal[1]) and worst < goal[2]
        return text, "", ok
    limit = goal[1] * base.median(goal[0])
    ratio = med / base.median(goal[0])
    return ("median <= %g x %s (%.2f)" % (goal[1], goal[0], limit), "%.2f" % ratio,
            med <= limit)


def latency(args):
    if not os.access(args.baseline, os.X_OK):
        sys.exit("%s not found: build the tests first (cmake --build build)" % args.baseline)
    s = Session(args.bin, args.pages, "", args.quiet_ms)
    base = Baselines(args.baseline, os.path.join(s.tmp, "doc.bse"),
                     os.path.join(s.tmp, "baseline.out"))
    results = {}
    n = args.count
    try:
        parts = args.parts.split(",")
        for name, part in (("moves", moves), ("line", line_editor), ("whole", whole_document)):
            if name in parts:
                part(s, n, results, base, args.pages)
        rss = s.status("VmHWM")
        cpu, wakes = s.idle(args.idle)
    finally:
        s.close()
    print("%d pages, %d of each key; ms from the key's bytes to the frame's last byte"
          % (args.pages, n))
    print("| key | median ms | worst ms | frames | goal | ratio | met |")
    print("|---|---:|---:|---:|---|---:|---|")
    for label, times in results.items():
        goal, ratio, ok = verdict(label, times, base)
        print("| %s | %.2f | %.2f | %d | %s | %s | %s |" % (
            label, statistics.median(times), max(times), len(times), goal, ratio,
            "yes" if ok else "NO"))
    print("baselines on the same file (%d samples each, between the keys):"
          % len(base.times["read"]))
    print("| baseline | median ms | worst ms |")
    print("|---|---:|---:|")
    for name, times in base.times.items():
        print("| %s | %.2f | %.2f |" % (name, statistics.median(times), max(times)))
    print("idle %gs in the edit screen: CPU %.0f ms, %d wake-ups; peak RSS %d KiB"
          % (args.idle, cpu, wakes, rss))
    # A key kind that drew no frame did not do what it was sent for.
    missing = [label for label in GOALS if label not in results] if len(parts) == 3 else []
    if missing:
        print("no frame for: " + ", ".join(missing))
        return 1
    return 0


SCREENS = {
    "edit": [],
    "line editor": ["Tab"],
    "search entry": ["F4"],
    "help": ["F1"],
    "settings": ["F5"],
    "output": ["F6"],
    "file": ["F7"],
}


def idle(args):
    print("| screen | key entry | CPU ms in %gs | wake-ups |" % args.idle)
    print("|---|---|---:|---:|")
    for entry in args.modes.split(","):
        for screen, keys in SCREENS.items():
            s = Session(args.bin, args.pages, "-n" + entry, args.quiet_ms)
            try:
                s.keys(*keys)
                cpu, wakes = s.idle(args.idle)
            finally:
                s.close()
            print("| %s | -n%s | %.0f | %d |" % (screen, entry, cpu, wakes), flush=True)


def memory(args):
    print("| document | peak RSS KiB |")
    print("|---|---:|")
    for pages in (0, args.pages):
        s = Session(args.bin, pages, "", args.quiet_ms)
        try:
            s.keys("C-PgDn", "PgUp", "C-PgUp", "Tab", "Ins", "A", "BSpace", "Tab")
            rss = s.status("VmHWM")
        finally:
            s.close()
        print("| %d pages | %d |" % (pages, rss))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("what", nargs="?", default="latency", choices=["latency", "idle", "memory"])
    p.add_argument("--bin", default=DEFAULT_BIN, help="the program directory")
    p.add_argument("--baseline", default=DEFAULT_BASELINE, help="the baseline program")
    p.add_argument("--pages", type=int, default=9999)
    p.add_argument("--parts", default="moves,line,whole",
                   help="latency: the key groups sent (moves, line, whole)")
    p.add_argument("--count", type=int, default=50, help="times each key kind is sent")
    p.add_argument("--quiet-ms", type=float, default=60.0,
                   help="a frame is over when nothing was written for this long")
    p.add_argument("--idle", type=float, default=10.0, help="idle seconds measured")
    p.add_argument("--modes", default="0,1,2", help="key entry modes for idle")
    args = p.parse_args()
    return {"latency": latency, "idle": idle, "memory": memory}[args.what](args)


if __name__ == "__main__":
    sys.exit(main())

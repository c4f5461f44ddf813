#!/usr/bin/env python3
"""Whole keys through a terminal: haptolt on a long document in a pseudo-terminal.

Each key kind is sent a number of times; a key's time runs from its bytes going into the
terminal to the last byte of the frame the editor writes for it (the frame is over once the
editor has written nothing for --quiet-ms). Then the editor's CPU time and wake-ups over idle
seconds, and its peak resident memory. Run by hand; see the README.
"""

import argparse
import os
import pty
import random
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import fcntl
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BIN = os.path.normpath(os.path.join(HERE, "../../build/bin"))
PROGRAM_FILES = {"haptolt", "HAPTO.msg", "HAPTO.gdc"}

KEYS = {
    "Up": b"\x1b[A", "Down": b"\x1b[B", "Right": b"\x1b[C", "Left": b"\x1b[D",
    "PgUp": b"\x1b[5~", "PgDn": b"\x1b[6~",
    "C-PgUp": b"\x1b[5;5~", "C-PgDn": b"\x1b[6;5~",
    "Tab": b"\t", "Ins": b"\x1b[2~", "BSpace": b"\x7f", "F4": b"\x1bOS",
    "C-z": b"\x1a", "C-y": b"\x19",
    "F1": b"\x1bOP", "F5": b"\x1b[15~", "F6": b"\x1b[17~", "F7": b"\x1b[18~", "Esc": b"\x1b",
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


def alternate(s, count, first, second, label_first, label_second, results):
    for _ in range(count):
        for name, label in ((first, label_first), (second, label_second)):
            t = s.timed(name)
            if t is not None:
                results.setdefault(label, []).append(t)


def latency(args):
    s = Session(args.bin, args.pages, "", args.quiet_ms)
    results = {}
    n = args.count
    try:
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
        s.keys("Tab", "Ins")
        alternate(s, n, "A", "BSpace", "typed cell, insert mode, first line",
                  "Backspace, first line", results)
        # One cell written: the stay is a step, whose undo and redo rewrite the whole document.
        s.keys("A", "Tab")
        alternate(s, n, "C-z", "C-y", "Ctrl+Z (a cell at the start)",
                  "Ctrl+Y (a cell at the start)", results)
        for _ in range(n):
            s.keys("C-PgUp", "F4", "[", "[", "[", "[")
            t = s.timed("Down")
            if t is not None:
                results.setdefault("F4 search, nothing found (forward)", []).append(t)
        rss = s.status("VmHWM")
        cpu, wakes = s.idle(args.idle)
    finally:
        s.close()
    print("%d pages, %d of each key; ms from the key's bytes to the frame's last byte"
          % (args.pages, n))
    print("| key | median ms | worst ms | frames |")
    print("|---|---:|---:|---:|")
    for label, times in results.items():
        print("| %s | %.2f | %.2f | %d |" % (label, statistics.median(times), max(times),
                                             len(times)))
    print("idle %gs in the edit screen: CPU %.0f ms, %d wake-ups; peak RSS %d KiB"
          % (args.idle, cpu, wakes, rss))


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
    p.add_argument("--pages", type=int, default=9999)
    p.add_argument("--count", type=int, default=50, help="times each key kind is sent")
    p.add_argument("--quiet-ms", type=float, default=60.0,
                   help="a frame is over when nothing was written for this long")
    p.add_argument("--idle", type=float, default=10.0, help="idle seconds measured")
    p.add_argument("--modes", default="0,1,2", help="key entry modes for idle")
    args = p.parse_args()
    {"latency": latency, "idle": idle, "memory": memory}[args.what](args)


if __name__ == "__main__":
    sys.exit(main())

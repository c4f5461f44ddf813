"""The display emulator on the other end of the editor's serial line, scripted from a test."""

import os
import queue
import re
import subprocess
import threading
import time

from display_history import DisplayHistory
from harness import BIN_DIR, TIMEOUT

# Cell codes of the 64 six-dot patterns, in pattern order (bit 5 dot 1 ... bit 0 dot 6).
NABCC = " ,\";@.^_'-90/+>#1534I[JW2867S!T)A*E:C%D?KUOZMXNYB<H\\F$G]LVR(P&Q="
assert len(NABCC) == 64


def cells(unicode_line):
    """A line of Unicode braille as cell codes; dots 7 and 8 do not show here."""
    out = []
    for ch in unicode_line:
        u = ord(ch) - 0x2800
        v = 0
        for dot in range(6):  # Unicode: dot 1 is bit 0
            if u & (1 << dot):
                v |= 1 << (5 - dot)
        out.append(NABCC[v])
    return "".join(out)


def dots78(unicode_line):
    """Indices of the cells that carry dots 7 and 8."""
    return [i for i, ch in enumerate(unicode_line) if (ord(ch) - 0x2800) & 0xC0 == 0xC0]


class Shown:
    """One state of the display: its header variant, cursor cell (-1 none), end mark, cells."""

    PATTERN = re.compile(r"^display v(\d) cursor=(-?\d+) end=(\d) (.*)$")

    def __init__(self, line):
        m = self.PATTERN.match(line)
        self.variant, self.cursor, self.end = int(m.group(1)), int(m.group(2)), m.group(3) == "1"
        self.unicode = m.group(4)
        self.text = cells(self.unicode)

    def __repr__(self):
        return "Shown(v%d cursor=%d end=%d %r)" % (self.variant, self.cursor, self.end, self.text)


class Devsim(DisplayHistory):
    """devsim in scripted mode: commands in, every display state out."""

    def __init__(self, cells=46):
        self.proc = subprocess.Popen([os.path.join(BIN_DIR, "devsim"), "-z", str(cells)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, encoding="utf-8", bufsize=1)
        self.lines = queue.Queue()
        self.shown = []  # every display state so far
        first = self.proc.stdout.readline()
        assert first.startswith("pty "), first
        self.pty = first.split()[1]
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))

    def _collect(self, wait=0.0):
        deadline = time.time() + wait
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.time()))
            except queue.Empty:
                return
            if line.startswith("display "):
                self.shown.append(Shown(line))
            elif line.startswith("error "):
                raise AssertionError("devsim: " + line)

    def send(self, *commands):
        for c in commands:
            self.proc.stdin.write(c + "\n")
            self.proc.stdin.flush()

    def last(self):
        self._collect()
        return self.shown[-1] if self.shown else None

    def settle(self, quiet=0.3, timeout=TIMEOUT):
        """Waits until the editor has sent nothing for `quiet` seconds; the last state."""
        deadline = time.time() + timeout
        count = -1
        while time.time() < deadline:
            self._collect(quiet)
            if len(self.shown) == count:
                return self.last()
            count = len(self.shown)
        return self.last()

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

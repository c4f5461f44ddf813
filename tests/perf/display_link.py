#!/usr/bin/env python3
"""hapto with a braille display on a long document in a pseudo-terminal: its CPU time and
wake-ups while idle with the display connected (devsim and brltty's virtual display, on every
screen), after the serial display went away and while a braille server
that ended is sought again; then the time from a display key to the display line it brings,
through devsim. Run by hand; see the README.
"""

import argparse
import os
import pty
import shutil
import statistics
import struct
import sys
import tempfile
import termios
import fcntl
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "../e2e"))

import key_latency  # noqa: E402

DEFAULT_BIN = os.path.normpath(os.path.join(HERE, "../../build/bin"))
os.environ.setdefault("HAPTO_BIN_DIR", DEFAULT_BIN)

from device import Devsim  # noqa: E402

SCREENS = key_latency.SCREENS


class DeviceSession(key_latency.Session):
    """One hapto in a pseudo-terminal of 80 x 25 with its display on `device`."""

    def __init__(self, bin_dir, pages, device, quiet_ms):
        self.tmp = tempfile.mkdtemp(prefix="hapto-perf-")
        prog = os.path.join(self.tmp, "bin")
        os.makedirs(prog)
        for name in os.listdir(bin_dir):
            if name in ("hapto", "HAPTO.msg", "HAPTO.gdc") or name.endswith(".dic"):
                shutil.copy2(os.path.join(bin_dir, name), prog)
        with open(os.path.join(prog, "HAPTO.cfg"), "wb") as f:
            f.write(b"-x\n-c " + device.encode() + b"\n")
        with open(os.path.join(self.tmp, "doc.bse"), "wb") as f:
            f.write(key_latency.document(pages))
        self.quiet = quiet_ms / 1000.0
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(self.tmp)
            env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                       HOME=self.tmp, XDG_STATE_HOME=os.path.join(self.tmp, "state"))
            os.execve(os.path.join(prog, "hapto"), ["hapto", "doc.bse"], env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.settle(3.0)


def row(table, label, cpu, wakes):
    table.append("| %s | %.0f | %d |" % (label, cpu, wakes))


def serial_idle(args, table):
    for screen, keys in SCREENS.items():
        sim = Devsim(46)
        s = DeviceSession(args.bin, args.pages, sim.pty, args.quiet_ms)
        try:
            s.keys(*keys)
            sim.settle()
            cpu, wakes = s.idle(args.idle)
            row(table, "devsim connected, %s" % screen, cpu, wakes)
            if screen == "edit":
                sim.close()  # the display goes away
                s.settle(1.0)
                cpu, wakes = s.idle(args.idle)
                row(table, "devsim gone, edit", cpu, wakes)
        finally:
            s.close()
            sim.close()


def server_idle(args, table):
    from brltty_display import BrlttyDisplay
    for screen, keys in list(SCREENS.items())[1:]:
        display = BrlttyDisplay(40)
        s = DeviceSession(args.bin, args.pages, "brlapi:" + display.host, args.quiet_ms)
        try:
            s.keys(*keys)
            time.sleep(1.0)
            cpu, wakes = s.idle(args.idle)
            row(table, "brltty connected, %s" % screen, cpu, wakes)
        finally:
            s.close()
            display.close()
    display = BrlttyDisplay(40)
    s = DeviceSession(args.bin, args.pages, "brlapi:" + display.host, args.quiet_ms)
    try:
        time.sleep(1.0)
        cpu, wakes = s.idle(args.idle)
        row(table, "brltty connected, edit", cpu, wakes)
        number = display.number
        display.kill()
        s.settle(1.0)
        cpu, wakes = s.idle(args.idle)
        row(table, "brltty gone, reconnecting every 2 s, edit", cpu, wakes)
        display.close()
        display = BrlttyDisplay(40, number)
        time.sleep(3.0)  # the next try finds it
        s.settle(1.0)
        cpu, wakes = s.idle(args.idle)
        row(table, "brltty restarted and found again, edit", cpu, wakes)
    finally:
        s.close()
        display.close()


def latency(args):
    """Display Down keys through devsim: ms from the key's packet to the next display line."""
    sim = Devsim(46)
    s = DeviceSession(args.bin, args.pages, sim.pty, args.quiet_ms)
    times = []
    try:
        sim.settle()
        s.keys("C-PgDn", "C-PgUp")  # the whole document walked once
        sim.settle()
        for i in range(args.count):
            command = "cursor down" if i % 2 == 0 else "cursor up"
            sim._collect()  # nothing stale
            t0 = time.perf_counter()
            sim.send(command)
            while not sim.lines.get(timeout=5.0).startswith("display "):
                pass
            times.append((time.perf_counter() - t0) * 1000.0)
            sim.settle(0.05)
            s.settle(0.02)
    finally:
        s.close()
        sim.close()
    return times


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--bin", default=DEFAULT_BIN)
    p.add_argument("--pages", type=int, default=9999)
    p.add_argument("--count", type=int, default=50, help="display keys timed")
    p.add_argument("--idle", type=float, default=10.0, help="idle seconds measured")
    p.add_argument("--quiet-ms", type=float, default=150.0)
    p.add_argument("--no-brltty", action="store_true", help="leave out the braille server")
    args = p.parse_args()
    table = ["| display, screen | CPU ms in %gs | wake-ups |" % args.idle, "|---|---:|---:|"]
    serial_idle(args, table)
    if not args.no_brltty and shutil.which("brltty"):
        server_idle(args, table)
    print("\n".join(table))
    times = latency(args)
    print("%d pages, %d display keys (cursor down/up) through devsim: median %.2f ms, worst "
          "%.2f ms from the key's packet to the display line" %
          (args.pages, len(times), statistics.median(times), max(times)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

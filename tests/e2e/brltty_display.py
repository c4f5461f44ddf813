"""A real braille server (brltty) whose display is the test: its virtual driver connects to a
socket we listen on, sends us every braille line and takes our key commands."""

import os
import queue
import shutil
import socket
import subprocess
import tempfile
import threading
import time

from display_history import DisplayHistory
from harness import TIMEOUT

# The server's own port for BrlAPI host ":N" is 4101 + N.
BRLAPI_BASE_PORT = 4101


def free_brlapi_number():
    """A BrlAPI host number on the loopback address whose port is free now."""
    for _ in range(50):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
        if port > BRLAPI_BASE_PORT + 1 and port - BRLAPI_BASE_PORT < 60000:
            probe = socket.socket()
            try:
                probe.bind(("127.0.0.1", port))
                return port - BRLAPI_BASE_PORT
            except OSError:
                pass
            finally:
                probe.close()
    raise RuntimeError("no free port for the braille server")


def parse_dots(text):
    """The vr driver's "1|12|78| " as a list of sets of dot numbers."""
    return [set(int(c) for c in cell if c.isdigit()) for cell in text.split("|")]


class BrlttyDisplay(DisplayHistory):
    """brltty in the foreground with the virtual driver; we are its display of `cells` cells."""

    LAST_LABEL = "last lines"
    LAST_COUNT = 3

    def __init__(self, cells=40, number=None):
        """A server on BrlAPI host number `number` (a restart of one that ended), else a free one."""
        self.cells = cells
        self.dir = tempfile.mkdtemp(prefix="hapto-brltty-")
        self.number = free_brlapi_number() if number is None else number
        self.host = "127.0.0.1:%d" % self.number
        path = os.path.join(self.dir, "vr.sock")
        self.listener = socket.socket(socket.AF_UNIX)
        self.listener.bind(path)
        self.listener.listen(1)
        self.listener.settimeout(TIMEOUT)
        self.log = open(os.path.join(self.dir, "brltty.log"), "w")
        # No screen, no speech, no settings files of the machine; BrlAPI on a port of ours.
        self.proc = subprocess.Popen(
            ["brltty", "-n", "-e", "-l", "info", "-f", "/dev/null", "-F", "/dev/null",
             "-P", os.path.join(self.dir, "pid"), "-W", self.dir, "-U", self.dir,
             "-b", "vr", "-d", "client:" + path, "-x", "no", "-s", "no", "-Z",
             "-A", "auth=none,host=" + self.host],
            stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.conn = None
        self.lines = queue.Queue()
        self.shown = []  # every braille line so far, as lists of dot sets
        try:
            self.conn, _ = self.listener.accept()
        except OSError as e:
            self.close()
            raise RuntimeError("brltty's virtual driver did not connect: %s; log:\n%s"
                               % (e, self.log_text()))
        self.conn.sendall(b"cells %d\n" % cells)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        # The server takes clients before its display is ready and gives them no cells then:
        # the driver's first line (the start message) says that it is ready.
        try:
            self.wait_for(lambda s: True)
        except AssertionError:
            self.close()
            raise RuntimeError("brltty showed nothing on its display; log:\n" + self.log_text())
        self.wait_for_server()

    def log_text(self):
        try:
            with open(os.path.join(self.dir, "brltty.log")) as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def wait_for_server(self):
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", BRLAPI_BASE_PORT + self.number), 1).close()
                return
            except OSError:
                if self.proc.poll() is not None:
                    break
                time.sleep(0.1)
        raise RuntimeError("brltty's BrlAPI server did not start; log:\n" + self.log_text())

    def _read(self):
        buf = b""
        while True:
            try:
                data = self.conn.recv(4096)
            except OSError:
                return
            if not data:
                return
            buf += data
            while b"\n" in buf:
                line, buf = buf.split(b"\n", 1)
                self.lines.put(line.decode("utf-8", "replace").rstrip("\r"))

    def _collect(self, wait=0.0):
        deadline = time.time() + wait
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.time()))
            except queue.Empty:
                return
            if line.startswith("Braille "):
                self.shown.append(parse_dots(line[len("Braille "):].strip().strip('"')))

    def send(self, command):
        """A key command of the virtual driver: "Route 3", "PassDots 9", "LnDn", "FWinRt". It
        takes one command from what it reads at once: send the next after this one acted."""
        self.conn.sendall(command.encode() + b"\n")

    def kill(self):
        """Ends the server at once, as a crash would."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        for s in (self.conn, self.listener):
            if s is not None:
                s.close()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

"""The editor on a pseudo-terminal of the test's own, whose master end the test holds: it keeps
every byte the editor wrote, can answer what the editor asks of its terminal, read the
terminal's modes after the editor ended, and close the terminal under it."""
import os
import pty
import select
import signal
import time

from harness import TIMEOUT


class PtyEditor:
    def __init__(self, ed, args, env, ignore_hangup=False):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            if ignore_hangup:
                signal.signal(signal.SIGHUP, signal.SIG_IGN)
            os.chdir(ed.tmp)
            os.execve(os.path.join(ed.bin, "haptolt"), ["haptolt"] + args, env)
        self.seen = b""
        # A slow start (the sanitizer build on a busy machine) may draw nothing for a while:
        # the quiet spell counts from the first frame.
        self.settle(first=True)

    def answer(self):
        """Called after each read: a terminal that answers queries writes its answers here."""

    def settle(self, quiet=0.5, first=False):
        """Reads what the editor writes until it has been quiet for a while; with first, waits
        for its first bytes before that."""
        deadline = time.time() + TIMEOUT
        last = time.time()
        while time.time() < deadline and (time.time() - last < quiet or first and not self.seen):
            if select.select([self.master], [], [], 0.05)[0]:
                try:
                    data = os.read(self.master, 4096)
                except OSError:
                    return
                self.seen += data
                last = time.time()
                self.answer()

    def send(self, *chunks, quiet=0.3):
        for chunk in chunks:
            os.write(self.master, chunk)
            self.settle(quiet)

    def wait(self, timeout=10):
        """The wait status, or None when the editor did not end in time (it is then killed)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                if self.master >= 0:
                    self.settle(0.05)
                return status
            if self.master >= 0:
                self.settle(0.05)
            else:
                time.sleep(0.05)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        return None

    def close(self):
        if self.master >= 0:
            os.close(self.master)
            self.master = -1

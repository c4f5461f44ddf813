"""A small harness that runs the real editors in tmux (80x25, UTF-8) and reads their screen."""

import fcntl
import os
import re
import struct
import termios
import shutil
import subprocess
import tempfile
import time
import unittest

BIN_DIR = os.environ.get("HAPTO_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))

PROGRAM_FILES = {"hapto", "haptolt", "lexmake", "haptochk", "HAPTO.msg", "HAPTO.gdc", "sample.bse"}

HEADER_NEW = b" " * 504 + b"00013218\r\n"

# Generous: a loaded machine or a sanitizer build is slow, and every wait ends as soon as the
# screen is right.
TIMEOUT = float(os.environ.get("HAPTO_E2E_TIMEOUT", "30"))


def header(pages=1, width=32, lines=18):
    return b" " * 504 + b"%04d%02d%02d\r\n" % (pages, width, lines)


def catalogue_message(n, bin_dir=BIN_DIR):
    """Text of message n of the shipped catalogue, escapes removed, as the screen shows it."""
    with open(os.path.join(bin_dir, "HAPTO.msg"), "rb") as f:
        raw = f.read()
    lines = raw.split(b"\n")
    count = 0
    in_section = False
    for line in lines:
        line = line.rstrip(b"\r")
        if not in_section:
            if line.startswith(b"#99"):
                in_section = True
            continue
        if line.startswith(b";"):
            continue
        m = re.match(rb"^\$\$[ \t]*(-?\d+)", line)
        if m:
            v = int(m.group(1))
            if count < v:
                count = v - 1
            continue
        count += 1
        if count == n:
            text = line.split(b"\r")[0]
            i = text.find(b".CR")
            if i >= 0:
                text = text[:i] + b"."
            text = text.decode("cp932")
            # Cursor movement and erasing do not show on screen.
            text = re.sub(r"\$_[0-9;]*[A-Za-z]", "", text)
            return text
    return None


def visible_parts(text):
    """The pieces of a format that show literally (split at printf directives)."""
    return [p for p in re.split(r"%-?\d*l?[dsxc]", text) if p.strip()]


def lay_out_run(folder, bin_dir, files=None, settings=None):
    """A run's folder: the ready program directory copied into bin_dir (the programs and their
    data, nothing left by a run; kept where it is there already), the case's files in folder
    and its settings file in the program directory."""
    if not os.path.isdir(bin_dir):
        os.makedirs(bin_dir)
        for name in os.listdir(BIN_DIR):
            if name in PROGRAM_FILES or name.endswith(".dic"):
                shutil.copy2(os.path.join(BIN_DIR, name), bin_dir)
    for name, data in (files or {}).items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    if settings is not None:
        with open(os.path.join(bin_dir, "HAPTO.cfg"), "wb") as f:
            f.write(settings)


class Editor:
    """One editor process in its own tmux server and its own copy of the program directory."""

    def __init__(self, program="haptolt", args=(), cwd=None, files=None, settings=None,
                 keep_dir=None, bin_dir=None, env=None, wrapper=(), user=None):
        """bin_dir runs the programs of an existing program directory instead of a copy; env
        adds to the program's environment (None unsets a name); wrapper goes before the
        program on its command line (to run it as another user, say). user: (uid, gid,
        supplementary gids) to run the editor as (needs root); the program directory and a
        home directory then belong to that user."""
        self.tmp = keep_dir or tempfile.mkdtemp(prefix="hapto-e2e-")
        self.user = user
        self.bin = bin_dir or os.path.join(self.tmp, "bin")
        lay_out_run(self.tmp, self.bin, files, settings)
        self.socket = "hapto-%d-%d" % (os.getpid(), id(self))
        self.program = program
        self.args = list(args)
        self.env = dict(env or {})
        self.wrapper = list(wrapper)
        self.cwd = cwd or self.tmp
        self.conf = os.path.join(self.tmp, "tmux.conf")
        with open(self.conf, "w") as f:
            f.write("set -g status off\nset -g remain-on-exit on\nset -g escape-time 0\n"
                    "set -g default-terminal screen\n")

    def path(self, name):
        return os.path.join(self.tmp, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", self.conf] + list(args),
                              check=check, capture_output=True, text=True)

    def start(self):
        argv = list(self.wrapper) + [os.path.join(self.bin, self.program)] + self.args
        env = ["-u " + _quote(k) for k, v in self.env.items() if v is None]
        env += ["LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=screen"]
        env += [_quote("%s=%s" % (k, v)) for k, v in self.env.items() if v is not None]
        if self.user is not None:
            uid, gid, groups = self.user
            home = os.path.join(self.tmp, "home")
            os.makedirs(home, exist_ok=True)
            os.chmod(self.tmp, 0o755)
            for d in (home, self.bin):
                os.chown(d, uid, gid)
                for name in os.listdir(d):
                    os.chown(os.path.join(d, name), uid, gid)
            group_opt = ("--groups=" + ",".join(str(g) for g in groups)) if groups else "--clear-groups"
            argv = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, group_opt, "--"] + argv
            env.append("HOME=%s" % _quote(home))
        cmd = " ".join(_quote(a) for a in argv)
        env_cmd = "cd %s && env %s %s" % (_quote(self.cwd), " ".join(env), cmd)
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "e2e", env_cmd)
        # A key that arrives before the editor has looked for typed-ahead keys ends it at once
        # (that is its rule), so nothing is sent until it has drawn something.
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            if self.screen().strip() or self.dead():
                break
            time.sleep(0.02)
        self.wait_idle()
        return self

    def keys(self, *keys):
        """tmux key names (Up, C-Up, F8, Enter, Escape ...), one at a time."""
        for k in keys:
            self.tmux("send-keys", "-t", "e2e", k)
            self.wait_idle()

    def type(self, text):
        for ch in text:
            self.tmux("send-keys", "-t", "e2e", "-l", ch)
            self.wait_idle()

    def _pids(self):
        return pids_of(os.path.join(self.bin, self.program))

    def _pending_input(self):
        tty = self.tmux("display-message", "-p", "-t", "e2e", "#{pane_tty}", check=False).stdout.strip()
        try:
            fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        except OSError:
            return 0
        try:
            return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
        finally:
            os.close(fd)

    def _sleeping(self):
        for pid in self._pids():
            try:
                with open("/proc/%s/stat" % pid) as f:
                    if f.read().rsplit(")", 1)[1].split()[0] != "S":
                        return False
            except OSError:
                pass
        return True

    def wakeups(self, seconds):
        """How often the editor woke up (voluntary context switches) in `seconds` untouched."""
        def switches():
            total = 0
            for pid in self._pids():
                try:
                    with open("/proc/%s/status" % pid) as f:
                        for line in f:
                            if line.startswith("voluntary_ctxt_switches:"):
                                total += int(line.split()[1])
                except OSError:
                    pass
            return total
        before = switches()
        time.sleep(seconds)
        return switches() - before

    def wait_idle(self, timeout=TIMEOUT):
        """Waits until the editor has read every key sent, is waiting again and the screen
        has settled: what is on the screen then belongs to the last key."""
        deadline = time.time() + timeout
        last, stable = None, 0
        while time.time() < deadline:
            if self.dead():
                return
            scr = self.screen()
            if self._pending_input() == 0 and self._sleeping() and scr == last:
                stable += 1
                if stable >= 2:
                    return
            else:
                stable = 0
            last = scr
            time.sleep(0.02)
        raise AssertionError("editor never became idle; screen was:\n" + (last or ""))

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "e2e").stdout

    def row(self, n):
        rows = self.screen().split("\n")
        return rows[n - 1] if n - 1 < len(rows) else ""

    def wait_for(self, what, timeout=TIMEOUT):
        deadline = time.time() + timeout
        last = ""
        while time.time() < deadline:
            last = self.screen()
            if (what(last) if callable(what) else what in last):
                return last
            time.sleep(0.03)
        raise AssertionError("timed out waiting for %r; screen was:\n%s" % (what, last))

    def dead(self):
        out = self.tmux("display-message", "-p", "-t", "e2e", "#{pane_dead} #{pane_dead_status}",
                        check=False).stdout.split()
        return out and out[0] == "1"

    def wait_exit(self, timeout=TIMEOUT):
        deadline = time.time() + timeout
        dead_since = None
        while time.time() < deadline:
            out = self.tmux("display-message", "-p", "-t", "e2e",
                            "#{pane_dead} #{pane_dead_status}", check=False).stdout.split()
            if out and out[0] == "1":
                if len(out) > 1:
                    return int(out[1])
                # The pane is dead but tmux has no status: a program that ends at once can end
                # before the new server listens for its children, and then stays a zombie that
                # tmux never reaps. The kernel still holds its status.
                status = self._zombie_status()
                if status is not None:
                    return status
                dead_since = dead_since or time.time()
                if time.time() - dead_since > 1.0:
                    return 0  # ended by a signal, as tmux shows it
            time.sleep(0.03)
        raise AssertionError("editor did not end; screen was:\n" + self.screen())

    def _zombie_status(self):
        """The exit status of the pane's process if it is a zombie that ended by exit()."""
        pid = self.tmux("display-message", "-p", "-t", "e2e", "#{pane_pid}",
                        check=False).stdout.strip()
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            return None
        # After the name: the state is field 3, the exit code (as waitpid gives it) field 52.
        if len(fields) < 50 or fields[0] != "Z":
            return None
        code = int(fields[49])
        return (code >> 8) & 0xFF if code & 0x7F == 0 else None

    def report(self):
        """The position report on row 22, as (page, line, column)."""
        m = re.search(r"P(\d+)-L(\d+)-C(\d+)", self.row(22))
        return tuple(int(x) for x in m.groups()) if m else None

    def ask_report(self):
        self.type("/")
        rep = self.report()
        if rep is None:
            raise AssertionError("no position report; row 22 was %r" % self.row(22))
        return rep

    def close(self):
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.tmp, ignore_errors=True)


def pids_of(program):
    """The process ids (as text) of every process running the program file `program`."""
    exe = os.path.realpath(program)
    pids = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if os.readlink("/proc/%s/exe" % name) == exe:
                    pids.append(name)
            except OSError:
                pass
    return pids


def is_root():
    return os.geteuid() == 0


def _quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


class EditorTest(unittest.TestCase):
    """Base class: self.editor(...) starts an editor that is cleaned up after the test."""

    def editor(self, *a, **kw):
        ed = Editor(*a, **kw)
        self.addCleanup(ed.close)
        return ed.start()

    def device_editor(self, device, body, settings=b"", args=("doc.bse",)):
        """hapto with its display on `device` (a serial line, or "brlapi:" and the server's
        host) and doc.bse holding `body`; more settings lines after those two."""
        cfg = b"-x\n-c " + device.encode() + b"\n" + settings
        return self.editor("hapto", list(args), files={"doc.bse": body}, settings=cfg)

    def mount_small_disk(self, ed, size):
        """A tmpfs of `size` (for example "12k") at ed's folder disk/, gone after the test; the
        test is skipped where mounting is not allowed (an ordinary user, a container)."""
        if not is_root():
            self.skipTest("needs root to mount a small file system")
        disk = ed.path("disk")
        os.makedirs(disk)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", disk],
                           capture_output=True, text=True)
        if r.returncode != 0:
            self.skipTest("cannot mount a small file system here: " + r.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", "-l", disk], capture_output=True)
        return disk

    def assertMessageShown(self, screen, n):
        text = catalogue_message(n)
        self.assertIsNotNone(text, "message %d missing from the catalogue" % n)
        for part in visible_parts(text):
            self.assertIn(part.strip(), screen, "message %d not on screen" % n)

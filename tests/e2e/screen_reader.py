"""A real screen reader listening to the editor: Orca reads a VTE terminal (xfce4-terminal) under
Xvfb, over its own D-Bus session and accessibility bus, and speaks through speech-dispatcher
(espeak-ng, Japanese voice) into an ALSA null sink. What the voice was given is read back from
speech-dispatcher's log, so a test hears exactly what a listener would.

Everything runs with a temporary HOME and runtime directory; every process started carries a
mark in its environment, and close() ends exactly those."""

import fcntl
import os
import re
import secrets
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import TIMEOUT, lay_out_run, pids_of

ATSPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
ESPEAK_MODULE = "/usr/lib/speech-dispatcher-modules/sd_espeak-ng"
LOCALE = "ja_JP.UTF-8"
MARK = "HAPTO_SCREEN_READER_RUN"

# Speech ends this long after the last text went to the voice, or nothing more comes.
QUIET = float(os.environ.get("HAPTO_SR_QUIET", "0.6"))


def missing_parts():
    """What the stack lacks on this machine, as words for a skip reason."""
    missing = [p for p in ("Xvfb", "dbus-launch", "orca", "xfce4-terminal", "speech-dispatcher",
                           "xdotool") if shutil.which(p) is None]
    if not os.access(ATSPI_LAUNCHER, os.X_OK):
        missing.append("at-spi2-core")
    if not os.access(ESPEAK_MODULE, os.X_OK):
        missing.append("speech-dispatcher-espeak-ng")
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    if "ja_JP.utf8" not in locales:
        missing.append("the %s locale" % LOCALE)
    return missing


# Each text goes to the voice as a command (SPEAK for a text, CHAR for one character, KEY for a
# key name) followed by the text itself, both logged at level 5.
_SPOKEN = re.compile(r"Command sent to output module: \|(SPEAK|CHAR|KEY)\n\| \(1\)\n"
                     r".*?Command sent to output module: \|(.*?)\| \(0\)\n", re.S)


def spoken_texts(log_text):
    """The texts given to the voice, in order, markup removed."""
    out = []
    for m in _SPOKEN.finditer(log_text):
        text = re.sub(r"<[^>]*>", "", m.group(2))
        text = text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')
        text = text.replace("&apos;", "'").replace("&amp;", "&").strip()
        if text:
            out.append(text)
    return out


def _interpreter(script):
    """The interpreter named on a script's first line."""
    with open(script, "rb") as f:
        first = f.readline().decode(errors="replace")
    return first[2:].split()[0] if first.startswith("#!") else "/usr/bin/python3"


_LIVE = set()  # the runs not closed yet


def _exit_on_term(signum, frame):
    for run in list(_LIVE):
        run.close()
    os._exit(128 + signum)


class ScreenReader:
    """One run of the stack around one run of the editor."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="hapto-sr-")
        self.token = secrets.token_hex(8)
        self.home = os.path.join(self.tmp, "home")
        self.run_dir = os.path.join(self.tmp, "run")
        self.logs = os.path.join(self.tmp, "logs")
        for d in (self.home, self.run_dir, self.logs):
            os.makedirs(d)
        os.chmod(self.run_dir, 0o700)
        self.procs = []
        self.terminal = None
        self.runs = 0
        self.log_pos = 0
        self.env = None
        self.window = None
        self.command = None
        self.work = self.tmp
        self.bin = None
        self.lock_fd = None

    # --- start -------------------------------------------------------------------------------

    def _lock(self):
        """One run at a time on the machine: Orca will not start beside another Orca of the same
        user, and its way round that kills the other."""
        path = os.path.join(tempfile.gettempdir(), "hapto-screen-reader.lock")
        try:
            self.lock_fd = os.open(path, os.O_RDONLY)
        except FileNotFoundError:
            self.lock_fd = os.open(path, os.O_RDONLY | os.O_CREAT, 0o644)
        deadline = time.time() + 10 * TIMEOUT
        while True:
            try:
                fcntl.flock(self.lock_fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return
            except BlockingIOError:
                if time.time() > deadline:
                    raise RuntimeError("another screen reader run holds %s" % path)
                time.sleep(0.2)

    def _home_files(self):
        # Without a sink that takes the sound at once speech-dispatcher hangs, and Orca with it.
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        conf = os.path.join(self.home, ".config", "speech-dispatcher")
        shutil.copytree("/etc/speech-dispatcher", conf, symlinks=True)
        path = os.path.join(conf, "speechd.conf")
        with open(path) as f:
            text = f.read()
        text = re.sub(r"(?m)^\s*#?\s*LogLevel\b.*$", "LogLevel 5", text, count=1)
        text = re.sub(r"(?m)^\s*#?\s*LogDir\b.*$", 'LogDir "%s"' % self.logs, text, count=1)
        text = re.sub(r"(?m)^\s*#?\s*AudioOutputMethod\b.*$", 'AudioOutputMethod "alsa"', text,
                      count=1)
        text += '\nDefaultModule espeak-ng\nDefaultLanguage "ja"\n'
        with open(path, "w") as f:
            f.write(text)
        # Orca's own echo of the keys pressed is left out: what is heard comes from the editor,
        # and what typing puts on the screen is spoken, character by character. No braille: a
        # braille server another test runs would take Orca's output (and can stall it).
        orca = os.path.join(self.home, ".local", "share", "orca")
        os.makedirs(orca)
        with open(os.path.join(orca, "orca-customizations.py"), "w") as f:
            f.write("import orca.settings\norca.settings.enableKeyEcho = False\n"
                    "orca.settings.enableEchoByCharacter = True\n"
                    "orca.settings.enableBraille = False\n")
        # The terminal: 80x25, no menu bar or scroll bar, nothing asked when it closes, and F1,
        # F10 and Alt keys for the editor, not for the terminal's own help and menus.
        term = os.path.join(self.home, ".config", "xfce4", "terminal")
        os.makedirs(term)
        with open(os.path.join(term, "terminalrc"), "w") as f:
            f.write("[Configuration]\nMiscMenubarDefault=FALSE\nMiscToolbarDefault=FALSE\n"
                    "ScrollingBar=TERMINAL_SCROLLBAR_NONE\nMiscConfirmClose=FALSE\n"
                    "MiscDefaultGeometry=80x25\nMiscCursorBlinks=FALSE\nShortcutsNoHelpkey=TRUE\n"
                    "ShortcutsNoMenukey=TRUE\nShortcutsNoMnemonics=TRUE\n")

    def _base_env(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("DBUS_", "XDG_", "LC_", "GTK_", "AT_SPI", "DISPLAY"))}
        env.pop("NO_AT_BRIDGE", None)  # the terminal must talk to the accessibility bus
        env.update({
            MARK: self.token, "HOME": self.home, "XDG_RUNTIME_DIR": self.run_dir,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "LANG": LOCALE, "LC_ALL": LOCALE, "LANGUAGE": "ja",
        })
        return env

    def _spawn(self, argv, name):
        out = open(os.path.join(self.logs, name + ".out"), "ab")
        p = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=subprocess.STDOUT, cwd=self.work, start_new_session=True)
        out.close()
        self.procs.append(p)
        return p

    def _start_x(self):
        r, w = os.pipe()
        with open(os.path.join(self.logs, "xvfb.out"), "wb") as err:
            p = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                                  "-nolisten", "tcp", "-noreset"], env=self.env, pass_fds=(w,),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                 start_new_session=True)
        self.procs.append(p)
        os.close(w)
        number = b""
        deadline = time.time() + TIMEOUT
        while time.time() < deadline and not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip().isdigit():
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.strip().decode()

    def _start_buses(self):
        out = subprocess.run(["dbus-launch", "--sh-syntax"], env=self.env, capture_output=True,
                             text=True, timeout=TIMEOUT, check=True).stdout
        m = re.search(r"DBUS_SESSION_BUS_ADDRESS='([^']*)'", out)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = m.group(1)
        self._spawn([ATSPI_LAUNCHER, "--launch-immediately"], "at-spi-bus-launcher")
        self._wait(lambda: os.path.isdir(os.path.join(self.run_dir, "at-spi")), "the AT-SPI bus")

    def _wait(self, ready, what, timeout=TIMEOUT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if ready():
                return
            time.sleep(0.1)
        raise RuntimeError("%s did not come up; logs in %s" % (what, self.logs))

    def _log(self):
        try:
            with open(os.path.join(self.logs, "speech-dispatcher.log"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def start(self):
        reasons = missing_parts()
        if reasons:
            raise unittest.SkipTest("screen reader stack incomplete: %s missing"
                                    % ", ".join(reasons))
        # A run ended from outside (a test runner's time limit) still cleans up.
        if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
            signal.signal(signal.SIGTERM, _exit_on_term)
        _LIVE.add(self)
        self._lock()
        self.env = self._base_env()
        # Orca would give its output to a braille server that another test runs (and wait on
        # it): it finds none.
        self.env["BRLAPI_HOST"] = ":%d" % (4000 + os.getpid() % 1000)
        self._home_files()
        try:
            self._start_x()
            self._start_buses()
            # Orca refuses to start beside another Orca of the same user, and its --replace
            # would kill that one (perhaps the screen reader of the person running the tests).
            # Run by its interpreter it is not counted as an Orca by the next one, so runs can
            # go side by side; beside a user's own Orca it still declines, and the tests skip.
            orca = self._spawn([_interpreter(shutil.which("orca")), shutil.which("orca"),
                                "--debug-file=%s" % os.path.join(self.logs, "orca.debug")],
                               "orca")

            def greeted():
                if orca.poll() is not None:
                    with open(os.path.join(self.logs, "orca.out"), errors="replace") as f:
                        out = f.read().strip()
                    raise unittest.SkipTest("Orca did not start (another Orca running?): %s"
                                            % out[-200:])
                return spoken_texts(self._log())

            # Orca greets once it is listening; from then on every event reaches it.
            self._wait(greeted, "Orca's speech", timeout=3 * TIMEOUT)
            self.settle()
            self.log_pos = len(self._log())
        except BaseException:
            self.close()
            raise
        return self

    def open(self, program="haptolt", args=(), files=None, settings=None, command=None):
        """Runs the editor (or command, a whole command line) in a new terminal window, in a
        folder of its own with a copy of the program directory, and returns what was said
        when it came up."""
        self.close_editor()
        self.runs += 1
        self.work = os.path.join(self.tmp, "work%d" % self.runs)
        self.bin = os.path.join(self.work, "bin")
        os.makedirs(self.work)
        lay_out_run(self.work, self.bin, files, settings)
        self.program, self.command = program, command
        argv = command or [os.path.join(self.bin, program)] + list(args)
        self.terminal = self._spawn(
            ["xfce4-terminal", "--disable-server", "--hide-menubar", "--hide-scrollbar",
             "--geometry=80x25", "--working-directory=" + self.work, "-x", "env",
             "TERM=xterm-256color"] + argv, "terminal")

        def window():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                str(self.terminal.pid)], env=self.env, capture_output=True,
                               text=True)
            ids = r.stdout.split()
            self.window = ids[-1] if ids else None
            return self.window is not None and (self.command or self.editor_pids())

        self._wait(window, "the terminal with the editor")
        # The screen reader reads the line with the caret when the window gets the focus: let
        # the editor draw its first frame before that, however slow its start.
        self.wait_editor()
        # No window manager: the window gets the keyboard focus from us, and with it the
        # screen reader's attention.
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], env=self.env,
                       capture_output=True, timeout=TIMEOUT)
        return self.heard(expect=True)

    def close_editor(self):
        """Closes the terminal window and ends the editor in it."""
        if self.terminal is None:
            return
        for pid in self.editor_pids():
            try:
                os.kill(int(pid), signal.SIGKILL)
            except OSError:
                pass
        self.terminal.terminate()
        try:
            self.terminal.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.terminal.kill()
            self.terminal.wait()
        self.terminal = None
        self.settle()
        self.log_pos = len(self._log())

    def path(self, name):
        return os.path.join(self.work, name)

    # --- reading what was said ----------------------------------------------------------------

    def editor_pids(self):
        if self.command or self.bin is None:
            return []
        return pids_of(os.path.join(self.bin, self.program))

    def wait_editor(self, timeout=TIMEOUT):
        """Until the editor waits for a key again (or has ended)."""
        deadline = time.time() + timeout
        stable = 0
        while time.time() < deadline and stable < 3:
            pids = self.editor_pids()
            sleeping = True
            for pid in pids:
                try:
                    with open("/proc/%s/stat" % pid) as f:
                        sleeping &= f.read().rsplit(")", 1)[1].split()[0] == "S"
                    # Asleep in poll (7) or ppoll (271): waiting for a key, not for a file.
                    with open("/proc/%s/syscall" % pid) as f:
                        sleeping &= f.read().split()[0] in ("7", "271")
                except (OSError, IndexError):
                    pass
            stable = stable + 1 if sleeping else 0
            time.sleep(0.03)

    def settle(self, quiet=QUIET, timeout=TIMEOUT):
        """Until nothing new has gone to the voice for `quiet` seconds."""
        deadline = time.time() + timeout
        last, since = None, time.time()
        while time.time() < deadline:
            size = len(self._log())
            if size != last:
                last, since = size, time.time()
            elif time.time() - since >= quiet:
                return
            time.sleep(0.05)

    def heard(self, quiet=QUIET, expect=False, timeout=TIMEOUT):
        """What was said since the last call, once the editor and the speech are quiet; with
        expect, first waits for something to be said."""
        self.wait_editor()
        if expect:
            deadline = time.time() + timeout
            while time.time() < deadline and not spoken_texts(self._log()[self.log_pos:]):
                time.sleep(0.05)
        self.settle(quiet)
        log = self._log()
        texts = spoken_texts(log[self.log_pos:])
        self.log_pos = len(log)
        return texts

    def key(self, name, quiet=QUIET, expect=True):
        """Presses one key (xdotool's names: Right, Down, Tab, F1, a, ...) and returns the texts
        spoken after it; expect: something will be said, so wait for it."""
        self.heard(quiet=0.3)
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=self.env,
                       capture_output=True, timeout=TIMEOUT, check=True)
        return self.heard(quiet, expect=expect)

    def keys(self, *names):
        """Several keys, each waited for; what is said for each."""
        return [self.key(n) for n in names]

    def type(self, text, quiet=QUIET, expect=True):
        self.heard(quiet=0.3)
        subprocess.run(["xdotool", "type", "--delay", "50", text], env=self.env,
                       capture_output=True, timeout=TIMEOUT, check=True)
        return self.heard(quiet, expect=expect)

    # --- clean-up -----------------------------------------------------------------------------

    def _marked(self):
        pids = []
        needle = ("%s=%s" % (MARK, self.token)).encode()
        for name in os.listdir("/proc"):
            if not name.isdigit() or int(name) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % name, "rb") as f:
                    if needle in f.read().split(b"\0"):
                        pids.append(int(name))
            except OSError:
                pass
        return pids

    def close(self):
        """Ends every process this run started (the ones it spawned and the ones they spawned,
        known by the run's mark), then removes the run's files."""
        self.terminal = None
        _LIVE.discard(self)
        for sig in (signal.SIGTERM, signal.SIGKILL):
            pids = set(self._marked()) | {p.pid for p in self.procs if p.poll() is None}
            for pid in pids:
                try:
                    os.kill(pid, sig)
                except OSError:
                    pass
            deadline = time.time() + 3
            while time.time() < deadline and self._marked():
                for p in self.procs:
                    p.poll()
                time.sleep(0.05)
        for p in self.procs:
            try:
                p.wait(timeout=3)
            except subprocess.TimeoutExpired:
                pass
        if self.lock_fd is not None:
            os.close(self.lock_fd)  # the next run may start its Orca
            self.lock_fd = None
        if os.environ.get("HAPTO_SR_KEEP"):
            print("screen reader run kept in", self.tmp)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)

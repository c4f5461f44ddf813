"""Six-key chords from key events: the editor on a pseudo-terminal that plays a terminal with
the keyboard protocol (it answers the query and sends press, repeat and release events), and
the same terminal without the protocol, where nothing changes."""
import os
import shutil
import signal
import subprocess
import time
import unittest

from harness import TIMEOUT, Editor, HEADER_NEW, catalogue_message, visible_parts
from pty_editor import PtyEditor

ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
DOC = HEADER_NEW + b"AC\r\nEF\r\n"
QUERY = b"\x1b[?u"
PUSH = b"\x1b[>15u"
POP = b"\x1b[<u"


def press(code, event=1, final="u"):
    """A key event: code 102 is f, 9 Tab, 27 Esc; ~ forms take their number."""
    if event == 1:
        return b"\x1b[%d%s" % (code, final.encode())
    return b"\x1b[%d;1:%d%s" % (code, event, final.encode())


def tap(code, final="u"):
    return press(code, 1, final) + press(code, 3, final)


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def wake_ups(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


class ProtocolTerminal(PtyEditor):
    """The editor's terminal: answers the query for key events (or, without the protocol, only
    the device attributes, as xterm and tmux do) and keeps every byte the editor wrote."""

    def __init__(self, ed, args, protocol=True):
        self.protocol = protocol
        self.answered = 0
        super().__init__(ed, args, ENV)

    def answer(self):
        while self.seen.count(QUERY) > self.answered:
            self.answered += 1
            os.write(self.master, (b"\x1b[?0u" if self.protocol else b"") + b"\x1b[?62;22c")

    def flags_left_pushed(self):
        return self.seen.rfind(PUSH) > self.seen.rfind(POP)


class KeyEvents(unittest.TestCase):
    def setUp(self):
        self.ed = Editor("haptolt", files={"doc.bse": DOC})
        self.addCleanup(self.ed.close)

    def start(self, protocol=True, settings=b"-n1\r\n-a100\r\n"):
        with open(os.path.join(self.ed.bin, "HAPTO.cfg"), "wb") as f:
            f.write(settings)
        term = ProtocolTerminal(self.ed, ["doc.bse"], protocol)
        self.addCleanup(term.close)
        return term

    def save_and_end(self, term):
        term.send(tap(9), tap(19, "~"), tap(27))  # Tab, F8, Esc
        self.assertIsNotNone(term.wait(), term.seen[-600:].decode("utf-8", "replace"))

    def test_a_chord_held_three_seconds_is_one_cell(self):
        term = self.start()
        self.assertIn(QUERY, term.seen)
        self.assertIn(PUSH, term.seen)
        term.send(tap(9))  # Tab: the line editor
        # f down, three seconds (the time-out is 0.1 s), d down, repeats, both up: dots 1-2.
        term.send(press(102), quiet=3.0)
        term.send(press(100), press(100, 2), press(100, 2), press(102, 3), press(100, 3))
        # Overlapping: s down, j down, s up, j up: dots 3-4 (the cell "\"" of 0x0C).
        term.send(press(115) + press(106) + press(115, 3) + press(106, 3))
        self.save_and_end(term)
        self.assertEqual(self.ed.read("doc.bse"), HEADER_NEW + b"B/\r\nEF\r\n")
        self.assertFalse(term.flags_left_pushed())
        self.assertTrue(term.seen.endswith(POP) or POP in term.seen[-200:])

    def test_the_flags_are_popped_on_every_way_out(self):
        for name, sig in (("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP), ("end", None)):
            with self.subTest(name):
                term = self.start()
                term.send(tap(9), press(102))  # a chord under way in the line editor
                if sig is None:
                    term.send(press(102, 3), tap(9), tap(27))
                    term.send(b"n")
                else:
                    os.kill(term.pid, sig)
                self.assertIsNotNone(term.wait())
                self.assertIn(PUSH, term.seen)
                self.assertFalse(term.flags_left_pushed(), term.seen[-80:])

    def test_without_an_answer_nothing_changes(self):
        term = self.start(protocol=False, settings=b"-n1\r\n")
        self.assertIn(QUERY, term.seen)
        self.assertNotIn(PUSH, term.seen)
        term.send(b"\t", b"fd", b".")  # the dots, ended by "." as before
        term.send(b"\t", b"\x1b[19~", b"\x1b")
        self.assertIsNotNone(term.wait())
        self.assertEqual(self.ed.read("doc.bse"), HEADER_NEW + b"BC\r\nEF\r\n")

    def test_idle_with_key_events_uses_no_cpu_and_never_wakes(self):
        term = self.start()
        term.send(tap(9), press(102))  # the line editor, a chord under way
        for where in ("chord held", "chord done"):
            with self.subTest(where):
                tick = os.sysconf("SC_CLK_TCK")
                c0, w0 = cpu_ticks(term.pid), wake_ups(term.pid)
                time.sleep(2)
                c1, w1 = cpu_ticks(term.pid), wake_ups(term.pid)
                self.assertEqual(w1 - w0, 0)
                self.assertLessEqual((c1 - c0) * 1000 / tick, 10)
            term.send(press(102, 3))
        os.kill(term.pid, signal.SIGTERM)
        self.assertIsNotNone(term.wait())

    def test_the_settings_summary_says_how_chords_end(self):
        for protocol, shown, not_shown in ((True, 282, 283), (False, 283, 282)):
            with self.subTest(protocol=protocol):
                term = self.start(protocol=protocol)
                key = tap(15, "~") if protocol else b"\x1b[15~"  # F5: the settings screen
                term.send(key, tap(32) if protocol else b" ")
                text = term.seen.decode("utf-8", "replace")
                for part in visible_parts(catalogue_message(shown)):
                    self.assertIn(part.strip(), text)
                self.assertNotIn(visible_parts(catalogue_message(not_shown))[0].strip(), text)
                os.kill(term.pid, signal.SIGTERM)
                self.assertIsNotNone(term.wait())

    def test_typed_code_entry_asks_nothing(self):
        term = self.start(settings=b"")
        self.assertNotIn(QUERY, term.seen)
        term.send(b"\x1b")
        self.assertIsNotNone(term.wait())


if __name__ == "__main__":
    unittest.main()


def free_display():
    for n in range(90, 140):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    return None


@unittest.skipUnless(shutil.which("kitty"), "kitty is not installed (scripts/install-test-deps)")
@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"),
                     "Xvfb or xdotool is not installed (scripts/install-test-deps)")
class RealKitty(unittest.TestCase):
    """The editor in a real kitty under Xvfb, with software rendering; xdotool's keydown and
    keyup press and release the keys at chosen moments."""

    def setUp(self):
        self.ed = Editor("haptolt", files={"doc.bse": DOC},
                         settings=b"-n1\r\n-a100\r\n")
        self.addCleanup(self.ed.close)
        n = free_display()
        if n is None:
            self.skipTest("no free X display number")
        self.env = dict(os.environ, DISPLAY=":%d" % n, LIBGL_ALWAYS_SOFTWARE="1",
                        LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.xvfb = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, self.xvfb)
        deadline = time.time() + TIMEOUT
        while not os.path.exists("/tmp/.X11-unix/X%d" % n):
            if time.time() > deadline or self.xvfb.poll() is not None:
                self.skipTest("Xvfb did not start")
            time.sleep(0.05)

    def stop(self, proc):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True,
                              text=True, timeout=TIMEOUT)

    def test_a_chord_typed_in_kitty_ends_when_its_keys_go_up(self):
        title = "hapto-kitty-%d" % os.getpid()
        script = "cd %s && exec %s doc.bse" % (self.ed.tmp, os.path.join(self.ed.bin, "haptolt"))
        kitty = subprocess.Popen(["kitty", "--config", "NONE", "--title", title,
                                  "-o", "update_check_interval=0", "sh", "-c", script],
                                 env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, kitty)
        window = None
        deadline = time.time() + TIMEOUT
        while window is None and time.time() < deadline:
            found = self.xdotool("search", "--name", title).stdout.split()
            window = found[0] if found else None
            if kitty.poll() is not None:
                self.skipTest("kitty did not start here (no OpenGL under Xvfb?)")
            time.sleep(0.2)
        if window is None:
            self.skipTest("kitty opened no window")
        # The work file shows the editor has started and asked its question.
        work = os.path.join(self.ed.bin, "HAPTO.tnj")
        while not os.path.exists(work) and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(1.5)
        self.xdotool("windowfocus", "--sync", window)
        steps = [("key", "Tab"), ("keydown", "f"), ("sleep", 2), ("keydown", "d"),
                 ("keyup", "f"), ("keyup", "d"), ("keydown", "s"), ("keydown", "j"),
                 ("keyup", "s"), ("keyup", "j"), ("key", "Tab"), ("key", "F8"),
                 ("key", "Escape")]
        for what, arg in steps:
            if what == "sleep":
                time.sleep(arg)
            else:
                self.xdotool(what, arg)
                time.sleep(0.4)
        try:
            kitty.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            self.fail("the editor did not end in kitty")
        # Dots 1-2 held 2 s past a 0.1 s time-out: one cell; then dots 3-4.
        self.assertEqual(self.ed.read("doc.bse"), HEADER_NEW + b"B/\r\nEF\r\n")

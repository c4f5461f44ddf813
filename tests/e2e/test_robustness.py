"""Faults end to end: the keyboard gone, signals, SIGKILL, the BASE file taken away while it
is edited, pasted bursts and unknown escape sequences. After each the document is intact."""

import fcntl
import os
import pty
import signal
import subprocess
import termios
import time
import unittest

from harness import TIMEOUT, Editor, EditorTest, HEADER_NEW, catalogue_message
from pty_editor import PtyEditor

DOC = HEADER_NEW + b"AB\r\nCD\r\n"
DOC3 = HEADER_NEW + b"AB\r\nCD\r\nEF\r\n"
# The user the editor runs as where a case needs one that file permissions hold for.
NOBODY = 65534
NOGROUP = 65534
ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="screen")


def lock_is_free(ed):
    fd = os.open(ed.bin, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except OSError:
        return False
    finally:
        os.close(fd)


def work_body(ed):
    return ed.read(os.path.join("bin", "HAPTO.tnj"))[len(HEADER_NEW):]


def type_lines(ed):
    """On DOC3: in the line editor, two lines finished (Down) and a third being written."""
    ed.keys("Tab")
    ed.type("X")
    ed.keys("Down")
    ed.type("Y")
    ed.keys("Down")
    ed.type("Z")


def finish_without_saving(ed):
    """Esc until the run ends, answering "n" to the save question."""
    question = catalogue_message(9).strip()[:4]
    for _ in range(20):
        if ed.dead():
            break
        if question in ed.screen():
            ed.type("n")
        else:
            ed.keys("Escape")
    return ed.wait_exit()


class KeyboardGone(unittest.TestCase):
    def setUp(self):
        self.ed = Editor("haptolt", files={"doc.bse": DOC})
        self.addCleanup(self.ed.close)

    def run_program(self, args, stdin):
        start = time.time()
        proc = subprocess.run([os.path.join(self.ed.bin, "haptolt")] + args, cwd=self.ed.tmp,
                              stdin=stdin, capture_output=True, env=ENV, timeout=TIMEOUT)
        return proc, time.time() - start

    def test_input_that_is_no_terminal_is_refused_before_any_file(self):
        refusal = catalogue_message(175)
        for name, stdin in (("end of file", subprocess.DEVNULL), ("a file", "doc.bse")):
            with self.subTest(name):
                with open(os.devnull if stdin is subprocess.DEVNULL else self.ed.path(stdin),
                          "rb") as f:
                    proc, took = self.run_program(["doc.bse"], f)
                self.assertEqual(proc.returncode, 1)
                self.assertLess(took, 5)
                self.assertIn(refusal, proc.stdout.decode("utf-8"))
                self.assertNotIn(b"\x1b", proc.stdout)  # plain text, no terminal sequences
                self.assertEqual(self.ed.read("doc.bse"), DOC)
                self.assertFalse(os.path.exists(os.path.join(self.ed.bin, "HAPTO.tnj")))
                self.assertTrue(lock_is_free(self.ed))

    def test_help_without_terminal_prints_and_does_not_wait(self):
        # A pipe that stays open and never sends anything: a wait for a key would hang.
        r, w = os.pipe()
        try:
            proc, took = self.run_program(["/?"], r)
        finally:
            os.close(r)
            os.close(w)
        self.assertEqual(proc.returncode, 0)
        self.assertLess(took, 5)
        out = proc.stdout.decode("utf-8")
        self.assertIn(catalogue_message(91).strip()[-4:], out)  # the help page's heading
        self.assertNotIn(catalogue_message(92).strip()[:6], out)  # no "press a key"
        self.assertNotIn("\x1b", out)

    def test_screen_to_a_file_gets_plain_text(self):
        # Typed at a terminal with the output sent to a file: "haptolt /? > keys.txt" writes
        # the help as text and does not wait; an edit is refused before any file is touched.
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        try:
            for args, status in ((["/?"], 0), (["doc.bse"], 1)):
                with self.subTest(args=args):
                    out_path = self.ed.path("out.txt")
                    with open(out_path, "wb") as out:
                        start = time.time()
                        proc = subprocess.run([os.path.join(self.ed.bin, "haptolt")] + args,
                                              cwd=self.ed.tmp, stdin=slave, stdout=out,
                                              env=ENV, timeout=TIMEOUT)
                    self.assertEqual(proc.returncode, status)
                    self.assertLess(time.time() - start, 5)
                    text = self.ed.read("out.txt")
                    self.assertNotIn(b"\x1b", text)
                    if status == 0:
                        lines = text.decode("utf-8").split("\n")
                        self.assertIn(catalogue_message(91).strip()[-4:], lines[0])
                        self.assertGreater(len(lines), 10)  # the whole page, line by line
                        self.assertNotIn(catalogue_message(92).strip()[:6], text.decode())
                    else:
                        self.assertIn(catalogue_message(230), text.decode("utf-8"))
                    self.assertEqual(self.ed.read("doc.bse"), DOC)
                    self.assertFalse(os.path.exists(os.path.join(self.ed.bin, "HAPTO.tnj")))
                    self.assertTrue(lock_is_free(self.ed))
        finally:
            os.close(slave)

    def test_terminal_gone_with_hangup_ignored_ends_like_a_hangup(self):
        # Under nohup, or a wrapper that catches SIGHUP: the editor sees only the end of input.
        term = PtyEditor(self.ed, ["doc.bse"], ENV, ignore_hangup=True)
        self.assertTrue(term.seen, "the editor drew nothing")
        term.send(b"\t", b"X", b"\x1b[B", b"Z")  # Tab, X, Down, Z: Z is being written
        term.close()
        self.assertIsNotNone(term.wait(), "the editor did not end when its terminal went away")
        self.assertEqual(self.ed.read("doc.bse"), DOC, "nothing is saved without an answer")
        self.assertEqual(work_body(self.ed), b"XB\r\nCZ\r\n")  # Down keeps the column
        self.assertTrue(lock_is_free(self.ed))
        self.assertFalse(os.path.exists(os.path.join(self.ed.bin, "HAPTO.tmp")))

    def test_signals_restore_the_terminal(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                term = PtyEditor(self.ed, ["doc.bse"], ENV)
                self.addCleanup(term.close)
                term.send(b"\t", b"X")
                self.assertFalse(termios.tcgetattr(term.master)[3] & termios.ICANON)  # raw
                os.kill(term.pid, sig)
                status = term.wait()
                self.assertIsNotNone(status, "the editor did not end")
                self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == sig)
                lflag = termios.tcgetattr(term.master)[3]
                self.assertTrue(lflag & termios.ICANON and lflag & termios.ECHO)
                self.assertEqual(work_body(self.ed), b"XB\r\nCD\r\n")
                self.assertTrue(lock_is_free(self.ed))


class Signals(EditorTest):
    def test_hangup_and_terminate_keep_the_line_being_written(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC3})
                type_lines(ed)
                for pid in ed._pids():
                    os.kill(int(pid), sig)
                ed.wait_exit(timeout=10)
                # Down keeps the column: Y after C, Z after EF.
                self.assertEqual(work_body(ed), b"XB\r\nCY\r\nEFZ\r\n")
                self.assertEqual(ed.read("doc.bse"), DOC3)
                self.assertTrue(lock_is_free(ed))
                self.assertFalse(os.path.exists(os.path.join(ed.bin, "HAPTO.tmp")))

    def test_sigkill_keeps_every_finished_line(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC3})
        type_lines(ed)
        for pid in ed._pids():
            os.kill(int(pid), signal.SIGKILL)
        ed.wait_exit(timeout=10)
        self.assertEqual(ed.read("doc.bse"), DOC3)
        # The finished lines are in the work file, or in the scratch file under the record of
        # their move, which the resumed run's start finishes: it has them, and the line being
        # written as it was.
        resumed = Editor("haptolt", [".", "/T"], keep_dir=ed.tmp)
        resumed.socket += "r"
        self.addCleanup(resumed.tmux, "kill-server", check=False)
        resumed.start()
        resumed.wait_for("doc.bse")
        self.assertEqual(work_body(resumed), b"XB\r\nCY\r\nEF\r\n")
        finish_without_saving(resumed)
        self.assertEqual(ed.read("doc.bse"), DOC3)
        # The kernel released the lock: the next run starts and the document is as it was.
        again = Editor("haptolt", ["doc.bse"], keep_dir=ed.tmp)
        again.socket += "b"
        self.addCleanup(again.tmux, "kill-server", check=False)
        again.start()
        self.assertEqual(again.ask_report(), (1, 1, 1))
        again.keys("Escape")
        self.assertEqual(again.wait_exit(), 0)


class BaseFileTakenAway(EditorTest):
    def test_removed_or_renamed_while_edited(self):
        for how in ("removed", "renamed"):
            with self.subTest(how):
                ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
                ed.keys("Tab")
                ed.type("X")
                ed.keys("Tab")
                if how == "removed":
                    os.remove(ed.path("doc.bse"))
                else:
                    os.rename(ed.path("doc.bse"), ed.path("moved.bse"))
                ed.keys("Escape")
                ed.wait_for(catalogue_message(9).strip()[:4])
                ed.type("y")
                self.assertEqual(ed.wait_exit(), 0)
                changed = HEADER_NEW + b"XB\r\nCD\r\n"
                self.assertEqual(ed.read(os.path.join("bin", "HAPTO.tnj")), changed)
                # Saved under its name again, or refused with the failure message.
                if os.path.exists(ed.path("doc.bse")):
                    self.assertEqual(ed.read("doc.bse"), changed)
                else:
                    self.assertIn(catalogue_message(160).strip()[:6], ed.screen())

    def test_made_read_only_while_edited(self):
        # In a folder of the user's own, where a new file could take the document's place.
        # Root writes read-only files, so as root the editor runs as another user.
        root = os.geteuid() == 0
        ed = Editor("haptolt", ["mine/doc.bse"], user=(NOBODY, NOGROUP, []) if root else None)
        self.addCleanup(ed.close)
        os.makedirs(ed.path("mine"))
        doc = os.path.join("mine", "doc.bse")
        with open(ed.path(doc), "wb") as f:
            f.write(DOC)
        if root:
            for p in ("mine", doc):
                os.chown(ed.path(p), NOBODY, NOGROUP)
        ed.start()
        ed.keys("Tab")
        ed.type("X")
        ed.keys("Tab")
        os.chmod(ed.path(doc), 0o444)
        if not root and os.access(ed.path(doc), os.W_OK):
            self.skipTest("a read-only file is still writable here")
        ed.keys("Escape")
        ed.wait_for(catalogue_message(9).strip()[:4])
        ed.type("y")
        ed.wait_for(catalogue_message(160).strip()[:6])
        self.assertEqual(ed.read(doc), DOC)
        self.assertEqual(os.stat(ed.path(doc)).st_mode & 0o777, 0o444)
        self.assertEqual(os.listdir(ed.path("mine")), ["doc.bse"])
        self.assertEqual(work_body(ed), b"XB\r\nCD\r\n")
        ed.keys("Escape")
        finish_without_saving(ed)


class Bursts(EditorTest):
    # Printable bytes without Esc or controls: a paste of text into any screen.
    BURST = "".join(chr(0x21 + (i * 7) % 94) for i in range(1000))

    def test_thousand_characters_pasted_into_every_screen(self):
        screens = [("edit screen", []), ("line editor", ["Tab"]), ("search", ["F4"]),
                   ("help", ["F1"])]
        for name, keys in screens:
            with self.subTest(name):
                ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
                ed.keys(*keys)
                ed.tmux("send-keys", "-t", "e2e", "-l", self.BURST)
                ed.wait_idle(timeout=60)  # every byte read, the editor waiting again
                self.assertFalse(ed.dead() and ed.wait_exit() != 0)
                self.assertEqual(finish_without_saving(ed), 0)
                self.assertEqual(ed.read("doc.bse"), DOC)

    def test_thousand_cells_pasted_into_one_line(self):
        ed = self.editor("haptolt", ["new.bse"])
        ed.keys("Tab")
        ed.tmux("send-keys", "-t", "e2e", "-l", "A" * 1000)
        ed.wait_idle(timeout=60)
        ed.keys("Escape")
        ed.wait_for(catalogue_message(9).strip()[:4])
        ed.type("y")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertEqual(ed.read("new.bse"), HEADER_NEW[:504] + b"00013218\r\n" + b"A" * 1000)


class UnknownSequences(EditorTest):
    SEQUENCES = [
        "1b5b39397e",              # ESC [ 99 ~: no such key
        "1b5b313b3979",            # ESC [ 1;9 y: no such final byte
        "1b5b3f313b3263",          # ESC [ ? 1;2 c: a device attributes reply
        "1b4f35",                  # ESC O 5: a broken SS3
        "1b5d303b7469746c6507",    # ESC ] 0;title BEL: a title reply
        "1b50317224720d1b5c",      # ESC P 1$r ... ESC \: a status string reply
        "1b5b" + "3b" * 40 + "41",  # a sequence longer than any key's
    ]

    def test_unknown_sequences_are_no_keys(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        before = ed.ask_report()
        for seq in self.SEQUENCES:
            with self.subTest(seq):
                ed.tmux("send-keys", "-t", "e2e", "-H", *[seq[i:i + 2] for i in range(0, len(seq), 2)])
                ed.wait_idle()
                self.assertFalse(ed.dead(), "a sequence leaked an Esc")
                self.assertEqual(ed.ask_report(), before)
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)  # nothing changed: no save question
        self.assertEqual(ed.read("doc.bse"), DOC)


if __name__ == "__main__":
    unittest.main()

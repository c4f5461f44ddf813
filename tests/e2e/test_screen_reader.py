"""What a screen reader meets: the cursor on the cell's first column, and per key only the
bytes that change something, read from the pseudo-terminal the editor writes to."""

import fcntl
import os
import pty
import re
import select
import shutil
import struct
import tempfile
import termios
import time
import unittest

from harness import BIN_DIR, TIMEOUT, EditorTest, HEADER_NEW

# 22 cells: kana, a number with a comma, letters after the foreign-letter sign.
LINE = b"KOREWA #ABC'DEF ;,USA"
DOC = HEADER_NEW + LINE + b"\r\nSECOND LINE\r\n"

LEFT, RIGHT, HOME, END = b"\x1b[D", b"\x1b[C", b"\x1b[H", b"\x1b[F"
CURSOR_MOVE = re.compile(rb"^\x1b\[1;\d+H$")


class CursorColumn(EditorTest):
    def cursor_x(self, ed):
        return int(ed.tmux("display-message", "-p", "-t", "e2e", "#{cursor_x}").stdout)

    def test_first_column_by_default_second_with_the_option(self):
        cases = [
            ("default", [], None, 0),
            ("command line", ["-u"], None, 1),
            ("command line, before the name", ["-u", "doc.bse"], None, 1),
            ("settings file", [], b"-u\n", 1),
        ]
        for what, extra, settings, offset in cases:
            with self.subTest(what):
                args = extra if "doc.bse" in extra else ["doc.bse"] + extra
                ed = self.editor("haptolt", args, files={"doc.bse": DOC}, settings=settings)
                ed.wait_for(lambda s: "な" in s.split("\n")[0])
                ed.keys("Right", "Right")          # onto the third cell
                self.assertEqual(self.cursor_x(ed), 4 + offset)
                ed.keys("Tab", "End")              # the line editor, after the last cell
                self.assertEqual(self.cursor_x(ed), 2 * len(LINE) + offset)
                ed.keys("Home")
                self.assertEqual(self.cursor_x(ed), 0 + offset)
                ed.keys("Tab", "Escape")
                ed.close()


class Reading(EditorTest):
    def test_numbers_and_letters_in_both_modes(self):
        doc = HEADER_NEW + b"#AB'CDE-F0 ;,A-@%C 8,JOHN0\r\n"
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": doc})
        row = ed.wait_for(lambda s: "えん" in s.split("\n")[0]).split("\n")[0]
        for part in ("数１２，３４５‐", "えん　、六Ａ‐", "きゅう　｛六ＪＯＨＮ｝"):
            self.assertIn(part, row.replace(" ", ""))
        ed.type("M")  # clean-up mode
        row = ed.wait_for(lambda s: "Ｊｏｈｎ" in s.split("\n")[0]).split("\n")[0]
        self.assertEqual(row.strip(), "１２，３４５えん　Ａきゅう　Ｊｏｈｎ")


class PtyEditor:
    """The editor on a pseudo-terminal of 80x25; every byte it writes is read back."""

    def __init__(self, doc, settings=None):
        self.tmp = tempfile.mkdtemp(prefix="hapto-pty-")
        self.bin = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin)
        for name in os.listdir(BIN_DIR):
            if name in ("haptolt", "HAPTO.msg", "HAPTO.gdc") or name.endswith(".dic"):
                shutil.copy2(os.path.join(BIN_DIR, name), self.bin)
        if settings:
            with open(os.path.join(self.bin, "HAPTO.cfg"), "wb") as f:
                f.write(settings)
        with open(os.path.join(self.tmp, "doc.bse"), "wb") as f:
            f.write(doc)
        program = os.path.join(self.bin, "haptolt")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(self.tmp)
            os.environ.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="screen")
            os.execv(program, [program, "doc.bse"])
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        # A slow start (the sanitizer build on a busy machine) may draw nothing for a while.
        select.select([self.fd], [], [], TIMEOUT)
        self.read_quiet(1.0)

    def read_quiet(self, quiet=0.3):
        """Everything written until the editor has been silent for `quiet` seconds."""
        out = b""
        while True:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                return out
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return out
            if not data:
                return out
            out += data

    def key(self, seq):
        os.write(self.fd, seq)
        return self.read_quiet()

    def cpu_ticks(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def close(self):
        try:
            os.kill(self.pid, 9)
        except OSError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        shutil.rmtree(self.tmp, ignore_errors=True)


class BytesPerKey(unittest.TestCase):
    def setUp(self):
        self.ed = PtyEditor(DOC)
        self.addCleanup(self.ed.close)
        self.ed.key(RIGHT)  # the first key also clears the start-up notice
        self.ed.key(LEFT)

    def test_moves_on_an_unchanged_line_write_only_the_cursor_move(self):
        for screen in ("edit screen", "line editor"):
            if screen == "line editor":
                self.ed.key(b"\t")
            for name, seq in (("Right", RIGHT), ("Right", RIGHT), ("Left", LEFT), ("End", END),
                              ("Home", HOME)):
                with self.subTest(screen=screen, key=name):
                    self.assertRegex(self.ed.key(seq), CURSOR_MOVE)

    def test_typing_a_cell_writes_the_changed_part_and_the_move(self):
        self.ed.key(b"\t")
        self.ed.key(RIGHT)
        out = self.ed.key(b"X")  # ふ over お, the rest of the line unchanged
        self.assertIn("ふ".encode(), out)
        self.assertNotIn("た".encode(), out)  # the next cell is not written again
        self.assertLess(len(out), 40, out)
        self.assertTrue(re.search(rb"\x1b\[1;5H$", out), out)

    def test_an_idle_editor_writes_nothing_and_uses_no_cpu(self):
        before = self.ed.cpu_ticks()
        out = self.ed.read_quiet(1.5)
        self.assertEqual(out, b"")
        self.assertLessEqual(self.ed.cpu_ticks() - before, 2)


if __name__ == "__main__":
    unittest.main()

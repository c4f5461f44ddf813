"""Start-up, refusals, help and the end of the run, with the real editors."""

import os
import shutil
import unittest

from harness import Editor, EditorTest, HEADER_NEW, header, catalogue_message, visible_parts


class StartUp(EditorTest):
    def test_new_file_gets_fresh_header(self):
        for program in ("haptolt", "hapto"):
            with self.subTest(program=program):
                ed = self.editor(program, ["new.bse"])
                ed.wait_for(catalogue_message(2)[:6] if catalogue_message(2) else "")
                self.assertEqual(ed.read("new.bse"), HEADER_NEW)
                ed.keys("Escape")
                self.assertEqual(ed.wait_exit(), 0)
                # Nothing changed: no save question, the file keeps its fresh header.
                self.assertEqual(ed.read("new.bse"), HEADER_NEW)

    def test_refusals(self):
        cases = [
            ("header of 511 characters", b" " * 503 + b"00013218\r\nAB\r\n", 14, None),
            ("header of 513 characters", b" " * 505 + b"00013218\r\nAB\r\n", 14, None),
            ("CR inside the header", b" " * 300 + b"\r" + b" " * 203 + b"00013218\r\n", 14, None),
            ("letters in the format", b" " * 504 + b"00013x18\r\n", 14, None),
            ("header ended by LF alone", b" " * 504 + b"00013218\nAB\r\n", 14, None),
            ("TAB in the body", HEADER_NEW + b"AB\tC\r\n", 15, "9"),
            ("byte 0x60 in the body", HEADER_NEW + b"AB`\r\n", 15, "96"),
            ("byte 0xFF in the body", HEADER_NEW + b"A\xff\r\n", 15, "255"),
            ("byte 0x00 in the body", HEADER_NEW + b"A\x00\r\n", 15, "0"),
        ]
        for name, data, message, value in cases:
            with self.subTest(name):
                ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": data})
                self.assertEqual(ed.wait_exit(), 0)
                screen = ed.screen()
                self.assertMessageShown(screen, message)
                if value is not None:
                    self.assertIn(value, screen)
                self.assertEqual(ed.read("doc.bse"), data, "the document must stay untouched")

    def test_missing_and_directory_documents(self):
        # Read-only and missing: not created, message 13.
        ed = self.editor("haptolt", ["missing.bse", "/r"])
        self.assertEqual(ed.wait_exit(), 0)
        self.assertMessageShown(ed.screen(), 13)
        self.assertFalse(os.path.exists(ed.path("missing.bse")))
        # A directory is no document, and nothing is created in its place.
        ed = Editor("haptolt", ["adir"])
        self.addCleanup(ed.close)
        os.makedirs(ed.path("adir"))
        ed.start()
        self.assertEqual(ed.wait_exit(), 0)
        self.assertMessageShown(ed.screen(), 13)
        self.assertTrue(os.path.isdir(ed.path("adir")))

    def test_unreadable_document_is_not_emptied(self):
        if os.geteuid() == 0:
            self.skipTest("root reads every file")
        data = HEADER_NEW + b"AB\r\n"
        ed = Editor("haptolt", ["doc.bse"], files={"doc.bse": data})
        self.addCleanup(ed.close)
        os.chmod(ed.path("doc.bse"), 0o200)
        ed.start()
        self.assertEqual(ed.wait_exit(), 0)
        self.assertMessageShown(ed.screen(), 13)
        os.chmod(ed.path("doc.bse"), 0o600)
        self.assertEqual(ed.read("doc.bse"), data)

    def test_empty_document_gets_a_header_when_saved(self):
        ed = self.editor("haptolt", ["empty.bse"], files={"empty.bse": b""})
        self.assertEqual(ed.ask_report(), (1, 1, 1))
        self.assertEqual(ed.read("empty.bse"), b"")  # stays empty until saved
        ed.keys("Escape")
        ed.wait_for(catalogue_message(9).strip()[:4])
        ed.keys("Enter")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertEqual(ed.read("empty.bse"), HEADER_NEW)

    def test_help_option(self):
        ed = self.editor("haptolt", ["/?"])
        ed.wait_for(catalogue_message(92).strip()[:4])
        ed.keys("Enter")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertFalse(os.path.exists(os.path.join(ed.bin, "HAPTO.tnj")))

    def test_second_editor_refused(self):
        data = HEADER_NEW + b"AB\r\n"
        first = self.editor("haptolt", ["doc.bse"], files={"doc.bse": data})
        first.wait_for(lambda s: True)
        first.ask_report()
        pid = first._pids()[0]
        tty = first.tmux("display-message", "-p", "-t", "e2e", "#{pane_tty}").stdout.strip()
        # The second names the first (program, process, terminal) and the folder they share;
        # where the record cannot tell (here: it is gone), it says only that one is running.
        for record_kept, message in ((True, 231), (False, 232)):
            if not record_kept:
                os.remove(os.path.join(first.bin, "HAPTO.lck"))
            second = Editor("haptolt", ["other.bse"], keep_dir=first.tmp)
            second.socket += "b"
            second.start()
            try:
                self.assertEqual(second.wait_exit(), 1)
                # One line, wrapped at the margin; tmux's own line at the end may scroll its
                # start into the history.
                shown = second.tmux("capture-pane", "-p", "-S", "-10", "-t", "e2e").stdout
                shown = shown.replace("\n", "")
                for part in visible_parts(catalogue_message(message)):
                    self.assertIn(part.strip(), shown)
                self.assertIn(first.bin + "/", shown)
                if record_kept:
                    self.assertIn("haptolt", shown)
                    self.assertIn(pid, shown)
                    self.assertIn(tty, shown)
                self.assertFalse(os.path.exists(first.path("other.bse")))
            finally:
                second.tmux("kill-server", check=False)
        # The first editor still has its work and scratch files and saves normally.
        first.keys("Escape")
        self.assertEqual(first.wait_exit(), 0)
        self.assertEqual(first.read("doc.bse"), data)
        self.assertFalse(os.path.exists(os.path.join(first.bin, "HAPTO.lck")))


class EndOfRun(EditorTest):
    DOC = HEADER_NEW + b"AB\r\nCD\r\n"

    def test_save_now_keeps_link_and_permissions(self):
        ed = Editor("haptolt", ["link.bse"], files={"doc.bse": self.DOC})
        self.addCleanup(ed.close)
        os.chmod(ed.path("doc.bse"), 0o640)
        os.symlink("doc.bse", ed.path("link.bse"))
        ed.start()
        ed.ask_report()
        ed.keys("Enter")
        ed.keys("Tab")
        ed.keys("F8")
        ed.wait_for(catalogue_message(8).strip()[:4])
        self.assertTrue(os.path.islink(ed.path("link.bse")))
        self.assertEqual(ed.read("doc.bse"), HEADER_NEW + b"\r\nAB\r\nCD\r\n")
        self.assertEqual(os.stat(ed.path("doc.bse")).st_mode & 0o777, 0o640)
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)  # saved already: no question

    def test_failed_save_keeps_document(self):
        # The document's directory disappears while it is edited: the save cannot be
        # written, says so, and the editor goes on with the work intact.
        ed = Editor("haptolt", ["sub/doc.bse"])
        self.addCleanup(ed.close)
        os.makedirs(ed.path("sub"))
        with open(ed.path("sub/doc.bse"), "wb") as f:
            f.write(self.DOC)
        ed.start()
        ed.ask_report()
        ed.keys("Enter")
        ed.keys("Tab")
        shutil.rmtree(ed.path("sub"))
        ed.keys("Escape")
        ed.wait_for(catalogue_message(9).strip()[:4])
        ed.keys("Enter")
        screen = ed.wait_for(catalogue_message(160).strip()[:4])
        self.assertNotIn(catalogue_message(8).strip(), screen)
        self.assertFalse(ed.dead())
        # Still editing; the work file holds the changed document.
        self.assertEqual(ed.ask_report()[1], 2)
        with open(os.path.join(ed.bin, "HAPTO.tnj"), "rb") as f:
            self.assertEqual(f.read(), HEADER_NEW + b"\r\nAB\r\nCD\r\n")
        os.makedirs(ed.path("sub"))
        ed.keys("F8")
        ed.wait_for(catalogue_message(8).strip()[:4])
        self.assertEqual(ed.read("sub/doc.bse"), HEADER_NEW + b"\r\nAB\r\nCD\r\n")


if __name__ == "__main__":
    unittest.main()

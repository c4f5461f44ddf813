"""The settings screen (F5), the file screen (F7), the log file and backups, with the real editor."""

import os
import time
import unittest

from harness import EditorTest, header, catalogue_message, visible_parts

DOC = header() + b"AB\r\nCD\r\nEF\r\n"


class Screens(EditorTest):
    def assertShown(self, screen, n, *args):
        text = catalogue_message(n)
        self.assertIsNotNone(text, "message %d missing from the catalogue" % n)
        if args:
            text = text % args
        for part in visible_parts(text):
            self.assertIn(part.strip(), screen, "message %d not on screen:\n%s" % (n, screen))

    def assertNotShown(self, screen, n):
        parts = [p.strip() for p in visible_parts(catalogue_message(n)) if p.strip()]
        self.assertFalse(all(p in screen for p in parts), "message %d on screen" % n)

    def settings(self, ed):
        ed.keys("F5")
        ed.wait_for(visible_parts(catalogue_message(5))[0].strip()[:4])


class SettingsScreen(Screens):
    def test_number_prompts(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        self.settings(ed)
        ed.type("K")
        ed.type("7")
        ed.keys("Enter")
        self.assertShown(ed.screen(), 153, 0)  # outside 0-2 becomes 0
        ed.type("P")
        ed.keys("Enter")  # an empty line keeps the value
        self.assertShown(ed.screen(), 37, 18)
        ed.type("l")
        ed.type("28")
        ed.keys("Enter")
        self.assertShown(ed.screen(), 39, 28)

    def test_timeout_typed_and_measured(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC},
                         settings=b"-s 100\n")
        self.settings(ed)
        ed.type("A")
        ed.type("3")
        ed.keys("Enter")
        self.assertShown(ed.screen(), 19, 3)
        ed.keys("Space")  # the summary shows the stored 300 in display units
        self.assertShown(ed.screen(), 47, 3)
        # Measured: Enter starts the count and the next key ends it at once.
        ed.type("S")
        ed.wait_for(visible_parts(catalogue_message(17))[-1].strip()[:6])
        self.assertShown(ed.screen(), 16)
        ed.keys("Enter")
        ed.type("x")
        # The measurement's result replaces its title on the notice row.
        shown = visible_parts(catalogue_message(19).split("%ld")[0])[-1].strip()
        self.assertTrue(ed.row(23).startswith(shown), ed.row(23))

    def test_read_only_change_is_announced_on_leaving(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        self.settings(ed)
        ed.type("w")
        ed.keys("Tab")
        screen = ed.screen()
        self.assertShown(screen, 80, "doc.bse")
        self.assertShown(screen, 82)
        # Changing nothing in the end announces nothing.
        ed2 = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        self.settings(ed2)
        ed2.type("w")
        ed2.type("W")
        ed2.keys("Tab")
        self.assertNotShown(ed2.screen().split("\n")[23], 82)
        # Read-only now refuses the save question: Esc ends without it.
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertEqual(ed.read("doc.bse"), DOC)

    def test_summary(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC},
                         settings=b"-b\n-d\n")
        self.settings(ed)
        ed.keys("Space")
        screen = ed.screen()
        for n, args in ((40, ()), (41, ()), (46, ()), (49, ()), (51, ()), (54, ()), (55, ()),
                        (58, ()), (59, (18, 32)), (155, ()), (60, ("doc.bse",))):
            self.assertShown(screen, n, *args)


class FileScreen(Screens):
    def test_new_name_read_only(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        ed.keys("F7")
        ed.type("new.bse /r")
        ed.keys("Enter")
        ed.wait_for(visible_parts(catalogue_message(82))[0].strip())
        self.assertTrue(os.path.exists(ed.path("new.bse")))
        self.assertEqual(ed.read("new.bse"), b"", "the probe creates it; read-only keeps it empty")
        self.assertEqual(ed.ask_report(), (1, 1, 1))
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertEqual(ed.read("doc.bse"), DOC)

    def test_pattern_browsed_and_chosen(self):
        files = {"doc.bse": DOC, "a.bse": header() + b"A\r\n", "b.bse": header() + b"BB\r\n"}
        ed = self.editor("haptolt", ["doc.bse"], files=files)
        ed.keys("F7")
        ed.type("*.bse")
        ed.keys("Enter")
        self.assertShown(ed.screen(), 143, 3)
        self.assertShown(ed.screen(), 142, 1, "a.bse")  # sorted
        ed.type(" ")
        self.assertShown(ed.screen(), 142, 2, "b.bse")
        ed.type(" ")
        ed.type(" ")  # past the last entry: back to the first
        self.assertShown(ed.screen(), 142, 1, "a.bse")
        ed.type(" ")
        ed.keys("Enter")
        ed.wait_for(visible_parts(catalogue_message(81))[0].strip())
        # b.bse is edited now: its line has two cells.
        ed.keys("End")
        self.assertEqual(ed.ask_report(), (1, 1, 3))

    def test_descending_into_a_folder(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        os.makedirs(ed.path("sub"))
        with open(ed.path("sub/in.bse"), "wb") as f:
            f.write(header() + b"XYZ\r\n")
        ed.keys("F7")
        ed.type("s*")
        ed.keys("Enter")
        self.assertShown(ed.screen(), 141, 1, "sub")
        ed.keys("Enter")
        # Inside: ".", "..", "in.bse"; "." lists the same folder again.
        self.assertShown(ed.screen(), 141, 1, ".")
        ed.keys("Enter")
        self.assertShown(ed.screen(), 141, 1, ".")
        ed.type("  ")
        self.assertShown(ed.screen(), 142, 3, "in.bse")
        ed.keys("Enter")
        ed.wait_for(visible_parts(catalogue_message(81))[0].strip())
        ed.keys("End")
        self.assertEqual(ed.ask_report(), (1, 1, 4))

    def test_a_bad_document_ends_the_run_without_the_question(self):
        files = {"doc.bse": DOC, "bad.bse": b"no header\r\n"}
        ed = self.editor("haptolt", ["doc.bse"], files=files)
        ed.keys("Tab")
        ed.type("Z")  # a change that is never saved: the run ends without asking
        ed.keys("Tab")
        ed.keys("F7")
        ed.type("bad.bse")
        ed.keys("Enter")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertShown(ed.screen(), 14)
        self.assertNotShown(ed.screen(), 9)
        self.assertEqual(ed.read("doc.bse"), DOC)


class LogAndBackup(Screens):
    def test_resume_from_the_log(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC}, settings=b"-f\n")
        ed.keys("Down", "Down")
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        log = ed.read("bin/HAPTO.log")
        self.assertEqual(log, b"doc.bse;522\n")
        # "." opens the same document on the same line.
        ed2 = self.editor("haptolt", ["."], keep_dir=ed.tmp)
        self.assertEqual(ed2.ask_report(), (1, 3, 1))
        ed2.keys("Escape")
        self.assertEqual(ed2.wait_exit(), 0)

    def test_dot_without_a_log_opens_the_default_document(self):
        ed = self.editor("haptolt", ["."])
        self.assertTrue(os.path.exists(ed.path("bin/HAPTO.bse")))
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)

    def test_reuse_keeps_unsaved_changes(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC}, settings=b"-f\n")
        ed.keys("Tab")
        ed.type("Z")
        ed.keys("Tab")
        ed.keys("Escape")
        ed.type("n")  # not saved
        self.assertEqual(ed.wait_exit(), 0)
        self.assertEqual(ed.read("doc.bse"), DOC)
        ed2 = self.editor("haptolt", [".", "/t"], keep_dir=ed.tmp)
        ed2.keys("Escape")
        ed2.type("y")  # the kept change differs from the document: saved now
        self.assertEqual(ed2.wait_exit(), 0)
        self.assertEqual(ed.read("doc.bse"), header() + b"ZB\r\nCD\r\nEF\r\n")

    def test_read_only_run_is_logged_with_its_marker(self):
        ed = self.editor("haptolt", ["my doc.bse", "/R"], files={"my doc.bse": DOC},
                         settings=b"-f\n")
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertEqual(ed.read("bin/HAPTO.log"), b"my doc.bse -R;514\n")
        ed2 = self.editor("haptolt", ["."], keep_dir=ed.tmp)
        ed2.wait_for(visible_parts(catalogue_message(82))[0].strip())
        ed2.keys("Escape")
        self.assertEqual(ed2.wait_exit(), 0)

    def test_keep_log_off_leaves_the_old_log(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        with open(ed.path("bin/HAPTO.log"), "wb") as f:
            f.write(b"other.bse;600\n")
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertEqual(ed.read("bin/HAPTO.log"), b"other.bse;600\n")

    def test_backup_keeps_the_old_content_and_time(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC}, settings=b"-b\n")
        old = time.time() - 86400 * 30
        os.utime(ed.path("doc.bse"), (old, old))
        ed.keys("Tab")
        ed.type("Z")
        ed.keys("Tab")
        ed.keys("Escape")
        ed.type("y")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertEqual(ed.read("doc.bak"), DOC)
        self.assertAlmostEqual(os.stat(ed.path("doc.bak")).st_mtime, old, delta=1)
        self.assertEqual(ed.read("doc.bse"), header() + b"ZB\r\nCD\r\nEF\r\n")


class Export(Screens):
    def test_output_screen_writes_the_document_as_it_stands(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        ed.keys("Tab")
        ed.type("Z")  # not saved: the export takes it all the same
        ed.keys("Tab")
        ed.keys("F6")
        ed.type("E")
        self.assertShown(ed.screen(), 164)
        ed.type("b")
        ed.type("out.brf")
        ed.keys("Enter")
        self.assertShown(ed.screen(), 166, "out.brf")
        # BRF ends the last page too, for embossers.
        self.assertEqual(ed.read("out.brf"), b"ZB\r\nCD\r\nEF\r\n\f")
        self.assertEqual(ed.read("doc.bse"), DOC)
        # H: the page view, each line drawn and its kana as text.
        ed.type("E")
        self.assertShown(ed.screen(), 164)
        ed.type("h")
        ed.type("out.html")
        ed.keys("Enter")
        self.assertShown(ed.screen(), 166, "out.html")
        page = ed.read("out.html").decode("utf-8")
        self.assertTrue(page.startswith("<!DOCTYPE html>"))
        self.assertEqual(page.count("<svg"), 3)
        self.assertNotIn("<script", page)


if __name__ == "__main__":
    unittest.main()

"""The output screen (F6): every key, with the files it writes compared byte for byte."""

import os
import shutil
import stat
import tempfile
import unittest

from harness import EditorTest, HEADER_NEW, catalogue_message, header

# Three lines per page: a full page, a page ended early by a form feed, a full page, and a
# page with one line.
P1 = b"P1A\r\nP1B\r\nP1C\r\n"
P2 = b"P2A\r\nP2B\x0c"
P3 = b"P3A\r\nP3B\r\nP3C\r\n"
P4 = b"P4A\r\n"
FOUR = header(4, 32, 3) + P1 + P2 + P3 + P4


def counted(data, pages):
    """data with its header's page count replaced."""
    return data[:504] + b"%04d" % pages + data[508:]


class OutputScreenTest(EditorTest):
    def open(self, data=FOUR, name="doc.bse", program="haptolt", files=None, **kw):
        all_files = {name: data}
        all_files.update(files or {})
        ed = self.editor(program, [name], files=all_files, **kw)
        ed.ask_report()
        return ed

    def line(self, ed, text):
        """A typed line at a prompt."""
        if text:
            ed.type(text)
        ed.keys("Enter")

    def output(self, ed, key, *lines):
        """F6, one key, then the typed lines its prompts ask for."""
        ed.keys("F6")
        ed.wait_for(catalogue_message(6).strip()[:4])
        ed.type(key)
        for text in lines:
            self.line(ed, text)

    def save(self, ed):
        ed.keys("F8")
        ed.wait_for(catalogue_message(8).strip()[:4])

    def work_file(self, ed):
        with open(os.path.join(ed.bin, "HAPTO.tnj"), "rb") as f:
            return f.read()


class Transfers(OutputScreenTest):
    def test_write_pages(self):
        cases = [
            # Page 2 ends with a form feed: it goes with the page, one page is counted.
            (("2", "2"), P2, 1),
            # Beyond the end: what there is; the finished line of the part page at the end
            # makes a page, as at every count of a header.
            (("3", "9"), P3 + P4, 2),
            # First page 0 is page 1; a last page below the first is the first.
            (("0", ""), P1, 1),
            (("1", "4"), P1 + P2 + P3 + P4, 4),
        ]
        for lines, body, pages in cases:
            with self.subTest(lines=lines):
                ed = self.open()
                self.output(ed, ">", "out.bse", *lines)
                ed.wait_for(catalogue_message(110).strip()[:6])
                screen = ed.screen()
                self.assertIn("%d" % len(body), screen)
                self.assertMessageShown(screen, 100)
                ed.type("x")
                self.assertEqual(ed.read("out.bse"), header(pages, 32, 3) + body)
                self.assertEqual(ed.ask_report(), (1, 1, 1))
                self.assertEqual(ed.read("doc.bse"), FOUR)

    def test_numbered_names_and_the_overwrite_question(self):
        ed = self.open(files={"001.bse": b"one", "old.bse": b"old"})
        self.output(ed, ">", "?", "1", "1")
        ed.wait_for("002.bse")
        ed.type("x")
        self.assertEqual(ed.read("002.bse"), header(1, 32, 3) + P1)
        self.assertEqual(ed.read("001.bse"), b"one")
        # Any key but Enter keeps the old file, and the transfer fails.
        self.output(ed, ">", "old.bse")
        ed.wait_for(catalogue_message(104).strip()[:6])
        ed.type("n")
        ed.wait_for(catalogue_message(110).strip()[:6])
        self.assertMessageShown(ed.screen(), 101)
        ed.type("x")
        self.assertEqual(ed.read("old.bse"), b"old")
        # Enter overwrites it.
        self.output(ed, ">", "old.bse")
        ed.wait_for(catalogue_message(104).strip()[:6])
        ed.keys("Enter")
        self.line(ed, "4")
        self.line(ed, "4")
        ed.type("x")
        self.assertEqual(ed.read("old.bse"), header(1, 32, 3) + P4)

    def test_negative_first_page_fails_and_deletes_the_new_file(self):
        ed = self.open()
        self.output(ed, ">", "neg.bse", "-1")
        ed.wait_for(catalogue_message(110).strip()[:6])
        self.assertMessageShown(ed.screen(), 101)
        ed.type("x")
        self.assertFalse(os.path.exists(ed.path("neg.bse")))

    def test_typed_names_are_bounded_by_the_input_buffer(self):
        ed = self.open()
        self.output(ed, ">", "N" * 140, "1", "1")
        ed.wait_for(catalogue_message(110).strip()[:6])
        ed.type("x")
        # 127 characters are kept; the rest of the line is dropped.
        self.assertEqual(ed.read("N" * 127), header(1, 32, 3) + P1)

    def test_insert_pages_counts_the_source_by_its_own_page_length(self):
        source = header(3, 32, 2) + b"S1\r\nS2\r\nS3\r\nS4\r\nS5\r\n"
        ed = self.open(header(1, 32, 3) + b"A\r\nB\r\n", files={"src.bse": source})
        ed.keys("Down")
        self.output(ed, "<", "src.bse", "2", "3")
        ed.wait_for(catalogue_message(110).strip()[:6])
        self.assertIn("12", ed.row(4))
        ed.type("x")
        self.assertEqual(ed.ask_report(), (1, 2, 1))
        self.save(ed)
        self.assertEqual(ed.read("doc.bse"),
                         header(2, 32, 3) + b"A\r\nS3\r\nS4\r\nS5\r\nB\r\n")
        # A source that cannot be opened fails the transfer and changes nothing.
        self.output(ed, "<", "missing.bse")
        ed.wait_for(catalogue_message(110).strip()[:6])
        self.assertMessageShown(ed.screen(), 101)

    def test_split_document_at_page_n(self):
        ed = self.open()
        self.output(ed, "b", "part.bse", "3")  # keys are taken in either case
        ed.wait_for(catalogue_message(110).strip()[:6])
        ed.type("x")
        self.assertEqual(ed.read("part.bse"), header(2, 32, 3) + P3 + P4)
        # The document ends where page 3 began; both headers count their own pages.
        self.assertEqual(self.work_file(ed), header(2, 32, 3) + P1 + P2)
        self.assertEqual(ed.ask_report(), (3, 1, 1))
        self.save(ed)
        self.assertEqual(ed.read("doc.bse"), header(2, 32, 3) + P1 + P2)

    def test_write_block(self):
        body = b"L1\r\nL2\r\nL3\r\nL4\r\nL5\r\n"
        ed = self.open(HEADER_NEW + body)
        ed.keys("Down")
        ed.type("(")
        ed.keys("Down", "Down")
        ed.type(")")
        self.output(ed, "(", "blk.bse")
        ed.wait_for(catalogue_message(110).strip()[:6])
        ed.type("x")
        self.assertEqual(ed.read("blk.bse"), HEADER_NEW + b"L2\r\nL3\r\nL4\r\n")
        self.assertEqual(ed.ask_report(), (1, 4, 1))


class PageKeys(OutputScreenTest):
    def test_page_numbering(self):
        pad = lambda first: first + b" " * (27 - len(first))
        numbered = lambda a, b, c: (P1 + pad(b"P2A") + a + b"\r\nP2B\x0c" + pad(b"P3A") + b +
                                    b"\r\nP3B\r\nP3C\r\n" + pad(b"P4A") + c + b"\r\n")
        cases = [
            ("5", numbered(b"#E", b"#F", b"#G"), 118, "7"),
            ("5Z", numbered(b"#5", b"#6", b"#7"), 118, "7"),
            ("0", numbered(b"", b"", b""), 119, None),
        ]
        for typed, body, message, last in cases:
            with self.subTest(typed=typed):
                ed = self.open()
                ed.keys("PageDown")
                self.output(ed, "P", typed)
                ed.wait_for(catalogue_message(120).strip()[:6])
                screen = ed.screen()
                self.assertMessageShown(screen, message)
                if last:
                    self.assertIn(last, ed.row(23))
                ed.type("x")
                self.assertEqual(ed.ask_report(), (2, 1, 1))
                self.save(ed)
                self.assertEqual(ed.read("doc.bse"), header(4, 32, 3) + body)

    def test_page_numbering_only_on_the_first_line_of_a_page(self):
        ed = self.open()
        ed.keys("Down")
        self.output(ed, "P")
        ed.wait_for(catalogue_message(135).strip()[7:])
        ed.keys("Tab")
        self.assertEqual(ed.ask_report(), (1, 2, 1))
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertEqual(ed.read("doc.bse"), FOUR)

    def test_go_to_page(self):
        ten = header(10, 32, 2) + b"".join(b"L%02d\r\n" % i for i in range(20))
        # From page 3 of ten pages.
        cases = [("+1", 4), ("0", 1), ("", 1), ("-5", 1), ("-1", 2), ("20", 3)]
        ed = self.open(ten)
        for typed, page in cases:
            with self.subTest(typed=typed):
                ed.keys("C-PageUp", "PageDown", "PageDown")
                self.assertEqual(ed.ask_report(), (3, 1, 1))
                self.output(ed, "m", typed)
                # The screen-only edition stays on the output screen.
                ed.wait_for(catalogue_message(6).strip()[:4])
                ed.keys("Tab")
                self.assertEqual(ed.ask_report(), (page, 1, 1))

    def test_go_to_page_in_the_device_edition_returns_to_editing(self):
        ten = header(10, 32, 2) + b"".join(b"L%02d\r\n" % i for i in range(20))
        ed = self.open(ten, program="hapto")
        self.output(ed, "M", "+4")
        self.assertEqual(ed.ask_report(), (5, 1, 1))

    def test_page_format(self):
        ed = self.open()
        self.output(ed, "F", "3a18")  # not four digits: nothing changes
        self.assertIn("32", ed.row(23))
        ed.type("F")
        self.line(ed, "4005")
        self.assertIn("40", ed.row(23))
        ed.keys("Tab")
        self.save(ed)
        # Five lines per page now: P1 and P2 end on the form feed, the rest is one page.
        self.assertEqual(ed.read("doc.bse"), counted(header(1, 40, 5), 2) + P1 + P2 + P3 + P4)

    def test_marks(self):
        body = b"ABCDE\r\nFGHIJ\r\nKLMNO\r\n"
        ed = self.open(HEADER_NEW + body)
        ed.keys("Down", "Right", "Right")
        self.assertEqual(ed.ask_report(), (1, 2, 3))
        for key in "[]{}":
            with self.subTest(key=key):
                self.output(ed, key)
                # Back on the edit screen at once, with the mark's place reported.
                self.assertIn("1", ed.row(23))
                ed.keys("C-PageDown")
                ed.type(key)
                self.assertEqual(ed.ask_report(), (1, 2, 3))


class Checks(OutputScreenTest):
    def test_wide_pages(self):
        fit = b"A" * 32 + b"\r\n"
        wide = b"A" * 32 + b"B\r\n"
        blanks = b"A" * 32 + b"   \r\n"
        body = fit + blanks + fit + fit + wide + wide + fit + fit + fit + wide
        ed = self.open(header(1, 32, 2) + body)
        self.output(ed, "V")
        self.assertIn("3, 5,", ed.row(4))
        self.assertIn("5", ed.row(3))
        ed.keys("Tab")
        ed = self.open(HEADER_NEW + fit, name="ok.bse")
        self.output(ed, "v")
        self.assertIn("なし", ed.row(4))

    def test_remove_line_end_blanks(self):
        body = b"A  \r\nB\r\n   \r\nC \x0c"
        ed = self.open(HEADER_NEW + body)
        ed.keys("Down")
        self.output(ed, "X")
        self.assertIn("5", ed.row(23))
        ed.keys("Tab")
        self.assertEqual(ed.ask_report(), (1, 2, 1))
        self.save(ed)
        self.assertEqual(ed.read("doc.bse"), HEADER_NEW + b"A\r\nB\r\n\r\nC \x0c")


class Commands(OutputScreenTest):
    def test_copy_of_the_saved_file(self):
        names = ["doc.bse", "my doc;touch pwned.bse", "it's.bse", "$(touch pwned).bse"]
        for name in names:
            with self.subTest(name=name):
                ed = self.open(name=name)
                self.output(ed, "C", "copy of.bse")  # typed text stays as typed: two words
                ed.wait_for(catalogue_message(6).strip()[:4])
                ed.keys("Tab")
                self.output(ed, "c", "'copy of.bse'")
                ed.keys("Tab")
                self.assertEqual(ed.read("copy of.bse"), FOUR)
                self.assertFalse(os.path.exists(ed.path("pwned")))
                self.assertFalse(os.path.exists(ed.path("pwned.bse")))

    def test_printer_names_go_to_the_spooler_raw_as_brf(self):
        # A stand-in for the spooler, first on the path, records how it was called and what
        # it was given to print.
        fake = tempfile.mkdtemp(prefix="hapto-lp-")
        self.addCleanup(shutil.rmtree, fake, True)
        log = os.path.join(fake, "lp.log")
        printed = os.path.join(fake, "printed")
        with open(os.path.join(fake, "lp"), "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > %s\ncat -- "$4" > %s\n' % (log, printed))
        os.chmod(os.path.join(fake, "lp"), stat.S_IRWXU)
        old_path = os.environ.get("PATH", "")
        os.environ["PATH"] = fake + ":" + old_path
        try:
            ed = self.open()
        finally:
            os.environ["PATH"] = old_path
        # The embosser gets the body, every page ended by a form feed, and no BASE header.
        want = b"P1A\r\nP1B\r\nP1C\r\n\fP2A\r\nP2B\r\n\fP3A\r\nP3B\r\nP3C\r\n\fP4A\r\n\f"
        for typed in ("lpt1", "PRN"):
            with self.subTest(typed=typed):
                self.output(ed, "C", typed)
                ed.keys("Tab")
                with open(log) as f:
                    args = f.read().split("\n")[:4]
                self.assertEqual(args[:3], ["-o", "raw", "--"])
                self.assertFalse(os.path.exists(args[3]))  # removed after the copy
                with open(printed, "rb") as f:
                    brf = f.read()
                self.assertEqual(brf, want)
                os.remove(log)

    def test_directory_entry(self):
        ed = self.open(name="a b.bse")
        self.output(ed, "D")
        ed.wait_for("a b.bse")
        self.assertIn("%d" % len(FOUR), ed.screen())
        ed.type(" ")
        ed.wait_for(lambda s: "a b.bse" not in s.split("\n")[1])
        ed.keys("Tab")
        self.assertEqual(ed.ask_report(), (1, 1, 1))


if __name__ == "__main__":
    unittest.main()

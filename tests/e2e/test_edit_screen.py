"""The edit screen: moving, checked through the position report on row 22. The keys-to-position
tables are scenario folders of their own (scenarios/moving/line-and-column-moves-in-the-edit-screen
and page-boundaries-in-the-edit-screen); what is left here needs more than a folder says."""

import time
import unittest

from harness import EditorTest, HEADER_NEW, catalogue_message


def body_of(lines):
    return b"".join(lines)


# Two pages of 18 lines, then a page ended early by a form feed, then two short lines.
LINES = [b"A%02d BC DE\r\n" % i for i in range(36)] + [b"FF LINE\x0c", b"XYZ\r\n", b"LAST"]
DOC = HEADER_NEW + body_of(LINES)


class Moves(EditorTest):
    def setUp(self):
        self.ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        self.assertEqual(self.ed.ask_report(), (1, 1, 1))

    def test_limits_show_their_messages(self):
        self.ed.keys("Up")
        self.ed.wait_for(catalogue_message(73).strip()[:4])
        self.ed.keys("C-PageDown")
        self.ed.keys("Down")
        self.ed.wait_for(catalogue_message(75).strip()[:4])
        self.assertEqual(self.ed.ask_report(), (4, 2, 1))
        self.ed.keys("End", "Right")
        self.assertEqual(self.ed.ask_report(), (4, 2, 5))

    def test_reading_row_shows_kana(self):
        # Row 1 shows the reading: "A" reads as あ in the shipped dictionary.
        screen = self.ed.wait_for(lambda s: s.split("\n")[0].strip() != "")
        self.assertIn("あ", screen.split("\n")[0])


class BigDocument(EditorTest):
    def test_end_and_back_on_9999_pages(self):
        line = b"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF\r\n"
        doc = header(9999) + line * (18 * 9999)
        ed = self.editor("haptolt", ["big.bse"], files={"big.bse": doc})
        self.assertEqual(ed.ask_report(), (1, 1, 1))
        t0 = time.time()
        ed.keys("C-PageDown")
        self.assertEqual(ed.ask_report(), (10000, 1, 1))  # the empty position after the last line end
        ed.keys("Up")
        self.assertEqual(ed.ask_report(), (9999, 18, 1))
        ed.keys("PageUp")
        self.assertEqual(ed.ask_report(), (9999, 1, 1))
        ed.keys("C-PageUp")
        self.assertEqual(ed.ask_report(), (1, 1, 1))
        self.assertLess(time.time() - t0, 10)
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)


def header(pages):
    return b" " * 504 + b"%04d3218\r\n" % pages


if __name__ == "__main__":
    unittest.main()

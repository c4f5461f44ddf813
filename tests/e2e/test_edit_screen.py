"""The edit screen: every way of moving, checked through the position report on row 22."""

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

    def press(self, *keys):
        for k in keys:
            self.ed.keys(k)
        return self.ed.ask_report()

    def test_line_and_column_moves(self):
        cases = [
            (["Down", "Down", "Down"], (1, 4, 1)),
            (["End"], (1, 4, 10)),           # on the line ending, after 9 cells
            (["Right"], (1, 5, 1)),          # past the ending: next line, column 1
            (["Left"], (1, 4, 10)),          # before column 1: end of the previous line
            (["Home"], (1, 4, 1)),
            (["C-Right"], (1, 4, 5)),        # next word start
            (["C-Right"], (1, 4, 8)),
            (["C-Left"], (1, 4, 5)),
            (["Up"], (1, 3, 5)),             # Up keeps the column
            (["PageDown"], (2, 1, 1)),       # a page move starts at column 1
            (["PageUp"], (1, 1, 1)),
            (["C-PageDown"], (4, 2, 1)),     # the last line
            (["C-PageUp"], (1, 1, 1)),
        ]
        for keys, expect in cases:
            with self.subTest(keys=keys):
                self.assertEqual(self.press(*keys), expect)

    def test_page_boundaries(self):
        # Line 18 of page 1, then Down: line 1 of page 2.
        for _ in range(17):
            self.ed.keys("Down")
        self.assertEqual(self.ed.ask_report(), (1, 18, 1))
        self.assertEqual(self.press("Down"), (2, 1, 1))
        # Up from line 1 of a page goes to the last line of the previous page at column 1.
        self.ed.keys("End")
        self.assertEqual(self.press("Up"), (1, 18, 1))
        # The form feed line ends page 3 whatever its line number.
        self.assertEqual(self.press("C-PageDown", "Up", "Up"), (3, 1, 1))
        self.assertEqual(self.press("Down"), (4, 1, 1))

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

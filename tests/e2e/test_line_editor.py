"""The line editor and the search, typed into the real editor in tmux."""

import unittest

from harness import EditorTest, HEADER_NEW, catalogue_message, header


def doc(*lines):
    return HEADER_NEW + b"".join(lines)


class LineEditor(EditorTest):
    def start(self, body, settings=None, program="haptolt"):
        self.ed = self.editor(program, ["doc.bse"], files={"doc.bse": body}, settings=settings)
        self.assertEqual(self.ed.ask_report(), (1, 1, 1))
        return self.ed

    def saved(self):
        """Saves with F8 from wherever the editor is and returns the document's bytes."""
        self.ed.keys("F8")
        self.ed.wait_for(catalogue_message(8).strip()[:6])
        return self.ed.read("doc.bse")[len(HEADER_NEW):]

    def test_typing_cell_codes_at_the_end_and_on_the_next_line(self):
        ed = self.start(doc(b"AB\r\n", b"CD\r\n", b"EF"))
        ed.keys("Tab", "End")
        ed.type("XY")
        ed.keys("Down")
        ed.type("Z")  # Down keeps the column where it fits: after D
        ed.keys("Tab")
        self.assertEqual(self.saved(), b"ABXY\r\nCDZ\r\nEF")

    def test_overwrite_and_insert(self):
        ed = self.start(doc(b"ABD\r\n"))
        ed.keys("Tab", "Right")
        ed.type("x")  # lower case becomes the cell code X
        self.assertEqual(self.saved(), b"AXD\r\n")
        ed.keys("Tab", "Home", "Right", "IC")  # Ins: insert mode on
        ed.type("Q")
        self.assertEqual(self.saved(), b"AQXD\r\n")

    def test_chords_blanks_and_line_breaks(self):
        # Six-key entry from section 1 (f d s j k l = dots 1-6), indent 0.
        ed = self.start(doc(b"AB\r\n"), settings=b"-n1\n-i\n")
        ed.keys("Tab")
        ed.type("fd")
        ed.keys("Space")        # dots 1-2 (B) ended by the space key: the cell and a blank
        ed.type("fdsjkl")
        ed.keys("Enter")        # all six dots (=) ended by Enter: the cell, then a line break
        ed.type("j")
        ed.keys("C-j")          # dot 4 (@) ended by LF: the cell, then a page break
        self.assertEqual(self.saved(), b"B =\r\n@\x0cAB\r\n")
        self.assertEqual(ed.ask_report(), (2, 1, 1))

    def test_deleting_cells_joins_and_lines(self):
        ed = self.start(doc(b"ABC\r\n", b"DE\x0c", b"FG\r\n", b"HI\r\n"), settings=b"-n1\n")
        ed.keys("Tab", "End", "BSpace")          # C
        ed.keys("Home")
        ed.type("-")                             # "-" deletes the cell under the cursor: A
        ed.keys("End", "DC")                     # Del on the line end joins the next line
        ed.wait_for(catalogue_message(85).strip()[:6])
        ed.keys("End", "DC")                     # and on a page break
        ed.wait_for(catalogue_message(84).strip()[:6])
        ed.keys("Down", "C-Delete")              # the whole line HI goes
        self.assertEqual(self.saved(), b"BDEFG\r\n")

    def test_up_left_and_the_last_line(self):
        ed = self.start(doc(b"ABCDE\r\n", b"FG"))
        ed.keys("Tab", "Down", "Down")
        ed.wait_for(catalogue_message(111).strip()[:6])
        ed.keys("Home", "Left")                  # to the end of the line above
        ed.type("Z")
        ed.keys("Down", "End", "Up")             # Up: column 1 of the line above
        ed.type("Y")
        self.assertEqual(self.saved(), b"YBCDEZ\r\nFG")

    def test_timeout_adjustment_is_shown_on_row_22(self):
        ed = self.start(doc(b"AB\r\n"), settings=b"-a1000\n-s1\n")
        ed.keys("Tab", "PageDown")
        ed.wait_for(lambda s: "1005" in s.split("\n")[21])
        ed.keys("PageUp")
        ed.wait_for(lambda s: "1000" in s.split("\n")[21])

    def test_every_way_out_keeps_the_document(self):
        body = doc(b"AB\r\n", b"CD\r\n", b"EF\r\n")
        for way in ("Tab", "F2", "C-PageUp", "H"):
            with self.subTest(way=way):
                ed = self.start(body, settings=b"-n1\n")
                ed.keys("Tab", "Down", "End")
                ed.type("f")
                ed.keys(way)
                if way == "H":
                    ed.wait_for(catalogue_message(92).strip()[:6])
                    ed.keys("Enter")
                ed.keys("F2")
                self.assertEqual(self.saved(), b"AB\r\nCDA\r\nEF\r\n")
                ed.keys("Escape")
                self.assertEqual(ed.wait_exit(), 0)


class Search(EditorTest):
    BODY = doc(b"AB CD\r\n", b"XY CD\r\n", b"CD\r\n", b"QQ\r\n")

    def start(self, settings=None, body=None):
        self.ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": body or self.BODY},
                              settings=settings)
        self.assertEqual(self.ed.ask_report(), (1, 1, 1))
        return self.ed

    def search(self, pattern, key="Down", found=True):
        self.ed.keys("F4")
        self.ed.wait_for(catalogue_message(4).strip()[:6])
        self.ed.type(pattern)
        self.ed.keys(key)
        if not found:
            self.ed.wait_for(catalogue_message(124).strip()[:6])
        return self.ed.ask_report()

    def test_forward_backward_and_repeat(self):
        ed = self.start()
        self.assertEqual(self.search("CD"), (1, 1, 4))
        ed.keys("C-Down")  # the cursor's own cell counts: the same match
        self.assertEqual(ed.ask_report(), (1, 1, 4))
        ed.keys("Right", "C-Down")
        self.assertEqual(ed.ask_report(), (1, 2, 4))
        ed.keys("Right", "C-Down")
        self.assertEqual(ed.ask_report(), (1, 3, 1))
        ed.keys("Left", "C-Up")  # from the end of the line above, backwards
        self.assertEqual(ed.ask_report(), (1, 2, 4))

    def test_not_found_keeps_the_cursor(self):
        ed = self.start()
        ed.keys("Down", "Down", "Down", "Right")
        self.assertEqual(ed.ask_report(), (1, 4, 2))
        self.assertEqual(self.search("AB", found=False), (1, 4, 2))  # only before the cursor
        ed.keys("C-PageUp")
        # Backwards from the first line, with the pattern only further on.
        self.assertEqual(self.search("QQ", key="Up", found=False), (1, 1, 1))

    def test_restriction_to_first_lines(self):
        # Two lines per page (from the header): only lines 1 and 3 begin a page.
        ed = self.start(settings=b"-k2\n", body=header(2, 32, 2) + self.BODY[len(HEADER_NEW):])
        self.assertEqual(self.search("CD"), (1, 1, 4))
        ed.keys("Right", "C-Down")  # passes the match on line 2
        self.assertEqual(ed.ask_report(), (2, 1, 1))

    def test_repeat_before_any_pattern_does_nothing(self):
        ed = self.start()
        ed.keys("C-Down")
        ed.wait_for(catalogue_message(123).strip()[:6])
        self.assertEqual(ed.ask_report(), (1, 1, 1))

    def test_leaving_the_entry_with_tab_keeps_the_old_pattern(self):
        ed = self.start()
        self.assertEqual(self.search("XY"), (1, 2, 1))
        ed.keys("F4")
        ed.wait_for(catalogue_message(4).strip()[:6])
        ed.keys("Tab")
        ed.keys("C-PageUp", "C-Down")
        self.assertEqual(ed.ask_report(), (1, 2, 1))


if __name__ == "__main__":
    unittest.main()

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


class LongSession(EditorTest):
    def test_scripted_session_saves_exactly_what_was_written(self):
        # Four lines per page, six-key entry: cells are chords ended by ".".
        body = header(2, 32, 4) + b"AA\r\nBB\r\nCC\r\nDD\r\nEE\r\nFF\r\n"
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": body}, settings=b"-n1\n")
        ed.ask_report()
        ed.keys("Tab", "End")
        ed.type("f.")                   # AAA
        ed.keys("Enter")                # split after it: a new, empty line
        ed.type("fd.")                  # B on the new line
        ed.keys("Down")
        ed.type("f.")                   # overwrites the second B: BA
        ed.keys("Down", "Down", "Down")  # onto EE, the second line of page 2
        self.assertEqual(ed.ask_report(), (2, 2, 3))
        ed.keys("Up")                   # written back; column 1 of DD
        ed.type("s.")                   # dot 3 over the first D
        ed.keys("End", "DC")            # joins EE onto it
        ed.keys("Down", "C-Delete")     # FF goes; the empty end of the document is left
        ed.keys("Up", "C-j")            # a page break before 'DEE
        ed.keys("Tab", "C-PageDown", "Tab")
        ed.type("j.")                   # the last, empty position gets a cell
        ed.keys("Escape")
        ed.wait_for(catalogue_message(9).strip()[:4])
        ed.type("y")
        self.assertEqual(ed.wait_exit(), 0)
        # A page break right after a full page makes a page of its own: three pages.
        self.assertEqual(ed.read("doc.bse"),
                         header(3, 32, 4) + b"AAA\r\nB\r\nBA\r\nCC\r\n\x0c'DEE\r\n@")


class PatternEntry(EditorTest):
    BODY = doc(b"AB CD\r\n", b"XY ZW\r\n", b"CDX\r\n")

    def start(self, settings=None):
        self.ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": self.BODY},
                              settings=settings)
        self.ed.ask_report()
        return self.ed

    def entry(self):
        self.ed.keys("F4")
        self.ed.wait_for(catalogue_message(4).strip()[:6])

    def test_editing_the_pattern(self):
        ed = self.start()
        self.entry()
        ed.type("CDX")
        ed.keys("Left", "Left", "BSpace")   # Backspace at column 1 deletes C
        ed.keys("Down")                     # DX, forwards
        self.assertEqual(ed.ask_report(), (1, 3, 2))
        self.entry()
        ed.type("QQ")
        ed.keys("C-Delete")                 # the pattern is cleared
        ed.type("ZW")
        ed.keys("Down")
        self.assertEqual(ed.ask_report(), (1, 3, 2))  # ZW lies before the cursor: not found
        ed.keys("C-PageUp")
        self.entry()
        ed.type("ZW")
        ed.keys("Home", "DC", "End")        # Del at column 0: W
        ed.keys("Down")
        self.assertEqual(ed.ask_report(), (1, 2, 5))

    def test_up_searches_backwards_and_help_returns_to_the_entry(self):
        ed = self.start()
        ed.keys("C-PageDown")
        self.entry()
        ed.type("AB")
        ed.keys("F1")
        ed.wait_for(catalogue_message(92).strip()[:6])
        ed.keys("Enter")
        ed.wait_for(catalogue_message(4).strip()[:6])  # back in the entry
        ed.keys("Up")
        self.assertEqual(ed.ask_report(), (1, 1, 1))

    def test_enter_ends_a_chord_and_searches_in_six_key_entry(self):
        ed = self.start(settings=b"-n1\n")
        self.entry()
        ed.type("fd")                       # dots 1-2: B, ended by Enter
        ed.keys("Enter")
        self.assertEqual(ed.ask_report(), (1, 1, 2))

    def test_chord_and_blank_in_the_pattern(self):
        ed = self.start(settings=b"-n1\n")
        self.entry()
        ed.type("fd")
        ed.keys("Space")                    # B and a blank
        ed.type("kl")                       # dots 5-6 (;), ended by the arrow key below
        ed.keys("Down")
        # "B ;" is nowhere: the cursor stays and message 124 shows.
        ed.wait_for(catalogue_message(124).strip()[:6])
        self.assertEqual(ed.ask_report(), (1, 1, 1))


    def test_other_keys_of_the_entry(self):
        ed = self.start(settings=b"-n1\n-a1000\n-s1\n")
        self.entry()
        ed.type("fd")
        ed.keys("Space")                     # the pattern is "B "
        ed.keys("PageDown")                  # the time-out, shown on row 22
        ed.wait_for(lambda s: "1005" in s.split("\n")[21])
        ed.type("/")                         # no report in the entry: nothing happens
        ed.keys("C-Left", "Home")
        self.assertFalse(ed.dead())
        ed.keys("Escape")                    # ends the program; no search
        self.assertEqual(ed.wait_exit(), 0)


class TextModeKeys(EditorTest):
    def test_word_moves_long_line_jump_report_and_quit(self):
        long_line = b"A" * 40 + b"\r\n"
        ed = self.editor("haptolt", ["doc.bse"],
                         files={"doc.bse": doc(b"AB CD EF\r\n", long_line)})
        ed.ask_report()
        ed.keys("Tab", "C-Right", "C-Right")
        ed.type("X")                        # overwrites E
        ed.keys("C-Left")                   # back to the start of this word
        ed.type("Y")                        # overwrites the X
        ed.keys("Down", "C-End")            # the first cell past the line width (32)
        ed.type("Z")
        ed.type("/")                        # cell code "/" is typed in key entry mode 0
        ed.keys("C-q")                      # leaves the program; the line is written back
        ed.wait_for(catalogue_message(9).strip()[:4])
        ed.type("y")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertEqual(ed.read("doc.bse"),
                         doc(b"AB CD YF\r\n", b"A" * 32 + b"Z/" + b"A" * 6 + b"\r\n"))

    def test_position_report_in_six_key_entry(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": doc(b"ABC\r\n")},
                         settings=b"-n1\n")
        ed.ask_report()
        ed.keys("Tab", "Right", "Right")
        self.assertEqual(ed.ask_report(), (1, 1, 3))  # "/" is no dot key: the report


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

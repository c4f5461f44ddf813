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

    def test_overwrite_and_insert(self):
        ed = self.start(doc(b"ABD\r\n"))
        ed.keys("Tab", "Right")
        ed.type("x")  # lower case becomes the cell code X
        self.assertEqual(self.saved(), b"AXD\r\n")
        ed.keys("Tab", "Home", "Right", "IC")  # Ins: insert mode on
        ed.type("Q")
        self.assertEqual(self.saved(), b"AQXD\r\n")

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
                if way == "C-PageUp":
                    ed.keys("Enter")  # the settings screen asks for the time-out: kept
                ed.keys("F2")
                self.assertEqual(self.saved(), b"AB\r\nCDA\r\nEF\r\n")
                ed.keys("Escape")
                self.assertEqual(ed.wait_exit(), 0)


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

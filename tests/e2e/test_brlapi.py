"""hapto on a display that a real braille server drives: brltty with its virtual driver, whose
other end is the test."""

import os
import shutil
import time
import unittest

from brltty_display import BrlttyDisplay
from device import NABCC
from harness import HEADER_NEW, EditorTest, catalogue_message, visible_parts

CELLS = 40


def doc(*lines):
    return HEADER_NEW + b"".join(lines)


def dots_of(text, cursor=-1):
    """The dot sets the display shows for cell codes, with dots 7 and 8 on the cursor cell."""
    out = []
    for i, ch in enumerate(text.ljust(CELLS)[:CELLS]):
        v = NABCC.index(ch)
        cell = {dot + 1 for dot in range(6) if v & (1 << (5 - dot))}
        if i == cursor:
            cell |= {7, 8}
        out.append(cell)
    return out


def brltty_missing():
    if os.environ.get("HAPTO_HAVE_BRLAPI", "ON") == "OFF":
        return "hapto is built without BrlAPI (libbrlapi-dev was not found)"
    if shutil.which("brltty") is None:
        return "brltty is not installed (scripts/install-test-deps installs it)"
    return None


@unittest.skipIf(brltty_missing(), brltty_missing())
class BrlapiDisplayTest(EditorTest):
    def start(self, body, settings=b""):
        try:
            self.display = BrlttyDisplay(CELLS)
        except RuntimeError as e:
            self.skipTest("brltty cannot run here: %s" % e)
        self.addCleanup(self.display.close)
        self.ed = self.device_editor("brlapi:" + self.display.host, body, settings)
        return self.ed

    def press(self, command, shows):
        """Sends a key command of the display; the first line after it for which shows holds."""
        mark = self.display.mark()
        self.display.send(command)
        return self.display.wait_for(shows, since=mark)

    def saved(self):
        self.ed.keys("F8")
        self.ed.wait_for(catalogue_message(8).strip()[:6])
        return self.ed.read("doc.bse")[len(HEADER_NEW):]

    def test_line_cursor_and_routing_numbering(self):
        self.start(doc(b"ABCDEF\r\n", b"GH\r\n"))
        self.display.wait_for(lambda s: s == dots_of("ABCDEF", 0))
        # The virtual driver's "Route N" is the server's cell N counted from 0: the cell
        # N + 1 of the display, so column N.
        for command, column in (("Route 3", 3), ("Route 1", 1), ("Route 5", 5), ("Route 9", 6)):
            with self.subTest(command=command):
                self.press(command, lambda s, c=column: s == dots_of("ABCDEF", c))
        self.assertEqual(self.ed.ask_report(), (1, 1, 7))

    def test_chords_and_the_space_bar_write_into_the_document(self):
        self.start(doc(b"AB\r\n"), settings=b"-i\n-n1\n")
        self.display.wait_for(lambda s: s == dots_of("AB", 0))
        # Dots 1 4 5 (る, D): the edit screen goes into the line editor and inserts it.
        self.press("PassDots %d" % (1 | 8 | 16), lambda s: s == dots_of("DAB", 1))
        self.assertIn(catalogue_message(3).strip()[:6], self.ed.screen())
        self.press("PassDots 1", lambda s: s == dots_of("DAAB", 2))  # dot 1 (あ)
        # The dot 8 key alone is the space (the virtual driver passes dots 1-8 only; the space
        # bar's own bit is pinned in the unit tests).
        self.press("PassDots 128", lambda s: s == dots_of("DA AB", 3))
        self.assertEqual(self.saved(), b"DA AB\r\n")

    def test_line_keys_and_scrolling(self):
        self.start(doc(b"ABCDEF\r\n", b"GHIJ\r\n", b"KL\r\n"))
        self.display.wait_for(lambda s: s == dots_of("ABCDEF", 0))
        self.press("LnDn", lambda s: s == dots_of("GHIJ", 0))
        self.press("LnUp", lambda s: s == dots_of("ABCDEF", 0))
        # The window stops at column 0 (the line shown is the same, so nothing new is
        # written); a window to the right past the line's end goes on to the next line.
        self.display.send("FWinLt")
        # The virtual driver takes one command from what it reads at once.
        time.sleep(0.3)
        self.ed.wait_idle()
        self.press("FWinRt", lambda s: s == dots_of("GHIJ", 0))
        self.assertEqual(self.ed.ask_report(), (1, 2, 1))

    def test_a_server_that_ends_is_told_and_found_again_when_it_restarts(self):
        self.start(doc(b"ABCDEF\r\n", b"GH\r\n"))
        self.display.wait_for(lambda s: s == dots_of("ABCDEF", 0))
        number = self.display.number
        self.display.kill()
        self.ed.wait_for(visible_parts(catalogue_message(226))[0].strip())
        self.ed.wait_idle()
        # The editor wakes only for its tries, one every two seconds.
        self.assertLess(self.ed.wakeups(4.0), 12)
        self.ed.keys("F5", "Space")
        self.ed.wait_for(catalogue_message(229).strip())
        self.ed.keys("F2")
        # The keyboard works while the server is away.
        self.ed.keys("Down")
        self.assertEqual(self.ed.ask_report(), (1, 2, 1))
        # A restarted server gets the line back without a key, and its keys work again.
        try:
            self.display = BrlttyDisplay(CELLS, number)
        except RuntimeError as e:
            self.skipTest("brltty did not start again on its host: %s" % e)
        self.addCleanup(self.display.close)
        self.display.wait_for(lambda s: s == dots_of("GH", 0), timeout=10)
        self.ed.wait_for(visible_parts(catalogue_message(227))[0].strip())
        self.press("LnUp", lambda s: s == dots_of("ABCDEF", 0))
        self.ed.keys("F5", "Space")
        self.ed.wait_for(catalogue_message(68).strip())
        # A screen that does not wait on the display still finds the loss for its summary.
        self.display.kill()
        time.sleep(0.3)
        self.ed.keys("Space")
        self.ed.wait_for(catalogue_message(229).strip())
        self.assertMessageShown(self.ed.screen(), 226)


    def test_display_keys_on_the_settings_screen_are_not_kept_for_the_edit_screen(self):
        body = doc(b"ABCDEF\r\n", b"GH\r\n")
        self.start(body, settings=b"-i\n-n1\n")
        self.display.wait_for(lambda s: s == dots_of("ABCDEF", 0))
        self.ed.keys("F5")
        for command in ("LnDn", "Route 3", "FWinRt", "PassDots %d" % (1 | 8 | 16)):
            self.display.send(command)
            time.sleep(0.3)  # the virtual driver takes one command from what it reads at once
            self.ed.wait_idle()
        self.ed.keys("Tab")
        self.assertIn(catalogue_message(2).strip()[:6], self.ed.screen())
        self.assertEqual(self.ed.ask_report(), (1, 1, 1))
        self.ed.keys("Home")  # ends the report
        self.assertEqual(self.saved(), body[len(HEADER_NEW):])


if __name__ == "__main__":
    unittest.main()

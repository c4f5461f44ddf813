"""hapto with a braille display: devsim on the other end of the pseudo-terminal."""

import os
import re
import shutil
import tempfile
import time
import unittest

from device import Devsim, dots78
from harness import BIN_DIR, HEADER_NEW, EditorTest, catalogue_message, visible_parts

BLANK = " "


def doc(*lines):
    return HEADER_NEW + b"".join(lines)


def guide(n):
    """Guide n of the shipped guide catalogue, as cell codes."""
    with open(os.path.join(BIN_DIR, "HAPTO.gdc"), "rb") as f:
        raw = f.read()[514:]
    count, in_section = 0, False
    for line in raw.split(b"\n"):
        line = line.rstrip(b"\r")
        if not in_section:
            in_section = line.startswith(b"-#99")
            continue
        if line.startswith(b"##") or not line or line[0] < 0x20:
            continue
        m = re.match(rb"^\$\$[ \t]*(\d+)", line)
        if m:
            count = max(count, int(m.group(1)) - 1)
            continue
        count += 1
        if count == n:
            return line.decode("ascii")
    return None


def help_lines(mode):
    """The device help lines of a screen mode, as cell codes."""
    with open(os.path.join(BIN_DIR, "HAPTO.gdc"), "rb") as f:
        raw = f.read()[514:]
    out, inside = [], False
    for line in raw.split(b"\n"):
        line = line.rstrip(b"\r")
        if line.startswith(b"-#"):
            if inside:
                break
            inside = line[2:].decode() == str(mode)
            continue
        if inside and not line.startswith(b"##"):
            out.append(line.decode("ascii"))
            if b"1111111111" in line:
                break
    return out


def padded(text, n=46):
    return (text + BLANK * n)[:n]


class Device(EditorTest):
    def start(self, body, settings=b"", cells=46, args=("doc.bse",)):
        self.sim = Devsim(cells)
        self.addCleanup(self.sim.close)
        self.ed = self.device_editor(self.sim.pty, body, settings, args)
        return self.ed

    def send(self, *commands):
        """Sends display keys one by one, each after the editor has taken the last."""
        for c in commands:
            self.sim.send(c)
            self.sim.settle(0.15)
            self.ed.wait_idle()

    def report(self):
        """The position report; the display keeps it until a key, which the report takes."""
        rep = self.ed.ask_report()
        self.send("raw 00")
        return rep

    def title(self, n):
        """Whether the screen shows message n, judged by its start."""
        return catalogue_message(n).strip()[:6] in self.ed.screen()

    def saved(self):
        self.ed.keys("F8")
        self.ed.wait_for(catalogue_message(8).strip()[:6])
        return self.ed.read("doc.bse")[len(HEADER_NEW):]

    def test_first_line_at_start_and_closing_guide_at_the_end(self):
        ed = self.start(doc(b"ABC\r\n", b"DE\r\n"))
        first = self.sim.wait_for(lambda s: s.cursor == 0)
        self.assertEqual(first.text, padded("ABC"))
        self.assertEqual(first.variant, 0)
        mark = self.sim.mark()
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        self.sim.settle()
        end = self.sim.shown[mark:]
        blank = [i for i, s in enumerate(end) if s.text == padded("")]
        self.assertTrue(blank, end)
        closing = [s for s in end[blank[0]:] if s.text == padded(guide(1))]
        self.assertTrue(closing, end)
        self.assertEqual(closing[-1].cursor, -1)
        self.assertEqual(end[-1].text, padded(guide(1)))

    def test_cursor_window_for_column_50(self):
        line = b"ABCDEFGHIJ" * 6
        ed = self.start(doc(line + b"\r\n"))
        self.sim.wait_for(lambda s: s.cursor == 0)
        self.send("scroll right", "cursor right", "cursor right", "cursor right", "cursor right")
        shown = self.sim.settle()
        self.assertEqual(shown.cursor, 4)
        self.assertEqual(shown.text, padded(line[46:].decode()))
        self.assertTrue(shown.end)  # past the line width of 32
        self.assertEqual(self.report(), (1, 1, 51))

    def test_routing_key_past_the_end_of_a_short_line(self):
        ed = self.start(doc(b"ABCDEF\r\n", b"GH\r\n"))
        self.sim.wait_for(lambda s: s.cursor == 0)
        self.send("route 10")
        self.assertEqual(self.sim.settle().cursor, 6)
        self.assertEqual(self.report(), (1, 1, 7))
        self.send("route 3")
        self.assertEqual(self.sim.settle().cursor, 2)
        self.assertEqual(self.report(), (1, 1, 3))

    def test_braille_keys_write_into_the_document(self):
        # Chords, or cell codes typed on the keyboard, where the space key enters no blank in
        # the line editor (the edit screen inserts blanks).
        for entry, result in ((b"-n1\n", b"DA AB\r\n"), (b"-n0\n", b"DAAB\r\n")):
            with self.subTest(entry=entry):
                ed = self.start(doc(b"AB\r\n"), settings=b"-i\n" + entry)
                self.sim.wait_for(lambda s: s.cursor == 0)
                self.send("dots 145")  # る (D) on the edit screen: into the line editor, written
                self.assertTrue(self.title(3), ed.screen())
                shown = self.sim.settle()
                self.assertEqual(shown.text[:3], "DAB")
                self.assertEqual(shown.cursor, 1)
                self.send("dots 1", "dots 8")  # あ, then the dot 8 key alone: a blank
                self.assertEqual(self.saved(), result)
                ed.close()

    def test_dot_7_is_enter_and_dot_8_is_space_on_the_edit_screen(self):
        ed = self.start(doc(b"ABCD\r\n"), settings=b"-i\n")
        self.sim.wait_for(lambda s: s.cursor == 0)
        self.send("route 3", "dots 8")
        self.assertEqual(self.saved(), b"AB CD\r\n")
        ed.keys("F2")
        self.send("route 4", "dots 7")
        self.assertEqual(self.saved(), b"AB \r\nCD\r\n")

    def test_function_keys_change_screens(self):
        ed = self.start(doc(b"AB\r\n"))
        self.sim.wait_for(lambda s: s.cursor == 0)
        for command, title in (("fn F3", 3), ("fn F2", 2), ("fn F4", 4), ("fn F2", 2)):
            self.send(command)
            self.assertTrue(self.title(title), ed.screen())
        for command, mode in (("fn F5", 5), ("fn F6", 6)):
            self.send(command)
            self.assertTrue(self.title(mode), ed.screen())
            # The keyboard leaves them as well.
            ed.keys("F2")
            self.assertTrue(self.title(2), ed.screen())

    def test_display_keys_act_on_the_screen_that_shows_or_are_dropped(self):
        # On screens that read their keys from the keyboard the display's keys are never kept:
        # back on the edit screen none of them breaks the line or moves the cursor.
        keys = ("edit enter", "cursor down", "cursor right", "cursor report", "cursor star",
                "route 1", "scroll right", "dots 145", "dots 8", "edit del", "edit bs")
        body = doc(b"ABCD\r\n", b"EF\r\n")
        for screen, leave in (("F7", "Enter"), ("F5", "Tab"), ("F6", "Tab")):
            with self.subTest(screen=screen):
                ed = self.start(body, settings=b"-i\n")
                self.sim.wait_for(lambda s: s.cursor == 0)
                ed.keys(screen)
                self.send(*keys)
                ed.keys(leave)
                self.assertTrue(self.title(2), ed.screen())
                self.assertEqual(self.report(), (1, 1, 1))
                self.assertEqual(self.saved(), body[len(HEADER_NEW):])
                ed.close()

    def test_display_function_keys_switch_screens_from_settings_and_output(self):
        ed = self.start(doc(b"AB\r\n"))
        self.sim.wait_for(lambda s: s.cursor == 0)
        ed.keys("F5")
        for command, title in (("fn F6", 6), ("fn F5", 5), ("fn F2", 2), ("fn F6", 6),
                               ("fn F3", 3)):
            self.send(command)
            self.assertTrue(self.title(title), (command, ed.screen()))
        # Enter from the display on the output screen answers as the keyboard's does.
        ed.keys("F6")
        self.send("edit tab")
        self.assertTrue(self.title(2), ed.screen())

    def test_the_report_key_never_writes_a_cell_with_typed_cell_codes(self):
        ed = self.start(doc(b"ABC\r\n"), settings=b"-i\n-n0\n")
        self.sim.wait_for(lambda s: s.cursor == 0)
        self.send("route 2")
        ed.keys("F3")
        self.assertTrue(self.title(3), ed.screen())
        self.send("cursor report")
        shown = self.sim.settle()
        self.assertEqual(shown.text, padded("ABC P1L1C2"))
        self.assertEqual(ed.report(), (1, 1, 2))
        self.send("raw 00")
        self.assertEqual(self.sim.settle().text[:3], "ABC")
        ed.type("/")  # typed on the keyboard, the same character is a cell code
        self.assertEqual(self.saved(), b"A/BC\r\n")

    def test_scrolling_stops_at_column_0_and_goes_down_past_the_end(self):
        ed = self.start(doc(b"ABCDEF\r\n", b"GHIJ\r\n"))
        self.sim.wait_for(lambda s: s.cursor == 0)
        self.send("scroll left")
        shown = self.sim.settle()
        self.assertEqual((shown.cursor, shown.text), (0, padded("ABCDEF")))
        self.assertEqual(self.report(), (1, 1, 1))
        self.send("scroll right")
        shown = self.sim.settle()
        self.assertEqual((shown.cursor, shown.text), (0, padded("GHIJ")))
        self.assertEqual(self.report(), (1, 2, 1))

    def test_header_variant_1_carries_the_cursor_dots(self):
        ed = self.start(doc(b"ABCDEF\r\n"), settings=b"-w\n", cells=20)
        self.sim.wait_for(lambda s: s.variant == 1 and s.cursor == 0)
        self.send("route 4")
        shown = self.sim.settle()
        self.assertEqual(shown.variant, 1)
        self.assertEqual(dots78(shown.unicode), [3])
        self.assertEqual(shown.text[:6], "ABCDEF")

    def test_guides_shorter_and_longer_than_the_display(self):
        ed = self.start(doc(b"AB\r\n"), settings=b"-z12\n", cells=12)
        self.sim.wait_for(lambda s: s.cursor == 0)
        self.assertGreater(len(guide(2)), 12)
        self.assertLess(len(guide(1)), 12)
        ed.keys("Tab")
        ed.type("C")
        ed.keys("Escape")  # a changed document: the save question's guide, cut to 12
        self.sim.wait_for(lambda s: s.text == guide(2)[:12])
        mark = self.sim.mark()
        ed.type("n")
        ed.wait_exit()
        self.sim.wait_for(lambda s: s.text == padded(guide(1), 12), since=mark)

    def test_help_is_browsed_on_the_display(self):
        ed = self.start(doc(b"AB\r\n"))
        self.sim.wait_for(lambda s: s.cursor == 0)
        lines = help_lines(2)
        self.assertGreater(len(lines), 2)
        self.send("fn F1")
        self.assertEqual(self.sim.settle().text, padded(lines[0]))
        self.send("cursor down")
        self.assertEqual(self.sim.settle().text, padded(lines[1]))
        for _ in lines[2:]:
            self.send("cursor right")
        self.assertEqual(self.sim.settle().text, padded(lines[-1]))  # the closing line
        self.send("cursor down")  # and round to the first again
        self.assertEqual(self.sim.settle().text, padded(lines[0]))
        self.send("cursor down", "cursor up")
        self.assertEqual(self.sim.settle().text, padded(lines[0]))
        self.send("edit enter")  # another key ends the browsing: the help's closing guide
        self.assertEqual(self.sim.settle().text, padded(guide(11)))
        self.send("edit enter")  # and one more ends the help page
        self.assertTrue(self.title(93), ed.screen())

    def test_broken_packets_give_nothing(self):
        ed = self.start(doc(b"ABCDEF\r\n"))
        self.sim.wait_for(lambda s: s.cursor == 0)
        # A routing packet whose third byte is wrong, then five bytes of one alone.
        self.send("raw 00 00 00 00 00 00 04 05 00", "raw 00 00 F0 00 00")
        self.assertEqual(self.report(), (1, 1, 1))
        self.send("wait 200", "route 5")
        self.assertEqual(self.sim.settle().cursor, 4)
        self.assertEqual(self.report(), (1, 1, 5))

    def test_position_report_on_the_display(self):
        ed = self.start(doc(b"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n"), cells=40,
                        settings=b"-z40\n")
        self.sim.wait_for(lambda s: s.cursor == 0)
        self.send("route 3", "cursor report")  # the display's own key for the report
        shown = self.sim.settle()
        self.assertEqual(shown.text, padded("ABCDEFGHIJKLMNOPQRSTUVWXYZAB P1L1C3", 40))
        self.assertEqual(shown.cursor, -1)
        self.assertEqual(ed.report(), (1, 1, 3))
        self.send("raw 00")  # any key of the display ends it: the line again
        shown = self.sim.settle()
        self.assertEqual((shown.cursor, shown.text[:3]), (2, "ABC"))

    def test_hidden_reading_while_the_display_is_on(self):
        ed = self.start(doc(b"ABC\r\n"), settings=b"-e\n")
        self.sim.wait_for(lambda s: s.cursor == 0)
        self.assertEqual(ed.row(1).strip(), "")
        self.send("route 2")
        self.assertEqual(ed.row(1).strip(), "")
        self.assertEqual(self.sim.settle().cursor, 1)

    def test_settings_r_closes_and_R_opens_the_link(self):
        ed = self.start(doc(b"ABC\r\n"))
        self.sim.wait_for(lambda s: s.cursor == 0)
        ed.keys("F5")
        mark = self.sim.mark()
        ed.type("r")
        ed.wait_for(catalogue_message(63).strip())  # after the closing guide's pause
        closing = self.sim.wait_for(lambda s: s.text == padded(guide(1)), since=mark)
        self.assertEqual(closing.cursor, -1)
        ed.keys("Space")  # the summary: the display is off
        self.assertIn(catalogue_message(67).strip(), ed.screen())
        ed.type("R")
        ed.wait_for(catalogue_message(64).strip())
        ed.keys("Tab")
        # Back on the edit screen the display shows the line again and takes its keys.
        self.sim.wait_for(lambda s: s.text == padded("ABC") and s.cursor == 0)
        self.send("route 3")
        self.assertEqual(self.report(), (1, 1, 3))

    def test_a_display_that_goes_away_is_closed_and_the_user_told(self):
        # The device path is a link that a second display takes over, as a cable put back in.
        where = tempfile.mkdtemp(prefix="hapto-display-")
        self.addCleanup(shutil.rmtree, where, ignore_errors=True)
        device = os.path.join(where, "display")
        self.sim = Devsim()
        self.addCleanup(self.sim.close)
        os.symlink(self.sim.pty, device)
        ed = self.ed = self.device_editor(device, doc(b"ABC\r\n"))
        self.sim.wait_for(lambda s: s.cursor == 0)
        self.sim.close()  # devsim quits: the far end of the line is gone
        ed.wait_for(visible_parts(catalogue_message(225))[0].strip())
        ed.wait_idle()
        # Nothing is left to wait on but the keyboard: the editor sleeps.
        self.assertLess(ed.wakeups(1.5), 5)
        ed.keys("F5", "Space")
        ed.wait_for(catalogue_message(228).strip())
        self.assertNotIn(catalogue_message(68).strip(), ed.screen())
        self.assertLess(ed.wakeups(1.0), 5)
        ed.keys("F2", "Tab")
        ed.type("D")  # the keyboard goes on as without a display
        ed.keys("F5")
        # R opens the link again on the display that is there now.
        self.sim = Devsim()
        self.addCleanup(self.sim.close)
        os.unlink(device)
        os.symlink(self.sim.pty, device)
        ed.type("R")
        ed.wait_for(catalogue_message(64).strip())
        ed.keys("Tab")
        self.sim.wait_for(lambda s: s.text == padded("DBC") and s.cursor == 0)
        self.send("cursor right")
        self.assertEqual(self.report(), (1, 1, 2))
        self.assertEqual(self.saved(), b"DBC\r\n")

    def test_device_input_off_drops_the_display_keys(self):
        ed = self.start(doc(b"ABCDEF\r\n"))
        self.sim.wait_for(lambda s: s.cursor == 0)
        ed.keys("F5")
        ed.type("t")
        self.assertIn(catalogue_message(65).strip(), ed.screen())
        ed.keys("Tab")
        self.send("route 5")
        self.assertEqual(ed.ask_report(), (1, 1, 1))  # the routing key went nowhere
        ed.keys("Home")  # the report stays until a key of the keyboard, which it takes
        ed.keys("F5")
        ed.type("T")
        self.assertIn(catalogue_message(66).strip(), ed.screen())
        ed.keys("Tab")
        self.send("route 5")
        self.assertEqual(self.report(), (1, 1, 5))

    def test_a_minute_of_noise_from_the_display_while_keys_are_typed(self):
        """Random bytes, cut-off packets and bursts larger than the receive ring: no crash, the
        editor answers the keyboard, the display keeps showing the line, the document stays."""
        import random
        body = doc(b"ABCDEFGH\r\n", b"IJKL\r\n")
        ed = self.start(body)
        self.sim.wait_for(lambda s: s.cursor == 0)
        rng = random.Random(17)
        # No 0xF0 anywhere: no noise lines up into a whole packet, so none may change anything.
        noise = [b for b in range(256) if b != 0xF0]

        def burst(n):
            return " ".join("%02X" % rng.choice(noise) for _ in range(n))

        deadline = time.time() + 60
        moves = 0
        while time.time() < deadline:
            kind = rng.randrange(3)
            if kind == 0:
                self.sim.send("raw " + burst(rng.randrange(1, 9)))
            elif kind == 1:
                # The start of a real packet, cut off; the pause lets it be dropped as
                # unfinished instead of being completed by the next noise.
                self.sim.send("raw 00 00 F0 00 00 " + burst(rng.randrange(0, 3)))
                time.sleep(0.15)
            else:
                self.sim.send("raw " + burst(1500))
            if rng.randrange(4) == 0:
                ed.keys(rng.choice(["Right", "Left", "Down", "Up"]))
                moves += 1
            time.sleep(0.05)
        self.assertGreater(moves, 10)
        self.sim.send("wait 200")
        ed.keys("C-PageUp")
        self.assertEqual(ed.ask_report(), (1, 1, 1))
        ed.keys("Right")  # ends the report on the display; then one cell on
        ed.keys("Right")
        self.assertEqual(ed.ask_report(), (1, 1, 2))
        ed.keys("Home")  # ends the report: the display shows the line again
        shown = self.sim.settle()
        self.assertEqual(shown.text[:8], "ABCDEFGH")
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)  # nothing changed: no save question
        self.assertEqual(ed.read("doc.bse"), body)

    def test_a_port_that_cannot_be_opened_leaves_the_display_off(self):
        self.sim = None
        ed = self.editor("hapto", ["doc.bse"], files={"doc.bse": doc(b"AB\r\n")},
                         settings=b"-x\n-c /nonexistent/tty\n")
        # The keyboard drives the editor as without a display.
        ed.keys("Tab")
        ed.type("C")
        ed.keys("F8")
        ed.wait_for(catalogue_message(8).strip()[:6])
        self.assertEqual(ed.read("doc.bse")[len(HEADER_NEW):], b"CB\r\n")


if __name__ == "__main__":
    unittest.main()

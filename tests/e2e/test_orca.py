"""What a blind user hears: the editor in a real terminal, read by a real screen reader (Orca),
in Japanese. One screen reader stack serves the whole class; each test runs the editor anew."""

import time
import unittest

from harness import HEADER_NEW, catalogue_message
from screen_reader import ScreenReader

# Kana, a blank, a number, a double blank, letters after the foreign-letter sign and a prefix
# sound (ぎぇ) and a vowel with its small vowel (うぁ), each two cells.
LINE1 = b"KOREWA #ABC  ;,USA ^$5A"
DOC = HEADER_NEW + LINE1 + b"\r\nSECOND LINE\r\nA\r\n"


def said(texts):
    return " ".join(texts)


def spoken(text):
    """A message as the voice is given it: ASCII punctuation is named, so only the words."""
    return text.strip()


class ScreenReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sr = ScreenReader()
        cls.sr.start()

    @classmethod
    def tearDownClass(cls):
        cls.sr.close()

    def tearDown(self):
        self.sr.close_editor()

    def open(self, doc=DOC):
        return self.sr.open("haptolt", ["doc.bse"], files={"doc.bse": doc})

    def assertNoEnglishMarks(self, texts):
        for word in ("black", "square", "diamond"):
            self.assertNotIn(word, said(texts))


class Reading(ScreenReaderTest):
    def test_start_up_reads_the_first_line(self):
        texts = self.open()
        # Orca may first say something of the new window ("newline"), and a slow editor (the
        # sanitizer build) draws its line after that has gone quiet: keep listening, without a
        # key, until the line is heard or the time is up.
        deadline = time.time() + 20
        while "なたちらそあ" not in said(texts) and time.time() < deadline:
            texts = texts + self.sr.heard(quiet=1.0)
        # The blanks are pauses; the number sign and the digits are read as such.
        self.assertIn("なたちらそあ 数123", said(texts))
        self.assertIn("ぎぇうぁ", said(texts))
        self.assertNoEnglishMarks(texts)

    def test_right_and_left_speak_the_cell_under_the_cursor(self):
        self.open()
        # Each cell its own reading: kana, the blank, the number sign and the digits, both
        # places of the double blank, the foreign-letter signs and letters, the two cells of a
        # prefix sound.
        expected = ["た", "ち", "ら", "そ", "あ", "スペース", "数", "1", "2", "3", "スペース",
                    "スペース", "テン、", "六", "U", "S", "A", "スペース", "ぎ", "ぇ", "う", "ぁ"]
        heard = [said(self.sr.key("Right")) for _ in expected]
        self.assertEqual(heard, expected)
        heard = [said(self.sr.key("Left")) for _ in range(4)]
        self.assertEqual(heard, ["う", "ぇ", "ぎ", "スペース"])

    def test_down_speaks_the_new_line(self):
        self.open()
        self.sr.keys("Right", "Right", "Right")
        # Onto the one-cell line: the cursor comes to its end, the screen reader reads it.
        self.sr.key("Down", expect=False)
        self.assertEqual(said(self.sr.key("Down")), "あ")

    def test_an_idle_editor_says_nothing(self):
        self.open()
        self.assertEqual(self.sr.heard(quiet=3), [])


class LineEditor(ScreenReaderTest):
    def test_typing_a_cell_speaks_the_new_cell_only(self):
        self.open()
        self.sr.key("Tab")  # the line editor
        self.sr.key("End")
        self.assertEqual(self.sr.type("k"), ["な"])
        self.assertEqual(self.sr.type("a"), ["あ"])


class Messages(ScreenReaderTest):
    def test_a_notice_is_spoken_once(self):
        self.open()
        notice = catalogue_message(87).strip()
        self.assertIn(notice, said(self.sr.key("Return")))  # a line break
        self.assertNotIn(notice, said(self.sr.key("Right")))

    def test_the_help_page_and_back(self):
        self.open()
        self.sr.keys("Right", "Right")
        texts = self.sr.key("F1")
        self.assertIn("ヘルプ", said(texts))
        self.assertIn(spoken(catalogue_message(92).split("。")[0]), said(texts))
        # Any key returns to the edit screen, which reads its line again.
        self.assertIn("なたちらそあ", said(self.sr.key("Down")))

    def test_the_save_question(self):
        self.open()
        self.sr.key("Return")
        question = spoken(catalogue_message(9).split("?")[0])
        self.assertIn(question, said(self.sr.key("Escape")))
        # Another key goes back to editing; the question is not heard again.
        self.assertNotIn(question, said(self.sr.key("Right", expect=False)))


if __name__ == "__main__":
    unittest.main()

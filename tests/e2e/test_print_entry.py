"""Print into braille in the editor: a Japanese sentence typed at the line editor's Ctrl+T
prompt (UTF-8, as an input method sends it), and a print text file inserted from the output
screen's T, each one step of the history. The braille is what haptoconv makes of the same
text, so these cases check the editor's part, not the translator's rules."""

import os
import subprocess
import tempfile
import unittest

from harness import BIN_DIR, EditorTest, HEADER_NEW, catalogue_message, visible_parts

DOC = HEADER_NEW + b"AB\r\nCD\r\n"
SENTENCE = "点字の本を読む。"


def translated(text, indent, kana=False):
    """haptoconv's braille lines for a print text (or kana), as BASE body bytes."""
    with tempfile.TemporaryDirectory() as d:
        src, out = os.path.join(d, "in.txt"), os.path.join(d, "out.bse")
        with open(src, "w", encoding="utf-8") as f:
            f.write(text)
        subprocess.run([os.path.join(BIN_DIR, "haptoconv"), "--indent", str(indent)]
                       + (["--kana"] if kana else []) + [src, out],
                       check=True, capture_output=True)
        with open(out, "rb") as f:
            return f.read()[514:]


def have_analyser():
    try:
        translated("本\n", 0)
        return True
    except subprocess.CalledProcessError:
        return False


@unittest.skipUnless(os.path.exists(os.path.join(BIN_DIR, "haptoconv")), "haptoconv not built")
class PrintEntry(EditorTest):
    def setUp(self):
        if not have_analyser():
            self.skipTest("MeCab or its dictionary is not installed (mecab-ipadic-utf8)")

    def shown(self, ed, n):
        return all(p.strip() in ed.screen() for p in visible_parts(catalogue_message(n)))

    def prompt(self, ed, text):
        ed.keys("C-t")
        ed.wait_for(visible_parts(catalogue_message(248))[0].strip())
        ed.tmux("send-keys", "-t", "e2e", "-l", text)
        ed.wait_idle()

    def saved(self, ed):
        ed.keys("Tab", "F8")
        ed.wait_for(visible_parts(catalogue_message(8))[0].strip())
        return ed.read("doc.bse")[514:]

    def test_a_typed_sentence_goes_into_the_line_and_one_undo_takes_it_back(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        ed.keys("Tab", "Right")
        self.prompt(ed, SENTENCE)
        ed.keys("Enter")
        cells = translated(SENTENCE + "\n", 0).rstrip(b"\r\n")
        self.assertTrue(cells)
        self.assertEqual(self.saved(ed), b"A" + cells + b"B\r\nCD\r\n")
        ed.keys("Tab", "C-z", "Tab")
        self.assertEqual(self.saved(ed), b"AB\r\nCD\r\n")

    def test_the_analyser_is_loaded_at_the_first_sentence_not_at_start_up(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})

        def mapped():
            """The analyser's library, and its dictionary (sys.dic), in the editor's memory."""
            with open("/proc/%s/maps" % ed._pids()[0]) as f:
                maps = f.read()
            return "libmecab" in maps, "sys.dic" in maps

        self.assertEqual(mapped(), (False, False))
        ed.keys("Tab")
        self.prompt(ed, SENTENCE)
        ed.keys("Enter")
        self.assertEqual(mapped(), (True, True))

    def test_esc_at_the_prompt_gives_up_at_once(self):
        # Esc alone, with no Enter after it; an arrow key's sequence starts with Esc too, and
        # none of it is left behind as keys for the line editor.
        for key in ("Escape", "Up"):
            with self.subTest(key=key):
                ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
                ed.keys("Tab")
                self.prompt(ed, SENTENCE)
                ed.keys(key)
                ed.wait_for("点訳をやめました")
                self.assertEqual(self.saved(ed), b"AB\r\nCD\r\n")

    def test_a_text_file_is_inserted_before_the_line_and_undone_in_one_step(self):
        text = "点字図書館へ行こう。\n今日はいい天気です。\n"
        files = {"doc.bse": DOC, "book.txt": text.encode("utf-8")}
        ed = self.editor("haptolt", ["doc.bse"], files=files)
        ed.keys("Down", "F6", "t")
        ed.type("book.txt")
        ed.keys("Enter")
        ed.keys("Enter")  # the result step's key
        self.assertEqual(self.saved(ed), b"AB\r\n" + translated(text, 0) + b"CD\r\n")  # indent setting 0
        ed.keys("Tab", "C-z")
        self.assertEqual(self.saved(ed), b"AB\r\nCD\r\n")

    def test_a_character_with_no_braille_form_is_reported_with_its_place(self):
        files = {"doc.bse": DOC, "book.txt": "本\u2603\n".encode("utf-8")}
        ed = self.editor("haptolt", ["doc.bse"], files=files)
        ed.keys("F6", "t")
        ed.type("book.txt")
        ed.keys("Enter")
        ed.wait_for("U+2603")
        self.assertIn("1 ページ 1 行", ed.screen())

    def test_a_shift_jis_or_utf8_file_only_else_nothing_is_inserted(self):
        files = {"doc.bse": DOC, "book.txt": b"\x82\xa0\xff\xff\n"}
        ed = self.editor("haptolt", ["doc.bse"], files=files)
        ed.keys("F6", "t")
        ed.type("book.txt")
        ed.keys("Enter")
        ed.wait_for("UTF-8")
        ed.keys("Enter")
        self.assertEqual(self.saved(ed), b"AB\r\nCD\r\n")

    def test_the_user_dictionary_beside_the_program_overrides_the_analyser(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        with open(os.path.join(ed.bin, "HAPTO.udc"), "w", encoding="utf-8") as f:
            f.write("# readings\n本,ほむ\n")
        ed.keys("Tab")
        self.prompt(ed, "本")
        ed.keys("Enter")
        self.assertEqual(self.saved(ed), translated("ほむ\n", 0, kana=True).rstrip(b"\r\n") + b"AB\r\nCD\r\n")


if __name__ == "__main__":
    unittest.main()

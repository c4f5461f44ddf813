"""The kana text that haptoconv writes is what the editor shows on its reading row."""

import os
import subprocess
import tempfile
import unicodedata
import unittest

from harness import BIN_DIR, EditorTest

SAMPLE = os.path.join(os.path.dirname(__file__), "../../data/sample.bse")


def as_on_screen(text):
    """The row as tmux shows it: the blank's mark and the double blank's two places are written
    as full-width spaces; an East Asian ambiguous character takes one column there, and the
    editor moves on to where the next character belongs, which leaves one blank."""
    text = text.replace("  \u25c6", "\u3000\u3000").replace("\u25a0", "\u3000")
    text = text.replace("\u25c6", "\u3000")
    return "".join(c + (" " if unicodedata.east_asian_width(c) == "A" else "") for c in text).rstrip()


class KanaText(EditorTest):
    def test_sample_reads_as_the_editor_shows_it(self):
        program = os.path.join(BIN_DIR, "haptoconv")
        if not os.path.exists(program):
            self.skipTest("haptoconv not built")
        with open(SAMPLE, "rb") as f:
            sample = f.read()
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "sample.txt")
            subprocess.run([program, SAMPLE, out], check=True)
            with open(out, encoding="utf-8") as f:
                pages = f.read().split("\n\n")
        lines = [line for page in pages for line in page.split("\n") if line != ""]
        self.assertGreater(len(pages), 1)
        self.assertGreater(len(lines), 40)

        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": sample})
        for number, line in enumerate(lines, 1):
            with self.subTest(line=number):
                self.assertEqual(ed.row(1).rstrip(), as_on_screen(line))
            ed.keys("Down")


if __name__ == "__main__":
    unittest.main()

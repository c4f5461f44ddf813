"""Every guide and device help line of the guide catalogue says in braille what the kana
comment above it says. The comments are katakana written as the braille reads (word spaces,
ー for long vowels); digits and Latin letters are allowed. Comments of any other kind are
notes, not a line's kana, and are not checked."""

import os
import re
import unittest

GDC = os.environ.get("HAPTO_GDC", os.path.join(os.path.dirname(__file__), "../../data/HAPTO.gdc"))

# Cell codes of the kana (the cells of the a-, i-, u-, e- and o-rows).
PLAIN = dict(zip(
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン",
    "ABCFI*<%$[:\\?]WORNQTKLMPSUVX&!Z(Y=)/+>EHDGJ'90"))
PLAIN.update({"ッ": "1", "ー": "3", "?": "5", "？": "5", " ": " "})
VOICED = dict(zip("ガギグゲゴザジズゼゾダヂヅデドバビブベボヴ", "カキクケコサシスセソタチツテトハヒフヘホウ"))
SEMI = dict(zip("パピプペポ", "ハヒフヘホ"))
ROWS = "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモラリルレロ"
SMALL_Y = {"ャ": 0, "ュ": 2, "ョ": 4}
# Sounds written with a small vowel: the 特殊音符 (dots 2-6) or the 拗音符 with a kana.
SMALL_VOWEL_SOUNDS = {"ファ": "5U", "フィ": "5V", "フェ": "5&", "フォ": "5!", "ウィ": "5B",
                      "ウェ": "5F", "ウォ": "5I", "ティ": "@R", "ディ": "^R"}
DIGITS = "JABCDEFGHI"  # 0-9 after the number sign
A_RA_ROWS = "アイウエオラリルレロ"  # a kana of these rows after a number takes a つなぎ符


def kana_cell(k):
    if k in PLAIN:
        return PLAIN[k]
    if k in VOICED:
        return '"' + PLAIN[VOICED[k]]
    if k in SEMI:
        return "," + PLAIN[SEMI[k]]
    raise KeyError(k)


def encode(text):
    out, i = [], 0
    while i < len(text):
        c, nxt = text[i], text[i + 1:i + 2]
        if nxt and nxt in SMALL_Y:
            # 拗音: the prefix, then the kana of the a-, u- or o-row of the consonant.
            plain = VOICED.get(c) or SEMI.get(c) or c
            row = ROWS.index(plain) // 5
            prefix = "^" if c in VOICED else "." if c in SEMI else "@"
            out.append(prefix + PLAIN[ROWS[row * 5 + SMALL_Y[nxt]]])
            i += 2
            continue
        if c + nxt in SMALL_VOWEL_SOUNDS:
            out.append(SMALL_VOWEL_SOUNDS[c + nxt])
            i += 2
            continue
        if c.isdigit():
            j = i
            while j < len(text) and text[j].isdigit():
                j += 1
            out.append("#" + "".join(DIGITS[int(d)] for d in text[i:j]))
            if j < len(text) and text[j] in A_RA_ROWS:
                out.append("-")
            i = j
            continue
        if c.isascii() and c.isalpha():
            j = i
            while j < len(text) and text[j].isascii() and text[j].isalpha():
                j += 1
            word = text[i:j]
            caps = ",," if word.isupper() and len(word) > 1 else "," if word[0].isupper() else ""
            out.append(";" + caps + word.upper())
            if j < len(text) and text[j] != " " and not text[j].isdigit():
                out.append("-")  # a kana after a letter run takes a つなぎ符
            i = j
            continue
        out.append(kana_cell(c))
        i += 1
    return "".join(out)


def checked_lines(path):
    """(line number, kana, cells) of every line whose comment is kana."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")[1:]  # the first line is the header
    kana_only = re.compile(r"^[\u30A0-\u30FF0-9A-Za-z ？?]+$")
    pairs, comment = [], None
    for number, line in enumerate(lines, 2):
        line = line.rstrip("\r")
        if line.startswith("## "):
            comment = line[3:]
            continue
        if comment is not None and line and not line.startswith(("$$", "-#")):
            if kana_only.match(comment):
                pairs.append((number, comment, line))
        comment = None
    return pairs


class GuideKana(unittest.TestCase):
    def test_the_encoder_on_known_words(self):
        known = (("キョー", "@[3"), ("ギョー", "^[3"), ("ジカン", '"\\*0'), ("ページ", ',&3"\\'),
                 ("ファイル", "5UBD"), ("6テン 1", "#FQ0 #A"), ("1ア", "#A-A"),
                 ("FDSJKL", ";,,FDSJKL"), ("Kデ", ';,K-"Q'), ("ホゾン シマスカ?", '!"W0 \\Z?*5'))
        for kana, cells in known:
            self.assertEqual(encode(kana), cells, kana)

    def test_every_line_says_its_kana(self):
        pairs = checked_lines(GDC)
        self.assertGreater(len(pairs), 30)
        for number, kana, cells in pairs:
            with self.subTest(line=number, kana=kana):
                self.assertEqual(cells, encode(kana))


if __name__ == "__main__":
    unittest.main()

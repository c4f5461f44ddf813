"""Runs every case folder under scenarios/<area>/ as a test of its own: a document, the keys typed, and the
document and screen rows expected afterwards. scenarios/README.md describes the notation."""

import difflib
import os
import re
import time
import unittest

from harness import Editor, TIMEOUT

SCENARIOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios")

DOCUMENT = "doc.bse"

# Key names of the notation and the tmux names that send them.
KEYS = {
    "Up": "Up", "Down": "Down", "Left": "Left", "Right": "Right",
    "Home": "Home", "End": "End", "PgUp": "PageUp", "PgDn": "PageDown",
    "Ins": "IC", "Del": "DC", "Backspace": "BSpace", "Tab": "Tab",
    "Enter": "Enter", "Esc": "Escape", "Space": "Space",
}
KEYS.update({"F%d" % n: "F%d" % n for n in range(1, 13)})
MODIFIERS = {"Ctrl": "C-", "Shift": "S-", "Alt": "M-"}

# A terminal sends LF for Ctrl+Enter, and the editor reads LF so; tmux would send CR.
SPECIAL = {"Ctrl+Enter": "C-j"}

# A program still running this long after the last key is taken to be waiting for a key.
SETTLE = 0.3


class Key:
    def __init__(self, tmux_name):
        self.tmux_name = tmux_name


class Text:
    def __init__(self, text):
        self.text = text


class Wait:
    def __init__(self, text):
        self.text = text


class Row:
    def __init__(self, row, text, line):
        self.row, self.text, self.line = row, text, line


class Exit:
    def __init__(self, status):
        self.status = status


def key_name(word):
    """The tmux name of a key of the notation ("Ctrl+Del", "PgDn", "Ctrl+Q"), else None."""
    if word in SPECIAL:
        return SPECIAL[word]
    *mods, base = word.split("+")
    prefix = ""
    for m in mods:
        if m not in MODIFIERS:
            return None
        prefix += MODIFIERS[m]
    if base in KEYS:
        return prefix + KEYS[base]
    if mods and len(base) == 1 and base.isalpha():
        return prefix + base.lower()
    return None


def parse_keys(text):
    """The steps of a keys file, in order; ValueError names a line it cannot read."""
    steps = []
    for n, line in enumerate(text.split("\n"), 1):
        line = line.rstrip("\r")
        if not line.strip() or line.startswith("# ") or line == "#":
            continue
        if steps and isinstance(steps[-1], Exit):
            raise ValueError("keys line %d: nothing can follow 'exit'" % n)
        m = re.match(r'^"(.*)"(?:\s+#\s.*)?$', line)
        if m:
            steps.append(Text(m.group(1)))
            continue
        line = re.sub(r"\s+#(\s.*)?$", "", line).strip()
        m = re.fullmatch(r"row (\d\d?):(?: (.*))?", line)
        if m:
            if not 1 <= int(m.group(1)) <= 25:
                raise ValueError("keys line %d: no row %s on a screen of 25" % (n, m.group(1)))
            steps.append(Row(int(m.group(1)), (m.group(2) or "").rstrip(), n))
            continue
        m = re.fullmatch(r"exit (\d+)", line)
        if m:
            steps.append(Exit(int(m.group(1))))
            continue
        if line.startswith("wait "):
            steps.append(Wait(line[5:].strip()))
            continue
        name = key_name(line)
        if name is not None:
            steps.append(Key(name))
        elif re.match(r"(Ctrl|Shift|Alt)\+", line):
            raise ValueError("keys line %d: unknown key %r" % (n, line))
        else:
            steps.append(Text(line))
    return steps


def parse_screen(text):
    """{row: text} from a screen file; trailing blanks do not count."""
    rows = {}
    for n, line in enumerate(text.split("\n"), 1):
        line = line.rstrip("\r")
        if not line.strip() or line.startswith("# ") or line == "#":
            continue
        m = re.fullmatch(r"(\d\d?):(?: (.*))?", line)
        if not m or not 1 <= int(m.group(1)) <= 25:
            raise ValueError("screen line %d: expected 'NN: text' for a row 1-25, got %r"
                             % (n, line))
        rows[int(m.group(1))] = (m.group(2) or "").rstrip()
    return rows


def _run_of(m):
    n, c = len(m.group()), m.group(1)
    return "<%d blanks>" % n if c == " " else "<%d x %s>" % (n, c)


def shown(line):
    """A BASE file line with its line end, form feed and other control bytes visible, and
    long runs of one cell counted."""
    out = re.sub(r"(.)\1{7,}", _run_of, line.decode("latin-1"))
    out = out.replace("\r", "\\r").replace("\n", "\\n").replace("\x0c", "\\f")
    return re.sub(r"[\x00-\x1f\x7f-\xff]", lambda m: "\\x%02x" % ord(m.group()), out)


def base_lines(data):
    """The lines of a BASE file, each with what ends it (CR LF, or a form feed)."""
    return re.findall(rb"[^\n\x0c]*[\n\x0c]|[^\n\x0c]+$", data)


def describe_difference(expected, actual):
    a, b = base_lines(expected), base_lines(actual)
    out = ["the document differs (%d bytes expected, %d written):" % (len(expected), len(actual))]
    for op, i1, i2, j1, j2 in difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes():
        if op == "equal":
            continue
        for i in range(i1, i2):
            out.append("  line %d expected: %s" % (i + 1, shown(a[i])))
        for j in range(j1, j2):
            out.append("  line %d actual:   %s" % (j + 1, shown(b[j])))
    return "\n".join(out)


def read_optional(folder, name, binary=False):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    if binary:
        with open(path, "rb") as f:
            return f.read()
    with open(path, encoding="utf-8") as f:
        return f.read()


def screen_rows(ed):
    """The 25 rows as the editor left them, trailing blanks removed."""
    # On a pane whose program has ended, tmux may have scrolled the screen up one row to
    # write its own notice on the last row; the row scrolled off is then the newest line
    # of the history. One capture takes both, so the notice cannot come in between.
    out = ed.tmux("capture-pane", "-p", "-t", "e2e", "-S", "-1").stdout
    rows = (out[:-1] if out.endswith("\n") else out).split("\n")
    if len(rows) > 25 and rows[-1].startswith("Pane is dead"):
        rows = rows[-26:-1]
    else:
        rows = rows[-25:]
    rows += [""] * (25 - len(rows))
    return [r.rstrip() for r in rows]


def has_ended(ed, settle=SETTLE):
    deadline = time.time() + settle
    while True:
        if ed.dead():
            return True
        if time.time() >= deadline:
            return False
        time.sleep(0.03)


def whole_screen(rows):
    """The rows that are not blank."""
    return "\n".join("  %02d: %s" % (n, r) for n, r in enumerate(rows, 1) if r)


class Scenarios(unittest.TestCase):
    def check_rows(self, rows, expected, where):
        wrong = [(n, text) for n, text in sorted(expected.items()) if rows[n - 1] != text]
        if wrong:
            lines = ["%s: screen rows differ:" % where]
            for n, text in wrong:
                lines.append("  row %02d expected: %s" % (n, text))
                lines.append("  row %02d actual:   %s" % (n, rows[n - 1]))
            self.fail("\n".join(lines) + "\nthe whole screen (other rows blank):\n"
                      + whole_screen(rows))

    def run_scenario(self, name):
        folder = os.path.join(SCENARIOS, name)
        keys = read_optional(folder, "keys")
        self.assertIsNotNone(keys, "%s: no keys file" % name)
        screen = read_optional(folder, "screen")
        try:
            steps = parse_keys(keys)
            expected_rows = parse_screen(screen) if screen is not None else {}
        except ValueError as e:
            self.fail("%s: %s" % (name, e))
        before = read_optional(folder, "in.bse", binary=True)
        after = read_optional(folder, "out.bse", binary=True)
        args = (read_optional(folder, "args") or "").split()
        program = (read_optional(folder, "program") or "haptolt").strip()
        settings = read_optional(folder, "settings", binary=True)

        ed = Editor(program, [DOCUMENT] + args,
                    files={DOCUMENT: before} if before is not None else None,
                    settings=settings)
        self.addCleanup(ed.close)
        ed.start()
        for step in steps:
            if isinstance(step, Exit):
                status = ed.wait_exit()
                self.assertEqual(status, step.status,
                                 "%s: the program ended with status %d" % (name, status))
                break
            if ed.dead():
                self.fail("%s: the program ended before the keys did; screen:\n%s"
                          % (name, whole_screen(screen_rows(ed))))
            if isinstance(step, Key):
                ed.keys(step.tmux_name)
            elif isinstance(step, Text):
                ed.type(step.text)
            elif isinstance(step, Wait):
                ed.wait_for(step.text, timeout=TIMEOUT)
            else:
                self.check_rows(screen_rows(ed), {step.row: step.text},
                                "%s: keys line %d" % (name, step.line))
        else:
            if has_ended(ed):
                self.fail("%s: the program ended after the last key; say so with 'exit 0'."
                          " Screen:\n%s" % (name, whole_screen(screen_rows(ed))))
        self.check_rows(screen_rows(ed), expected_rows, "%s: screen after the last key" % name)

        path = ed.path(DOCUMENT)
        if after is None:
            self.assertFalse(os.path.exists(path),
                             "%s: there is no out.bse, yet the document exists" % name)
        else:
            self.assertTrue(os.path.exists(path), "%s: the document does not exist" % name)
            actual = ed.read(DOCUMENT)
            if actual != after:
                self.fail("%s: %s" % (name, describe_difference(after, actual)))


class Notation(unittest.TestCase):
    """The keys and screen files read as scenarios/README.md says."""

    def steps(self, text):
        out = []
        for s in parse_keys(text):
            if isinstance(s, Key):
                out.append(("key", s.tmux_name))
            elif isinstance(s, Text):
                out.append(("text", s.text))
            elif isinstance(s, Wait):
                out.append(("wait", s.text))
            elif isinstance(s, Row):
                out.append(("row", s.row, s.text))
            else:
                out.append(("exit", s.status))
        return out

    def test_keys_texts_checks_and_comments(self):
        text = ("# a comment\n\nEnd\nCtrl+Del\nCtrl+Enter\nPgDn   # next page\nCtrl+Q\n"
                "fd\n\"End\"\n\" A \"\n/\n#\n-\n"
                "row 22: F8:保存 Esc:終了    P1-L1-C1\nrow 05:\nwait 文書を保存しました\n"
                "exit 0\n")
        self.assertEqual(self.steps(text), [
            ("key", "End"), ("key", "C-DC"), ("key", "C-j"), ("key", "PageDown"),
            ("key", "C-q"), ("text", "fd"), ("text", "End"), ("text", " A "), ("text", "/"),
            ("text", "-"), ("row", 22, "F8:保存 Esc:終了    P1-L1-C1"), ("row", 5, ""),
            ("wait", "文書を保存しました"), ("exit", 0)])

    def test_mistakes_are_refused(self):
        for text in ("Ctrl+Dle\n", "exit 0\nEsc\n", "row 26: x\n"):
            with self.subTest(text=text):
                with self.assertRaises(ValueError):
                    parse_keys(text)
        for text in ("22 text\n", "26: x\n"):
            with self.subTest(text=text):
                with self.assertRaises(ValueError):
                    parse_screen(text)
        self.assertEqual(parse_screen("01: あい  \n23:\n# why\n"), {1: "あい", 23: ""})

    def test_document_differences_show_line_ends(self):
        text = describe_difference(b" " * 504 + b"00013218\r\nAB\r\nCD\x0c",
                                   b" " * 504 + b"00013218\r\nAB\r\nCD\r\n")
        self.assertIn("line 3 expected: CD\\f", text)
        self.assertIn("line 3 actual:   CD\\r\\n", text)
        self.assertNotIn("line 1", text)
        self.assertEqual(shown(b" " * 504 + b"00013218\r\n"), "<504 blanks>00013218\\r\\n")


def scenario_folders():
    """The case folders, scenarios/<area>/<case>, as (area/case, case), in order."""
    found = []
    for area in sorted(os.listdir(SCENARIOS)):
        area_dir = os.path.join(SCENARIOS, area)
        if not os.path.isdir(area_dir):
            continue
        for case in sorted(os.listdir(area_dir)):
            if os.path.isdir(os.path.join(area_dir, case)):
                found.append((area + "/" + case, case))
    return found


def _add_tests():
    if not os.path.isdir(SCENARIOS):
        return
    for path, case in scenario_folders():
        # Tests are named after the case alone, so a case keeps its name when it changes area.
        test_name = "test_" + re.sub(r"\W", "_", case)
        if hasattr(Scenarios, test_name):
            raise ValueError("scenarios/%s: a case of this name is in another area too" % path)

        def test(self, path=path):
            self.run_scenario(path)

        test.__doc__ = "scenarios/" + path
        setattr(Scenarios, test_name, test)


_add_tests()

if __name__ == "__main__":
    unittest.main()

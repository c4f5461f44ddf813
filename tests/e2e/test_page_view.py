"""The HTML page view in a real browser: Debian's headless Chromium lays the sample out, prints
it to PDF (a page per braille page) and to a PNG, and its DOM has the dots where paper braille
has them and each line's kana as text."""

import html.parser
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import BIN_DIR

SAMPLE = os.path.join(os.path.dirname(__file__), "../../data/sample.bse")
# The six-dot table: the cell code of the dots d (dot 1 = bit 0 ... dot 6 = bit 5) is entry d.
CELL_OF_DOTS = " A1B'K2L@CIF/MSP\"E3H9O6R^DJG>NTQ,*5<-U8V.%[$+X!&;:4\\0Z7(_?W]#Y)="


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def sample_pages():
    """The sample's pages as lists of cell strings, by the counting rule of its header."""
    with open(SAMPLE, "rb") as f:
        data = f.read()
    lines_per_page = int(data[510:512])
    pages, page, cells, i = [], [], b"", 514
    body = data[514:]
    while i - 514 < len(body):
        b = body[i - 514 : i - 513]
        if b == b"\r" and body[i - 513 : i - 512] == b"\n":
            page.append(cells.decode())
            cells = b""
            i += 1
            if len(page) == lines_per_page:
                pages.append(page)
                page = []
        elif b == b"\f":
            page.append(cells.decode())
            cells = b""
            pages.append(page)
            page = []
        else:
            cells += b
        i += 1
    if cells:
        page.append(cells.decode())
    if page:
        pages.append(page)
    return pages


class Dom(html.parser.HTMLParser):
    """Pages, and per line the circles of its picture and the text of its kana line."""

    def __init__(self):
        super().__init__()
        self.pages = []
        self.in_kana = False
        self.in_number = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "section" and "page" in a.get("class", ""):
            self.pages.append({"number": "", "lines": []})
        elif tag == "h2" and self.pages:
            self.in_number = True
        elif tag == "svg" and self.pages:
            self.pages[-1]["lines"].append({"dots": [], "kana": "", "label": a.get("aria-label")})
        elif tag == "circle" and self.pages:
            self.pages[-1]["lines"][-1]["dots"].append((float(a["cx"]), float(a["cy"])))
        elif tag == "p" and "kana" in a.get("class", ""):
            self.in_kana = True

    def handle_endtag(self, tag):
        if tag == "p":
            self.in_kana = False
        if tag == "h2":
            self.in_number = False

    def handle_data(self, data):
        if self.in_kana:
            self.pages[-1]["lines"][-1]["kana"] += data
        if self.in_number:
            self.pages[-1]["number"] += data


class PageView(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = chromium()
        program = os.path.join(BIN_DIR, "haptoconv")
        if not os.path.exists(program):
            raise unittest.SkipTest("haptoconv not built")
        if cls.browser is None:
            raise unittest.SkipTest("Chromium is not installed (Debian: apt-get install chromium)")
        cls.tmp = tempfile.mkdtemp(prefix="hapto-html-")
        probe = cls.browser_run(["--dump-dom"], "about:blank")
        if probe.returncode != 0 and b"sandbox" in probe.stderr.lower():
            shutil.rmtree(cls.tmp, True)
            raise unittest.SkipTest("Chromium's sandbox cannot start here as this user")
        cls.html = os.path.join(cls.tmp, "sample.html")
        subprocess.run([program, SAMPLE, cls.html], check=True)
        subprocess.run([program, SAMPLE, os.path.join(cls.tmp, "sample.txt")], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, True)

    @classmethod
    def browser_run(cls, args, url):
        # A fresh profile and home each time, nothing fetched or updated; the sandbox only off
        # as root, where Chromium refuses to start with it.
        profile = tempfile.mkdtemp(prefix="profile-", dir=cls.tmp)
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        env = dict(os.environ, HOME=profile)
        return subprocess.run([cls.browser] + flags + list(args) + [url], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)

    def run_browser(self, *args):
        done = self.browser_run(list(args), "file://" + self.html)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace")[-2000:])
        return done.stdout

    def test_the_file_stands_alone(self):
        with open(self.html, encoding="utf-8") as f:
            text = f.read()
        for absent in ("<script", "src=", "href=", "url(", "@import", "http:", "https:"):
            self.assertNotIn(absent, text)
        self.assertIn("@media print", text)

    def test_dom_has_every_page_and_the_dots_of_each_cell(self):
        dom = Dom()
        dom.feed(self.run_browser("--dump-dom").decode("utf-8"))
        pages = sample_pages()
        self.assertEqual(len(dom.pages), len(pages))
        self.assertEqual([p["number"].split()[0] for p in dom.pages],
                         [str(n) for n in range(1, len(pages) + 1)])
        # A known cell: the first cell with dots on the first page's first line that has any.
        line = next(l for l in pages[0] if l.strip())
        row = pages[0].index(line)
        col = next(i for i, c in enumerate(line) if c != " ")
        dots = CELL_OF_DOTS.index(line[col])
        want = sorted((round(1 + 6 * col + 0.75 + (2.5 if d >= 3 else 0), 2),
                       round(1 + 0.75 + 2.5 * (d % 3), 2)) for d in range(6) if dots >> d & 1)
        got = sorted(p for p in dom.pages[0]["lines"][row]["dots"] if 1 + 6 * col <= p[0] < 7 + 6 * col)
        self.assertEqual(got, want)
        # Every line: as many circles as its cells have dots, the kana as the text reading.
        with open(os.path.join(self.tmp, "sample.txt"), encoding="utf-8") as f:
            kana_pages = [p.split("\n") for p in f.read().rstrip("\n").split("\n\n")]
        for p, page in enumerate(pages):
            for l, cells in enumerate(page):
                drawn = dom.pages[p]["lines"][l]
                self.assertEqual(len(drawn["dots"]),
                                 sum(bin(CELL_OF_DOTS.index(c)).count("1") for c in cells))
                self.assertEqual(drawn["kana"], kana_pages[p][l])

    def test_prints_a_sheet_per_page_and_renders(self):
        pdf = os.path.join(self.tmp, "sample.pdf")
        png = os.path.join(self.tmp, "sample.png")
        self.run_browser("--no-pdf-header-footer", "--print-to-pdf=" + pdf)
        self.run_browser("--window-size=900,1200", "--screenshot=" + png)
        with open(pdf, "rb") as f:
            sheets = len(re.findall(rb"/Type\s*/Page(?![a-zA-Z])", f.read()))
        self.assertEqual(sheets, len(sample_pages()))
        with open(png, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(int.from_bytes(head[16:20], "big"), 900)


if __name__ == "__main__":
    unittest.main()

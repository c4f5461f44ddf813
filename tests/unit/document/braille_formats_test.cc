/*
 * Checks the conversions between braille files, with BrailleText as the middle form: parsers fill
 * its format and its lines, and writers turn it back into BASE, BRF, Unicode braille or PEF. Most
 * tests build a BASE file from a made-up header and a short body, parse it, then compare the
 * written bytes or the place of each line. Parsing and PEF writing hand back an error that tests
 * as false on success and otherwise carries a page, a line and a text. A BASE file brings its page
 * format in its header; for line text the caller passes the format or leaves it to be detected.
 * One table of bodies drives both line text round trips, so BRF and Unicode braille are held to
 * the same page shape.
 */
#include "document/braille_formats.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "translate/test_dictionaries.hh"

namespace hapto {
namespace {

// The header is 512 bytes and a CR LF, so a body starts at byte 514. Its last eight digits are the
// page count (four), the cells per line (two) and the lines per page (two): "00030402" is 3 pages
// of 2 lines of 4 cells.
std::string header(const char* last_eight) {
  return std::string(504, ' ') + last_eight + "\r\n";
}

// A parse error is reported without ending the test, as gtest's ASSERT macros cannot be used in a
// function that returns a value. The caller then goes on with whatever was parsed.
BrailleText parsed_base(const std::string& file) {
  BrailleText t;
  const auto e = parse_base(file, t);
  EXPECT_FALSE(e) << (e ? e->what : "");
  return t;
}

// UTF-8 of U+2800 + offset.
std::string braille(unsigned offset) {
  // This whole range takes three bytes in UTF-8. Offset 0x41 gives U+2841, which is E2 A1 81.
  const unsigned cp = 0x2800 + offset;
  return std::string{static_cast<char>(0xE0 | (cp >> 12)),
                     static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (cp & 0x3F))};
}

TEST(UnicodeCells, AgreeWithTheSixDotTable) {
  // The reference table numbers a pattern with dot 1 as bit 5 ... dot 6 as bit 0; Unicode puts
  // dot k at bit k-1.
  for (unsigned pattern = 0; pattern < 64; ++pattern) {
    unsigned offset = 0;
    for (unsigned dot = 1; dot <= 6; ++dot) {
      // Reverses the bit order: pattern 48 has bits 5 and 4 set, which are dots 1 and 2, and
      // becomes offset 3.
      if (pattern & (1u << (6 - dot))) offset |= 1u << (dot - 1);
    }
    const auto code = static_cast<uint8_t>(test::kNabcc[pattern]);
    SCOPED_TRACE(testing::Message() << "cell " << static_cast<char>(code));
    EXPECT_EQ(unicode_cell(code), braille(offset));
    EXPECT_EQ(cell_of_unicode_dots(offset), code);
  }
}

TEST(ParseBase, PlacesLinesByTheCountingRule) {
  // Two lines per page: a page ends by count, then early by a form feed, then a line without
  // an ending.
  const BrailleText t = parsed_base(header("00030402") + "AB\r\nC\r\nD\fEF\r\nG");
  struct Want {
    const char* cells;
    LineEnd end;
    int page, line;
  };
  // Pages and lines in BrailleText count from 0, while errors count them from 1. C fills page 0,
  // so D opens page 1 without any mark in the file; D's form feed ends that page after one line,
  // and EF starts page 2.
  const std::vector<Want> want = {{"AB", LineEnd::kCrLf, 0, 0},
                                  {"C", LineEnd::kCrLf, 0, 1},
                                  {"D", LineEnd::kFormFeed, 1, 0},
                                  {"EF", LineEnd::kCrLf, 2, 0},
                                  {"G", LineEnd::kNone, 2, 1}};
  EXPECT_EQ(t.format.line_width, 4);
  EXPECT_EQ(t.format.lines_per_page, 2);
  // Fatal on a mismatch, because the loop below indexes t.lines by the size of want.
  ASSERT_EQ(t.lines.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.lines[i].cells, want[i].cells);
    EXPECT_EQ(t.lines[i].end, want[i].end);
    EXPECT_EQ(t.lines[i].page, want[i].page);
    EXPECT_EQ(t.lines[i].line, want[i].line);
  }
  EXPECT_EQ(page_count(t), 3);
}

TEST(ParseBase, StopsAtTheDataEnd) {
  // The lower case letters after the 0x1A would be refused if they were read, so a parse without
  // an error shows that reading ended there.
  const BrailleText t = parsed_base(header("00013218") + "AB\r\n\x1a\x01junk");
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0].cells, "AB");
}

TEST(ParseBase, RefusesBadInputWithItsPlace) {
  struct Case {
    const char* name;
    std::string file;
    int page, line;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"header of 511", std::string(503, ' ') + "00013218\r\nAB", 0, 0, "header"},
      {"header of 513", std::string(505, ' ') + "00013218\r\nAB", 0, 0, "header"},
      {"format not digits", header("000132x8") + "AB", 0, 0, "header"},
      {"header ends with LF only", std::string(504, ' ') + "00013218\nAB", 0, 0, "CR LF"},
      {"tab on page 2 line 2", header("00020402") + "A\r\nB\r\nC\r\nD\tE\r\n", 2, 2, "0x09"},
      {"lower case letter", header("00013218") + "Ab", 1, 1, "0x62"},
      {"lone CR", header("00013218") + "A\rB", 1, 1, "0x0D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrailleText t;
    const auto e = parse_base(c.file, t);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->page, c.page);
    EXPECT_EQ(e->line, c.line);
    EXPECT_NE(e->what.find(c.says), std::string::npos) << e->what;
  }
}

TEST(ParseBase, KeepsLinesWiderThanTheFormatForTheFormatsThatCanHoldThem) {
  struct Case {
    const char* name;
    std::string file;
    int page, line;
  };
  const std::vector<Case> cases = {
      {"line longer than 4", header("00010402") + "ABCD\r\nABCDE\r\n", 1, 2},
      {"last line longer", header("00010402") + "ABCD\fABCDE", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BrailleText t = parsed_base(c.file);
    EXPECT_EQ(write_base(t), c.file);
    EXPECT_NE(write_line_text(t, LineText::kBrf).find("ABCDE\r\n\f"), std::string::npos);
    // Width is a separate check from parsing: BASE and BRF write the 5 cells out unchanged, while
    // PEF, which declares a fixed number of columns, returns an error.
    const auto e = check_line_width(t);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->page, c.page);
    EXPECT_EQ(e->line, c.line);
    EXPECT_NE(e->what.find("5 cells, more than the line width 4"), std::string::npos) << e->what;
    std::string pef = "untouched";
    EXPECT_TRUE(write_pef(t, PefInfo{}, pef));
  }
}

TEST(ParseBase, WidthZeroSetsNoBound) {
  const BrailleText t = parsed_base(header("00010000") + std::string(120, 'A') + "\r\n");
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0].cells.size(), 120u);
}

// BASE bodies (format 4 cells, 2 lines per page) with the Unicode braille shape they give (in
// BRF letters) and the form feed BRF adds where the last page has none yet; each reads back
// to the same BASE file, but for the ending of the last line where BRF's last form feed
// stands for it (back: the body then).
struct LineTextCase {
  const char* name;
  std::string body;
  std::string brf;
  std::string brf_tail = "";
  std::string back = "";
};

const std::vector<LineTextCase>& line_text_cases() {
  // A form feed that ends a short page is written after a CR LF, but one that ends a full page
  // directly follows the cells: "C\f" against "C\r\n\f", where the page ended by count. This
  // difference lets the reader restore the right kind of ending.
  static const std::vector<LineTextCase> cases = {
      {"empty body", "", ""},
      {"one line without an ending", "AB", "AB", "\r\n\f", "AB\r\n"},
      {"short page ended by a form feed", "AB\fC\r\n", "AB\r\n\fC\r\n", "\f"},
      {"full page ends by count", "AB\r\nC\r\nD", "AB\r\nC\r\n\fD", "\r\n\f", "AB\r\nC\r\nD\r\n"},
      {"full page ended by a form feed", "AB\r\nC\fD\r\n", "AB\r\nC\fD\r\n", "\f"},
      {"empty page", "A\f\fB", "A\r\n\f\r\n\fB", "\r\n\f", "A\f\fB\r\n"},
      {"form feed first", "\fA\r\n", "\r\n\fA\r\n", "\f"},
      {"last page ended", "AB\r\nCD\r\n", "AB\r\nCD\r\n\f"},
      {"last page ended by a form feed", "AB\f", "AB\r\n\f", "", "AB\r\n"},
  };
  // Initialised after cases, which the lambda copies. Both are static, so the returned reference
  // stays valid for every test that uses it.
  static const std::vector<LineTextCase> with_every_cell = [] {
    // Every cell code once, four to a line: full pages that end by count.
    std::vector<LineTextCase> all = cases;
    LineTextCase c{"every cell", "", ""};
    for (size_t i = 0; i < 64; i += 4) {
      const std::string cells(test::kNabcc.substr(i, 4));
      c.body += cells + "\r\n";
      c.brf += cells + "\r\n";
      // Two lines make a page, so the second line of each pair (i = 4, 12, ... 60) gets the form
      // feed. The last one also ends the final page, which is why this case needs no tail.
      if (i % 8 == 4) c.brf += "\f";
    }
    all.push_back(c);
    return all;
  }();
  return with_every_cell;
}

TEST(LineText, BrfRoundTripsByteForByte) {
  const PageFormat fmt{4, 2};
  for (const LineTextCase& c : line_text_cases()) {
    SCOPED_TRACE(c.name);
    const BrailleText base = parsed_base(header("00010402") + c.body);
    const std::string brf = write_line_text(base, LineText::kBrf);
    EXPECT_EQ(brf, c.brf + c.brf_tail);
    BrailleText back;
    ASSERT_FALSE(parse_line_text(brf, LineText::kBrf, fmt, back));
    // Both sides go through write_base, so the page counts in their headers are worked out by the
    // same rule.
    EXPECT_EQ(write_base(back),
              write_base(parsed_base(header("00010402") + (c.back.empty() ? c.body : c.back))));
    // Without the last form feed, as older files have it, BRF reads back alike too.
    if (!c.brf_tail.empty()) {
      // Here the unended last line survives: "AB" reads back as "AB", while "AB\r\n\f" above reads
      // back as "AB\r\n". The parser must also replace what back still holds from the first
      // reading.
      ASSERT_FALSE(parse_line_text(c.brf, LineText::kBrf, fmt, back));
      EXPECT_EQ(write_base(back), write_base(base));
    }
  }
}

TEST(LineText, UnicodeRoundTripsByteForByte) {
  const PageFormat fmt{4, 2};
  for (const LineTextCase& c : line_text_cases()) {
    SCOPED_TRACE(c.name);
    const BrailleText base = parsed_base(header("00010402") + c.body);
    const std::string text = write_line_text(base, LineText::kUnicode);
    // The same shape as the BRF: LF for CR LF, a braille character for each cell.
    std::string expected;
    // Built from c.brf without its tail, since the Unicode text gets no added form feed at the
    // end. A last line therefore keeps its own ending, and the result is compared with base itself
    // rather than with c.back.
    for (size_t i = 0; i < c.brf.size(); ++i) {
      const char ch = c.brf[i];
      if (ch == '\r') continue;
      if (ch == '\n' || ch == '\f') {
        expected.push_back(ch);
      } else {
        expected += unicode_cell(static_cast<uint8_t>(ch));
      }
    }
    EXPECT_EQ(text, expected);
    BrailleText back;
    ASSERT_FALSE(parse_line_text(text, LineText::kUnicode, fmt, back));
    EXPECT_EQ(write_base(back), write_base(base));
  }
}

TEST(LineText, AFullPageEndedByAnEmptyFormFeedLineComesBackEndedByCount) {
  // Nothing in the text tells this form feed from the end a full page has anyway; the pages
  // stay the same.
  const BrailleText base = parsed_base(header("00010402") + "A\r\n\fB");
  BrailleText back;
  ASSERT_FALSE(parse_line_text(write_line_text(base, LineText::kBrf), LineText::kBrf,
                               PageFormat{4, 2}, back));
  // The empty second line has to be written with its own CR LF, as a form feed straight after A's
  // would read as the end of a short page. B gains an ending from the BRF, so its page now counts
  // and the header goes from 0001 to 0002.
  EXPECT_EQ(write_base(back), header("00020402") + "A\r\n\r\nB\r\n");
}

TEST(ParseBrf, ReadsForeignShapes) {
  struct Case {
    const char* name;
    std::string brf;
    std::string body;
  };
  // The first case lowers each code from 0x60 to 0x7E by 0x20, so the grave accent becomes @ and
  // the tilde becomes ^. BASE refuses such letters instead.
  const std::vector<Case> cases = {
      {"lower case letters and their neighbours", "abc`{|}~\r\n", "ABC@[\\]^\r\n"},
      {"LF without CR", "AB\nC\n", "AB\r\nC\r\n"},
      {"form feed inside a line", "AB\fCD\r\n", "AB\fCD\r\n"},
      {"two form feeds make an empty page", "A\r\n\f\fB\r\n", "A\f\fB\r\n"},
      {"data end", "AB\r\n\x1aZZ", "AB\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrailleText t;
    ASSERT_FALSE(parse_line_text(c.brf, LineText::kBrf, PageFormat{32, 18}, t));
    const std::string base = write_base(t);
    // Skips the header of 512 bytes and its CR LF.
    EXPECT_EQ(base.substr(514), c.body);
  }
}

TEST(ParseBrf, DetectsTheFormat) {
  struct Case {
    const char* name;
    std::string brf;
    int width, lines;
  };
  const std::string forty(40, 'A');
  std::string pages_of_25;
  for (int p = 0; p < 2; ++p) {
    for (int l = 0; l < 25; ++l) pages_of_25 += forty + "\r\n";
    pages_of_25 += "\f";
  }
  // With no format passed, the parser picks one from the text. Lines of 2 cells keep the editor's
  // 32 by 18, while 40 cells and 25 lines before each form feed are taken as they are. The 90
  // empty lines have no form feed to measure a page by.
  const std::vector<Case> cases = {
      {"small document: the editor's format", "AB\r\n\fCD\r\n", 32, 18},
      {"40 cells, 25 lines", pages_of_25, 40, 25},
      {"no form feed: 18 lines", std::string(30 * 3, '\n'), 32, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrailleText t;
    ASSERT_FALSE(parse_line_text(c.brf, LineText::kBrf, std::nullopt, t));
    EXPECT_EQ(t.format.line_width, c.width);
    EXPECT_EQ(t.format.lines_per_page, c.lines);
  }
  BrailleText t;
  ASSERT_FALSE(parse_line_text(pages_of_25, LineText::kBrf, std::nullopt, t));
  // The form feed after the second page ends it and does not open a third.
  EXPECT_EQ(page_count(t), 2);
}

TEST(ParseLineText, RefusesBadInputWithItsPlace) {
  struct Case {
    const char* name;
    LineText kind;
    std::string text;
    std::optional<PageFormat> fmt;
    int page, line;
    const char* says;
  };
  // A header has two digits each for width and page length, so 100 cells or 100 lines cannot be
  // stored even when the format is detected. The page length fault belongs to no single line and
  // gives 0, 0. Offset 0x41 is dots 1 and 7, and 0x80 is dot 8. A braille character cut after two
  // bytes is reported by its first byte, 0xE2.
  const std::vector<Case> cases = {
      {"tab in BRF", LineText::kBrf, "AB\r\n\fC\r\nD\tE", std::nullopt, 2, 2,
       "0x09 is no braille cell (cell 2)"},
      {"byte above ASCII", LineText::kBrf, "\xe9", std::nullopt, 1, 1, "0xE9"},
      {"too long for the given width", LineText::kBrf, "ABC\r\n\fABCDE\r\n", PageFormat{4, 2}, 2, 1,
       "5 cells, more than the line width 4"},
      {"too wide for a header", LineText::kBrf, std::string(100, 'A'), std::nullopt, 1, 1, "(99)"},
      {"too long a page for a header", LineText::kBrf, std::string(100, '\n') + "\f", std::nullopt,
       0, 0, "99 lines"},
      {"dot 7", LineText::kUnicode, braille(1) + "\n" + braille(0x41), std::nullopt, 1, 2,
       "U+2841 has dots 7 or 8"},
      {"dot 8", LineText::kUnicode, "\f" + braille(0) + braille(0x80), std::nullopt, 2, 1,
       "U+2880 has dots 7 or 8 (cell 2)"},
      {"a letter", LineText::kUnicode, "a", std::nullopt, 1, 1, "0x61"},
      {"cut braille character", LineText::kUnicode, braille(1).substr(0, 2), std::nullopt, 1, 1,
       "0xE2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrailleText t;
    const auto e = parse_line_text(c.text, c.kind, c.fmt, t);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->page, c.page);
    EXPECT_EQ(e->line, c.line);
    EXPECT_NE(e->what.find(c.says), std::string::npos) << e->what;
  }
}

TEST(ParseUnicode, TakesBlanksAndAByteOrderMark) {
  BrailleText t;
  // The three leading bytes are the UTF-8 byte order mark and yield no cell. An ASCII space counts
  // as a blank cell, and offset 0x3F, all six dots, is the cell =.
  ASSERT_FALSE(parse_line_text("\xEF\xBB\xBF" + braille(1) + " " + braille(0x3F) + "\n",
                               LineText::kUnicode, std::nullopt, t));
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0].cells, "A =");
}

TEST(Pef, HasAPagePerBraillePageAndARowPerLine) {
  // AB and C fill page 1, the lone form feed makes page 2 with one empty line, and D falls on page
  // 3. The language is left unset here, so the expected "ja" is the default of PefInfo.
  const BrailleText base = parsed_base(header("00020402") + "AB\r\nC\r\n\fD");
  PefInfo info;
  info.identifier = "id-1";
  info.title = "R&D <notes>";
  std::string pef;
  ASSERT_FALSE(write_pef(base, info, pef));
  const std::vector<std::string> in_order = {
      "<pef version=\"2008-1\" xmlns=\"http://www.daisy.org/ns/2008/pef\">",
      "<dc:format>application/x-pef+xml</dc:format>",
      "<dc:identifier>id-1</dc:identifier>",
      "<dc:title>R&amp;D &lt;notes&gt;</dc:title>",
      "<dc:language>ja</dc:language>",
      "<volume cols=\"4\" rows=\"2\" rowgap=\"0\" duplex=\"false\">",
      "<section>",
      "<page>",
      "<row>" + braille(1) + braille(3) + "</row>",
      "<row>" + braille(9) + "</row>",
      "</page>",
      "<page>",
      "<row></row>",
      "</page>",
      "<page>",
      "<row>" + braille(25) + "</row>",
      "</page>",
      "</section>",
  };
  size_t at = 0;
  for (const std::string& part : in_order) {
    // Each search starts behind the previous match, so the parts must come in this order and the
    // repeated page tags match different pages. The check after the loop then rules out a fourth
    // page.
    const size_t found = pef.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing after byte " << at << ": " << part << "\n"
                                        << pef;
    at = found + part.size();
  }
  EXPECT_EQ(pef.find("<page>", at), std::string::npos);
}

TEST(Pef, FormatZeroTakesTheDocumentsOwnSize) {
  // With zero lines per page only form feeds end a page. The widest line, ABCDEF, gives 6 columns,
  // and the first page with ABCDEF, A and B gives 3 rows.
  const BrailleText base = parsed_base(header("00010000") + "ABCDEF\r\nA\r\nB\fC");
  std::string pef;
  ASSERT_FALSE(write_pef(base, PefInfo{"x", "", "ja"}, pef));
  EXPECT_NE(pef.find("cols=\"6\" rows=\"3\""), std::string::npos) << pef;
  EXPECT_EQ(pef.find("dc:title"), std::string::npos);
}

TEST(WriteBase, CountsPagesAsSavingDoes) {
  struct Case {
    std::string body;
    const char* count;
  };
  const std::vector<Case> cases = {
      {"", "0001"},
      {"A\r\nB\r\n", "0001"},       // a full page and nothing after it
      {"A\r\nB\r\nC\r\n", "0002"},  // a line on the second page
      {"A\fB", "0001"},             // a last line without an ending is no line yet
      {"A\fB\fC\r\n", "0003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The header claims 9 pages, which fits none of the bodies, so the expected count can only
    // come from counting the lines.
    const BrailleText t = parsed_base(header("00090402") + c.body);
    EXPECT_EQ(write_base(t), header((std::string(c.count) + "0402").c_str()) + c.body);
  }
}

}  // namespace
}  // namespace hapto

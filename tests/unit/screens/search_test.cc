#include "screens/search.hh"

#include <gtest/gtest.h>

#include <string>

#include "common/constants.hh"
#include "context/editor.hh"
#include "document/document.hh"
#include "screens/line_editor_fixture.hh"

namespace hapto::test {
namespace {

using line_editing::LineEditorFixture;

struct SearchCase {
  const char* name;
  std::string body;
  int16_t lines_per_page;
  int16_t restriction;
  std::string pattern;
  int32_t start;  // line start of the cursor, from the body start
  int16_t column;
  bool forward;
  // expected: the cursor afterwards (the match, or the cursor itself on failure)
  bool found;
  int16_t page;
  int16_t line;
  int16_t column_after;
  int32_t position;  // work file position, from the body start
};

void PrintTo(const SearchCase& c, std::ostream* os) {
  *os << c.name;
}

class SearchTest : public LineEditorFixture, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, FindsOrKeepsTheCursor) {
  const SearchCase& c = GetParam();
  load(c.body);
  ed.settings.lines_per_page = c.lines_per_page;
  ed.settings.search_restriction = c.restriction;
  set_pattern(c.pattern);
  place(kBodyStart + c.start, c.column);
  if (c.forward) {
    search_forward(ed);
  } else {
    search_backward(ed);
  }
  EXPECT_EQ(shown(124), !c.found) << con.text;
  EXPECT_EQ(ed.doc.cur.page, c.page);
  EXPECT_EQ(ed.doc.cur.line, c.line);
  EXPECT_EQ(ed.doc.cur.column, c.column_after);
  EXPECT_EQ(ed.doc.work.tell(), kBodyStart + c.position);
  EXPECT_EQ(body(), c.body);
}

// Restriction documents, four lines per page: "XAB" is line 3 of page 1, "ABX" line 0 of
// page 2.
const std::string kPages = "Q\r\nQ\r\nQ\r\nQ\r\nQ\r\nQ\r\nQ\r\nXAB\r\nABX\r\nQ\r\n";
const std::string kLineZeros = "AB\r\nQ\r\nQ\r\nQ\r\nAB\r\nCAB\r\n";

INSTANTIATE_TEST_SUITE_P(
    Forward, SearchTest,
    ::testing::Values(
        SearchCase{"SkipsMatchBeforeCursor", "XABXXAB\r\n", 18, 0, "AB", 0, 3, true, true, 0, 0, 5,
                   5},
        SearchCase{"MatchUnderCursorStays", "XABXXAB\r\n", 18, 0, "AB", 0, 5, true, true, 0, 0, 5,
                   5},
        SearchCase{"OnlyMatchBeforeCursorFails", "ABCD\r\nEF\r\n", 18, 0, "AB", 0, 1, true, false,
                   0, 0, 1, 1},
        SearchCase{"LaterLine", "ABCD\r\nEFAB\r\n", 18, 0, "AB", 0, 1, true, true, 0, 1, 2, 8},
        SearchCase{"FromEndOfBodyFails", "AB\r\n", 18, 0, "AB", 4, 0, true, false, 0, 1, 0, 4},
        SearchCase{"RestrictionNone", kPages, 4, 0, "AB", 0, 0, true, true, 1, 3, 1, 22},
        SearchCase{"RestrictionOnlyFirstLines", kPages, 4, 2, "AB", 0, 0, true, true, 2, 0, 0, 26},
        SearchCase{"RestrictionNoFirstLines", kPages, 4, 1, "AB", 0, 0, true, true, 1, 3, 1, 22},
        SearchCase{"RestrictionSkipsEveryFirstLine", kLineZeros, 4, 1, "AB", 0, 0, true, true, 1, 1,
                   1, 18},
        SearchCase{"RestrictionFailureKeepsColumn", "CDAB\r\nEF\r\n", 18, 1, "AB", 0, 1, true,
                   false, 0, 0, 1, 1},
        SearchCase{"AfterPageBreakInSameSearchLine", "AB\fCD\r\nEF\r\n", 18, 0, "D", 0, 0, true,
                   true, 1, 0, 1, 4},
        SearchCase{"NoMatchAcrossPageBreak", "AB\fCD\r\nEF\r\n", 18, 0, "BC", 0, 0, true, false, 0,
                   0, 0, 0},
        // A failure keeps the cursor's page, line and column on a later page, and where its
        // column lies past the line's cells, on the place the counting rule gives.
        SearchCase{"FailureOnLaterPage", kPages, 4, 0, "ZZ", 26, 1, true, false, 2, 0, 1, 27},
        SearchCase{"FailurePastTheCells", "AB\r\nQ\r\nCD\r\n", 18, 0, "ZZ", 4, 2, true, false, 0, 1,
                   1, 6}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Backward, SearchTest,
    ::testing::Values(
        SearchCase{"MatchUnderCursor", "XABXXAB\r\n", 18, 0, "AB", 0, 5, false, true, 0, 0, 5, 5},
        SearchCase{"LastBeforeCursor", "XABXXAB\r\n", 18, 0, "AB", 0, 4, false, true, 0, 0, 1, 1},
        SearchCase{"FirstLineWithoutMatchFails", "XXAB\r\nAB\r\n", 18, 0, "AB", 0, 1, false, false,
                   0, 0, 1, 1},
        SearchCase{"PreviousLine", "CAB\r\nDD\r\n", 18, 0, "AB", 5, 1, false, true, 0, 0, 1, 1},
        SearchCase{"LastOccurrenceOfEarlierLine", "ABAB\r\nQ\r\n", 18, 0, "AB", 6, 0, false, true,
                   0, 0, 2, 2},
        SearchCase{"RestrictionIgnored", kPages, 4, 1, "AB", 31, 0, false, true, 2, 0, 0, 26},
        SearchCase{"FromEndOfBody", "AB\r\nCD\r\n", 18, 0, "AB", 8, 0, false, true, 0, 0, 0, 0},
        SearchCase{"IntoPageEndedByFf", "AB\fCD\r\nEF\r\n", 18, 0, "CD", 7, 0, false, true, 1, 0, 0,
                   3},
        SearchCase{"BeforePageBreak", "AB\fCD\r\nEF\r\n", 18, 0, "B", 3, 0, false, true, 0, 0, 1,
                   1},
        // The search line read before the page break runs on into the cursor's line: a match
        // there lies after the cursor and does not count.
        SearchCase{"NotForwardPastCursor", "AB\fCD\r\nEF\r\n", 18, 0, "D", 3, 0, false, false, 1, 0,
                   0, 3},
        SearchCase{"FailureOnLaterPage", kPages, 4, 0, "ZZ", 31, 1, false, false, 2, 1, 1, 32},
        SearchCase{"FailurePastTheCells", "AB\r\nQ\r\nCD\r\n", 18, 0, "ZZ", 4, 2, false, false, 0,
                   1, 2, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Documents longer than one 64 KiB block of the file, and lines longer than one search line
// (1023 bytes), with only form feeds ending pages so that the line is the count of LFs.
std::string filler(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += std::string(30, 'Q') + "\r\n";
  return s;
}
std::string qs(int n) {
  return std::string(static_cast<size_t>(n), 'Q');
}
// "ABCD" across the first block's end at 65536.
const std::string kAcrossBlock = filler(2047) + qs(30) + "ABCD\r\n";
// Line 0 holds "ABCD" across the block read last, from 8 (65536 before the cursor's line).
const std::string kAcrossBackBlock = qs(6) + "ABCD\r\n" + filler(2047) + qs(26) + "\r\nZ\r\n";
// The line with "ABCD" starts before the block that holds it, from 65506.
const std::string kLineBeforeBlock =
    filler(2047) + qs(20) + "ABCD\r\n" + filler(2046) + qs(38) + "\r\nZ\r\n";
// Lines with "AB": line 0, line 1000 twice and line 1800.
const std::string kNearest =
    "AB\r\n" + filler(999) + "QAB QAB\r\n" + filler(799) + "AB\r\n" + filler(1400) + "Z\r\n";

INSTANTIATE_TEST_SUITE_P(
    Blocks, SearchTest,
    ::testing::Values(SearchCase{"ForwardAcrossBlockEnd", kAcrossBlock, 0, 0, "ABCD", 0, 0, true,
                                 true, 0, 2047, 30, 65534},
                      SearchCase{"ForwardFromLaterLineAcrossBlockEnd", kAcrossBlock, 0, 0, "ABCD",
                                 32, 3, true, true, 0, 2047, 30, 65534},
                      SearchCase{"ForwardNotAcrossSearchLineCut", qs(1021) + "ABCD\r\n", 0, 0,
                                 "ABCD", 0, 0, true, false, 0, 0, 0, 0},
                      SearchCase{"ForwardInSecondSearchLine", qs(1023) + "ABCD\r\n", 0, 0, "ABCD",
                                 0, 0, true, true, 0, 0, 1023, 1023},
                      SearchCase{"ForwardColumnOnlyInFirstSearchLine", qs(1023) + "AB\r\n", 0, 0,
                                 "AB", 0, 1030, true, true, 0, 0, 1023, 1023},
                      SearchCase{"BackwardAcrossBlockStart", kAcrossBackBlock, 0, 0, "ABCD", 65544,
                                 0, false, true, 0, 0, 6, 6},
                      SearchCase{"BackwardLineStartsBeforeBlock", kLineBeforeBlock, 0, 0, "ABCD",
                                 131042, 0, false, true, 0, 2047, 20, 65524},
                      SearchCase{"BackwardNearestLine", kNearest, 0, 0, "AB", 102353, 0, false,
                                 true, 0, 1800, 0, 57549},
                      SearchCase{"BackwardNearestInLine", kNearest, 0, 0, "AB", 31981, 0, false,
                                 true, 0, 1000, 5, 31977},
                      SearchCase{"BackwardOnlyFirstSearchLine", qs(1030) + "AB\r\nZ\r\n", 0, 0,
                                 "AB", 1034, 0, false, false, 0, 1, 0, 1034},
                      SearchCase{"BackwardEndOfFirstSearchLine",
                                 qs(1021) + "AB" + qs(20) + "\r\nZ\r\n", 0, 0, "AB", 1045, 0, false,
                                 true, 0, 0, 1021, 1021}),
    [](const auto& info) { return std::string(info.param.name); });

class SearchReportTest : public LineEditorFixture {};

TEST_F(SearchReportTest, HitShowsPositionReport) {
  load("AB\r\nCD\r\nXCD\r\n");
  set_pattern("CD");
  place(kBodyStart + 4, 1);
  search_forward(ed);
  EXPECT_NE(con.text.find("P1-L3-C2"), std::string::npos) << con.text;
  con.take();
  place(kBodyStart + 8, 1);  // as the edit screen takes the hit: line start and column
  search_backward(ed);       // the cursor's own cell: the same match again
  // The same report is on row 22 already: it is not written again, until the row is cleared.
  EXPECT_EQ(con.text.find("P1-L3-C2"), std::string::npos) << con.text;
  ed.clear_rows(22, 22);
  place(kBodyStart + 8, 1);
  search_backward(ed);
  EXPECT_NE(con.text.find("P1-L3-C2"), std::string::npos) << con.text;
}

TEST_F(SearchReportTest, EmptyPatternDoesNothing) {
  load("AB\r\n");
  set_pattern("");
  place(kBodyStart, 1);
  search_forward(ed);
  search_backward(ed);
  EXPECT_EQ(con.text, "");
  EXPECT_EQ(ed.doc.work.tell(), kBodyStart);
  EXPECT_EQ(ed.doc.cur.column, 1);
}

}  // namespace
}  // namespace hapto::test

namespace hapto::test {
namespace {

class SearchGuard : public line_editing::LineEditorFixture {};

// A backward search that starts inside a line (no screen leaves it there today) must end
// rather than spin on a position that has no line start before it.
TEST_F(SearchGuard, BackwardFromInsideALineEnds) {
  load("AB\r\nCDEF\r\n");
  set_pattern("AB");
  place(kBodyStart + 6, 0);  // between D and E
  search_backward(ed);
  EXPECT_TRUE(shown(124));
  EXPECT_EQ(body(), "AB\r\nCDEF\r\n");
}

}  // namespace
}  // namespace hapto::test

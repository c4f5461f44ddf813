/*
 * Checks the line editor on a real work file at two levels: single steps, then sessions of
 * scripted keys through line_editor. The step tests fill the line buffer, supply a cell, end key
 * or cursor key, call one function and compare buffer, column and messages. While a line is held,
 * edits stay in memory and the work file keeps its old bytes until line_editor is left. With
 * search_pass at 1 the same keys edit the search pattern instead of the document. The last test
 * runs line_editor repeatedly on one document, each run starting from what the previous one wrote.
 */
#include "screens/line_editor.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/constants.hh"
#include "context/editor.hh"
#include "document/document.hh"
#include "screens/line_editor_fixture.hh"
#include "screens/pattern_entry.hh"
#include "translate/dictionary.hh"

namespace hapto::test {
namespace {

using line_editing::LineEditorFixture;

// Typed cells are inserted unless a test says otherwise.
class LineEditorTest : public LineEditorFixture {
 protected:
  void SetUp() override {
    LineEditorFixture::SetUp();
    ed.settings.insert_mode = 1;
  }
};

// ---- put into line ----

struct PutCase {
  const char* name;
  std::string line;
  int column;
  int insert_mode;
  // Zero means that no cell was entered. The blank code 0x20 enters nothing either; a blank comes
  // in through end_key.
  uint8_t cell;
  // Handled after the cell: a blank is put into the line, CR breaks the line, LF breaks the page,
  // and zero does nothing. Overwriting ABCD at column 1 with X and a blank replaces B and then C,
  // giving "AX D" with the cursor at column 3.
  uint8_t end_key;
  // Blanks put before the text that a CR carries to the new line; with 2, DE becomes "  DE" and
  // the cursor stands at column 2, after them.
  int indent;
  int16_t line_no;  // line of the cursor before
  // expected
  std::string kept;  // line buffer afterwards
  int column_after;
  std::string finished;  // the lines the break finishes, held after "P\r\n"
  int16_t page_after;
  int16_t line_after;
  int message;  // 0 = none expected
};

// GoogleTest finds this overload by argument type and prints the case name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const PutCase& c, std::ostream* os) {
  *os << c.name;
}

class PutIntoLineTest : public LineEditorTest, public ::testing::WithParamInterface<PutCase> {};

TEST_P(PutIntoLineTest, PutsCellAndEndKey) {
  const PutCase& c = GetParam();
  hold(c.line, "", static_cast<int16_t>(c.column));  // the line after "P"
  ed.settings.lines_per_page = 18;
  ed.settings.insert_mode = static_cast<int16_t>(c.insert_mode);
  ed.settings.indent = static_cast<int16_t>(c.indent);
  // Set after hold, which works out the page and line from the file and would replace this value.
  ed.doc.cur.line = c.line_no;
  ed.keys.entered_cell = c.cell;
  ed.keys.end_key = c.end_key;
  put_into_line(ed);
  EXPECT_EQ(line(), c.kept);
  EXPECT_EQ(ed.doc.cur.column, c.column_after);
  EXPECT_EQ(ed.doc.held.done, c.finished);
  EXPECT_EQ(held_body(), "P\r\n" + c.finished + c.kept);
  EXPECT_EQ(body(), "P\r\n" + c.line);  // nothing is written before the way out
  EXPECT_EQ(ed.doc.cur.page, c.page_after);
  EXPECT_EQ(ed.doc.cur.line, c.line_after);
  // The new line starts after the finished bytes: "AB" with CR LF is 4 bytes, so the start moves
  // from kBodyStart + 3 to kBodyStart + 7.
  EXPECT_EQ(ed.doc.cur.line_start, kBodyStart + 3 + static_cast<int32_t>(c.finished.size()));
  if (c.message != 0) {
    EXPECT_TRUE(shown(c.message)) << con.text;
    EXPECT_TRUE(ed.loop.notice_shown);
  }
}

// With CR LF this makes 1023 bytes, or 1024 with the terminating zero. The full-line cases expect
// one byte more to be refused with message 161.
const std::string k1021(1021, 'A');

INSTANTIATE_TEST_SUITE_P(
    Cases, PutIntoLineTest,
    ::testing::Values(
        PutCase{"InsertBeforeCell", "ABD\r\n", 1, 1, 'X', 0, 0, 0, "AXBD\r\n", 2, "", 0, 0, 0},
        PutCase{"OverwriteCell", "ABD\r\n", 1, 0, 'X', 0, 0, 0, "AXD\r\n", 2, "", 0, 0, 0},
        PutCase{"OverwriteAtLineEndAppends", "AB\r\n", 2, 0, 'X', 0, 0, 0, "ABX\r\n", 3, "", 0, 0,
                0},
        PutCase{"CellThenBlankOverwrite", "ABCD\r\n", 1, 0, 'X', ' ', 0, 0, "AX D\r\n", 3, "", 0, 0,
                0},
        PutCase{"BlankEndKeyInserts", "AB", 1, 1, 0, ' ', 0, 0, "A B", 2, "", 0, 0, 0},
        PutCase{"TypedBlankCodeEntersNothing", "AB", 1, 1, 0x20, 0, 0, 0, "AB", 1, "", 0, 0, 0},
        PutCase{"CrSplitsWithIndent", "ABDE\r\n", 2, 1, 0, '\r', 2, 0, "  DE\r\n", 2, "AB\r\n", 0,
                1, 87},
        PutCase{"CellAndCrTogether", "ABD\r\n", 1, 1, 'X', '\r', 0, 0, "BD\r\n", 0, "AX\r\n", 0, 1,
                87},
        PutCase{"CrOnLastLineOfPage", "AB\r\n", 1, 1, 0, '\r', 0, 17, "B\r\n", 0, "A\r\n", 1, 0,
                86},
        PutCase{"CrEndsLastLineWithoutEnding", "AB", 2, 1, 0, '\r', 0, 0, "", 0, "AB\r\n", 0, 1,
                87},
        PutCase{"LfSplitsWithPageBreak", "ABDE\r\n", 2, 1, 0, '\n', 0, 5, "DE\r\n", 0, "AB\f", 1, 0,
                88},
        PutCase{"LfKeepsFfEnding", "AB\f", 1, 1, 0, '\n', 0, 2, "B\f", 0, "A\f", 1, 0, 88},
        PutCase{"FullLineRefusesInsertion", k1021 + "\r\n", 5, 1, 'X', 0, 0, 0, k1021 + "\r\n", 5,
                "", 0, 0, 161},
        PutCase{"FullLineTakesOverwrite", k1021 + "\r\n", 5, 0, 'X', 0, 0, 0,
                std::string(5, 'A') + "X" + std::string(1015, 'A') + "\r\n", 6, "", 0, 0, 0},
        PutCase{"IndentBeyondBufferRefused", k1021 + "\r\n", 0, 1, 0, '\r', 4, 0, k1021 + "\r\n", 0,
                "", 0, 0, 161},
        PutCase{"FinishedLineBeyondBufferRefused", k1021 + "\r\n", 1021, 1, 'X', '\r', 0, 0,
                k1021 + "\r\n", 1021, "", 0, 0, 161}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- put into pattern ----

struct PatternCase {
  const char* name;
  std::string before;
  int column;
  uint8_t cell;
  uint8_t end_key;
  // Limits the pattern's length, but not beyond 127 cells; zero stands for no width and leaves the
  // limit at 127.
  int line_width;
  std::string after;
  int column_after;
  // Scan code of the returned key, zero for none. Enter and LF come back as Down, which starts the
  // forward search, after a cell entered with them has been put in.
  uint8_t ext_after;
};

void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << c.name;
}

class PutIntoPatternTest : public LineEditorTest,
                           public ::testing::WithParamInterface<PatternCase> {};

TEST_P(PutIntoPatternTest, OverwritesAndBounds) {
  const PatternCase& c = GetParam();
  // These two values together select pattern entry for the functions that serve both the document
  // and the pattern.
  ed.loop.search_pass = 1;
  ed.loop.screen_mode = 4;
  ed.settings.line_width = static_cast<int16_t>(c.line_width);
  // During entry the pattern stands in its own buffer and in the line buffer, so both are filled
  // here and both are compared afterwards.
  set_pattern(c.before);
  set_line(c.before, static_cast<int16_t>(c.column));
  ed.keys.entered_cell = c.cell;
  ed.keys.end_key = c.end_key;
  const Key key = put_into_pattern(ed);
  EXPECT_EQ(pattern(), c.after);
  EXPECT_EQ(line(), c.after);
  EXPECT_EQ(ed.doc.cur.column, c.column_after);
  EXPECT_EQ(key.scan_code(), c.ext_after);
}

const std::string k127(127, 'A');

// A cell past the limit is dropped, yet the column still moves one place beyond it: at width 3, D
// typed after ABC leaves ABC with the column at 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PutIntoPatternTest,
    ::testing::Values(
        PatternCase{"FirstCell", "", 0, 'A', 0, 32, "A", 1, 0},
        PatternCase{"Overwrites", "AB", 0, 'X', 0, 32, "XB", 1, 0},
        PatternCase{"CellThenBlank", "A", 1, 'B', ' ', 32, "AB ", 3, 0},
        PatternCase{"EnterStartsForwardSearch", "AB", 2, 0, '\r', 32, "AB", 2, scan::kDown},
        PatternCase{"CellAndLfStartsSearch", "AB", 2, 'C', '\n', 32, "ABC", 3, scan::kDown},
        PatternCase{"CutAtLineWidth", "ABC", 3, 'D', 0, 3, "ABC", 4, 0},
        PatternCase{"WideLineBoundedTo127", k127, 127, 'B', 0, 200, k127, 128, 0},
        PatternCase{"NoLineWidthMeans127", "", 0, 'A', 0, 0, "A", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineEditorTest, PatternNeverPassesItsBuffer) {
  ed.loop.search_pass = 1;
  ed.settings.line_width = 127;
  set_pattern("");
  set_line("", 0);
  ed.keys.entered_cell = 'A';
  // The entered cell stays set between calls, so every call offers another A. The first 127 are
  // kept, the next one moves the column to 128, and the rest change nothing.
  for (int i = 0; i < 300; ++i) put_into_pattern(ed);
  EXPECT_EQ(pattern(), k127);
  EXPECT_EQ(ed.doc.cur.column, 128);
}

// ---- delete in line ----

struct DeleteCase {
  const char* name;
  bool pattern_mode;
  // When set, deleting a cell shows message 125 with the cell's reading; the fixture's dictionary
  // reads B as "rB".
  bool announce;
  std::string line;
  int column;
  int key;
  std::string rest;  // the lines after the held one
  // expected
  int result;
  std::string after;
  int column_after;
  std::string next_rest_line;  // the line the rest begins with afterwards
  std::string shown;           // a message text that must appear ("" = none checked)
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.name;
}

class DeleteInLineTest : public LineEditorTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteInLineTest, DeletesAndJoins) {
  const DeleteCase& c = GetParam();
  // Set outright in both directions, so that the outcome does not depend on the default setting.
  ed.settings.announce_deletions = c.announce;
  if (c.pattern_mode) {
    // Pattern entry still needs an open document behind it, but the line buffer then holds the
    // pattern and no line is held.
    load("P\r\n");
    ed.loop.search_pass = 1;
    ed.loop.screen_mode = 4;
    set_pattern(c.line);
    set_line(c.line, static_cast<int16_t>(c.column));
  } else {
    hold(c.line, c.rest, static_cast<int16_t>(c.column));
  }
  // The result is 0 when something was deleted or joined and 1 when nothing could be, as at the
  // end of the last line or when a join would not fit.
  EXPECT_EQ(delete_in_line(ed, c.key), c.result);
  EXPECT_EQ(line(), c.after);
  EXPECT_EQ(ed.doc.cur.column, c.column_after);
  EXPECT_TRUE(ed.loop.notice_shown);
  if (c.pattern_mode) {
    EXPECT_EQ(pattern(), c.after);
  }
  // A join or a whole-line delete takes the next line by moving rest_at past it. Reading from
  // rest_at therefore shows whether that line was taken up or is still waiting in the work file.
  if (!c.pattern_mode) {
    char next[kLineBufferSize];
    ed.doc.work.seek(ed.doc.rest_at);
    read_line(next, kLineBufferSize, ed.doc.work);
    EXPECT_EQ(std::string(next), c.next_rest_line);
    // Every case's rest is the one line left at most.
    EXPECT_EQ(held_body(), "P\r\n" + c.after + c.next_rest_line);
  }
  if (!c.shown.empty()) {
    EXPECT_NE(con.text.find(c.shown), std::string::npos) << con.text;
  }
}

// 600 and 500 cells with CR LF come to 1102 bytes, more than the line buffer holds, so the join
// must be refused with both lines intact.
const std::string k600(600, 'A');
const std::string k500(500, 'B');

// CR LF goes as a pair with one Del, and without a following line only the ending disappears.
// Backspace at column 0 deletes the cell under the cursor, so ABC becomes BC. Ctrl+Del puts the
// next line in place of the deleted one, with the column at 0; in the pattern it clears
// everything.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteInLineTest,
    ::testing::Values(
        DeleteCase{"DelCell", false, false, "ABC\r\n", 1, scan::kDel, "", 0, "AC\r\n", 1, "", ""},
        DeleteCase{"BackspaceCell", false, false, "ABC\r\n", 2, scan::kBackspace, "", 0, "AC\r\n",
                   1, "", ""},
        DeleteCase{"BackspaceAtColumnZero", false, false, "ABC\r\n", 0, scan::kBackspace, "", 0,
                   "BC\r\n", 0, "", ""},
        DeleteCase{"DelOnCrJoins", false, false, "AB\r\n", 2, scan::kDel, "CD\r\nEF\r\n", 0,
                   "ABCD\r\n", 2, "EF\r\n", "<M85>"},
        DeleteCase{"DelOnFfJoins", false, false, "AB\f", 2, scan::kDel, "CD\r\n", 0, "ABCD\r\n", 2,
                   "", "<M84>"},
        DeleteCase{"DelOnCrOfLastLine", false, false, "AB\r\n", 2, scan::kDel, "", 0, "AB", 2, "",
                   "<M85>"},
        DeleteCase{"DelAfterLastCell", false, false, "AB", 2, scan::kDel, "", 1, "AB", 2, "", ""},
        DeleteCase{"CtrlDelTakesNextLine", false, true, "AB\r\n", 1, scan::kCtrlDel, "CD\r\nEF\r\n",
                   0, "CD\r\n", 0, "EF\r\n", "<M83>"},
        DeleteCase{"CtrlDelOnEmptyPosition", false, false, "", 0, scan::kCtrlDel, "", 1, "", 0, "",
                   ""},
        DeleteCase{"AnnouncedCell", false, true, "ABC\r\n", 1, scan::kDel, "", 0, "AC\r\n", 1, "",
                   "<M125:rB>"},
        DeleteCase{"PatternCell", true, false, "ABC", 1, scan::kDel, "", 0, "AC", 1, "", ""},
        DeleteCase{"PatternCtrlDelClears", true, false, "ABC", 2, scan::kCtrlDel, "", 0, "", 0, "",
                   ""},
        DeleteCase{"PatternDelAtEnd", true, false, "ABC", 3, scan::kDel, "", 1, "ABC", 3, "", ""},
        DeleteCase{"JoinBeyondBufferRefused", false, false, k600 + "\r\n", 600, scan::kDel,
                   k500 + "\r\n", 1, k600 + "\r\n", 600, k500 + "\r\n", "<M161>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineEditorTest, CtrlDelTakesTheLineOutOfTheHeldDocumentOnly) {
  hold("AB\r\n", "CD\r\n", 0);
  ASSERT_EQ(delete_in_line(ed, scan::kCtrlDel), 0);
  EXPECT_EQ(held_body(), "P\r\nCD\r\n");
  EXPECT_EQ(body(), "P\r\nAB\r\nCD\r\n");  // the way out writes it
  // The deleted line is not put into the scratch file.
  EXPECT_EQ(scratch_length(), 0);
}

// ---- cursor key in line ----

struct CursorCase {
  const char* name;
  bool pattern_mode;
  std::string line;
  int column;
  int key;
  // The key the caller should act on, which may differ from the one pressed.
  int result;
  int column_after;
};

void PrintTo(const CursorCase& c, std::ostream* os) {
  *os << c.name;
}

class CursorKeyTest : public LineEditorTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorKeyTest, MovesOrLeaves) {
  const CursorCase& c = GetParam();
  if (c.pattern_mode) {
    ed.loop.search_pass = 1;
    ed.loop.screen_mode = 4;
  }
  set_line(c.line, static_cast<int16_t>(c.column));
  EXPECT_EQ(cursor_key_in_line(ed, c.key), c.result);
  EXPECT_EQ(ed.doc.cur.column, c.column_after);
}

// Right on a line ending becomes Down with the column at 0, but stays put on a last line that has
// no ending. Left at column 0 becomes Up with column -1; in a session this leads to the end of the
// previous line, while a plain Up leads to its column 0. A pattern has no line above, so Left
// stays at 0 there.
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorKeyTest,
    ::testing::Values(
        CursorCase{"RightOnCrGoesDown", false, "AB\r\n", 2, scan::kRight, scan::kDown, 0},
        CursorCase{"RightOnFfGoesDown", false, "AB\f", 2, scan::kRight, scan::kDown, 0},
        CursorCase{"RightAtEndOfLastLineStays", false, "AB", 2, scan::kRight, scan::kRight, 2},
        CursorCase{"RightOnCell", false, "AB\r\n", 1, scan::kRight, scan::kRight, 2},
        CursorCase{"LeftAtColumnZeroGoesUp", false, "AB\r\n", 0, scan::kLeft, scan::kUp, -1},
        CursorCase{"LeftAtColumnZeroInPattern", true, "AB", 0, scan::kLeft, scan::kLeft, 0},
        CursorCase{"Left", false, "AB\r\n", 2, scan::kLeft, scan::kLeft, 1},
        CursorCase{"Home", false, "AB\r\n", 2, scan::kHome, scan::kHome, 0},
        CursorCase{"End", false, "ABC\r\n", 0, scan::kEnd, scan::kEnd, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineEditorTest, CursorKeyPlacesScreenCursor) {
  set_line("ABC\r\n", 0);
  cursor_key_in_line(ed, scan::kRight);
  // The column is now 1, shown in screen column 3 of row 1.
  EXPECT_NE(con.text.find("\x1b[1;3H"), std::string::npos);
}

// ---- adjust time-out ----

struct TimeoutCase {
  int32_t before;
  uint8_t key;
  // Divides the time-out for display only; zero shows it undivided.
  int16_t divisor;
  int32_t after;
  std::string shown;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) {
  *os << c.before << (c.key == scan::kPgUp ? " PgUp " : " PgDn ") << c.divisor;
}

class AdjustTimeoutTest : public LineEditorTest,
                          public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(AdjustTimeoutTest, StepsByOneTwoHundredth) {
  const TimeoutCase& c = GetParam();
  ed.settings.chord_timeout = c.before;
  ed.settings.timeout_divisor = c.divisor;
  adjust_timeout(ed, Key::of_scan_code(static_cast<uint8_t>(c.key)));
  EXPECT_EQ(ed.settings.chord_timeout, c.after);
  // The whole output is compared: save the cursor, write at row 22, column 21, clear the rest of
  // the row, restore the cursor. The typing position on the screen is thus kept.
  EXPECT_EQ(con.text, "\x1b[s\x1b[22;21H" + c.shown + "\x1b[0K\x1b[u");
}

// The step is the time-out divided by 200 in whole numbers: 1000 gives 5, so PgDn makes 1005,
// shown as 10 after division by 100, and PgUp makes 995, shown as 9. At 150 the step is 0 and
// nothing moves. A negative outcome becomes 0, and the largest value stays where it is instead of
// overflowing.
INSTANTIATE_TEST_SUITE_P(Cases, AdjustTimeoutTest,
                         ::testing::Values(TimeoutCase{1000, scan::kPgDn, 100, 1005, "10"},
                                           TimeoutCase{1000, scan::kPgUp, 100, 995, "9"},
                                           TimeoutCase{150, scan::kPgDn, 100, 150, "1"},
                                           TimeoutCase{-1000, scan::kPgUp, 100, 0, "0"},
                                           TimeoutCase{2000, scan::kPgDn, 0, 2010, "2010"},
                                           TimeoutCase{INT32_MAX, scan::kPgDn, 1, INT32_MAX,
                                                       "2147483647"}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) {
                           // Before, key, divisor: "From1000PgDnBy100"; "M" for minus.
                           const TimeoutCase& c = info.param;
                           std::string from = std::to_string(c.before);
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so a minus sign would be rejected.
                           if (from[0] == '-') from[0] = 'M';
                           return "From" + from + (c.key == scan::kPgUp ? "PgUp" : "PgDn") + "By" +
                                  std::to_string(c.divisor);
                         });

// ---- the line editor ----

TEST_F(LineEditorTest, ThreeCellsAtLineEndThenTab) {
  load("AB\r\nCD\r\nEF");
  place(kBodyStart, 2);
  kbd.push("XYZ\t");
  line_editor(ed);
  EXPECT_EQ(body(), "ABXYZ\r\nCD\r\nEF");
  EXPECT_EQ(ed.loop.screen_mode, 2);
  EXPECT_EQ(ed.doc.work.tell(), kBodyStart);
  EXPECT_EQ(ed.doc.cur.column, 5);
  EXPECT_EQ(scratch_length(), 0);
  EXPECT_TRUE(shown(3));
}

TEST_F(LineEditorTest, ColumnPastTheCellsStaysBeforeTheLineEnding) {
  load("AB\r\nCD\r\n");
  place(kBodyStart, 3);  // on the LF
  kbd.push("X\t");
  line_editor(ed);
  EXPECT_EQ(body(), "ABX\r\nCD\r\n");
  EXPECT_EQ(ed.doc.cur.column, 3);
}

TEST_F(LineEditorTest, ReadOnlyDoesNotOpen) {
  load("AB\r\n");
  ed.settings.read_only = true;
  kbd.push("X\t");
  line_editor(ed);
  EXPECT_EQ(ed.loop.screen_mode, 2);
  EXPECT_EQ(body(), "AB\r\n");
  // Both keys are still queued: the read-only check comes before any key is read.
  EXPECT_EQ(kbd.keys.size(), 2u);
}

TEST_F(LineEditorTest, TitleAfterReturnFromAnotherScreen) {
  load("AB\r\n");
  // With this value the entry shows title 131 in place of title 3.
  ed.loop.previous_mode = -1;
  kbd.push("\t");
  line_editor(ed);
  EXPECT_TRUE(shown(131));
  EXPECT_FALSE(shown(3));
}

TEST_F(LineEditorTest, OverWidthWarnsOnEntry) {
  load("ABCDE\r\n");
  ed.settings.line_width = 4;
  kbd.push("\t");
  line_editor(ed);
  // Message 79 on entry. The key after it makes message 122 due, which clears the notice with
  // the next frame (unless a new notice takes its place first).
  EXPECT_TRUE(shown(79));
  // The Tab that makes message 122 due also ends the editor, so the message is still pending when
  // line_editor returns.
  EXPECT_FALSE(shown(122));
  ed.flush_keys(false);
  EXPECT_TRUE(shown(122));
}

TEST_F(LineEditorTest, OverWidthWarnsWhenTypingPastIt) {
  load("ABCD\r\n");
  ed.settings.line_width = 4;
  // The line is exactly as wide as allowed. The fifth cell brings the warning but is still
  // entered.
  place(kBodyStart, 4);
  kbd.push("X\t");
  line_editor(ed);
  EXPECT_TRUE(shown(79));
  EXPECT_EQ(body(), "ABCDX\r\n");
}

TEST_F(LineEditorTest, DownOnLastLineWithoutEnding) {
  load("AB\r\nCD");
  place(kBodyStart + 4, 1);
  kbd.push_ext(scan::kDown);
  kbd.push("\t");
  line_editor(ed);
  // Without a line ending there is no position below, so the cursor keeps its line and column.
  EXPECT_TRUE(shown(111));
  EXPECT_EQ(ed.doc.cur.line_start, kBodyStart + 4);
  EXPECT_EQ(ed.doc.cur.column, 1);
  EXPECT_EQ(body(), "AB\r\nCD");
}

TEST_F(LineEditorTest, DownAfterFinalLineEndAppends) {
  load("AB\r\n");
  kbd.push_ext(scan::kDown);
  kbd.push("XY\t");
  line_editor(ed);
  // After a final CR LF there is an empty position one line down. Cells typed there become a new
  // last line, which gets no ending of its own.
  EXPECT_EQ(body(), "AB\r\nXY");
  EXPECT_EQ(ed.doc.cur.line_start, kBodyStart + 4);
  EXPECT_EQ(ed.doc.cur.line, 1);
}

TEST_F(LineEditorTest, DownKeepsColumnWithinShorterLine) {
  load("ABCD\r\nEF\r\nGHIJ\r\n");
  place(kBodyStart, 3);
  kbd.push_ext(scan::kDown);
  kbd.push("X\t");
  line_editor(ed);
  // Column 3 lies beyond the two cells of EF, so the cursor is drawn back to 2 and X lands before
  // the line ending.
  EXPECT_EQ(body(), "ABCD\r\nEFX\r\nGHIJ\r\n");
  EXPECT_EQ(ed.doc.cur.column, 3);
}

TEST_F(LineEditorTest, UpOnFirstLine) {
  load("AB\r\nCD\r\n");
  place(kBodyStart, 2);
  kbd.push_ext(scan::kUp);
  kbd.push("X\t");
  line_editor(ed);
  EXPECT_TRUE(shown(73));
  // Besides showing message 73, Up on the first line moves the cursor from column 2 to 0, which is
  // why X comes before A.
  EXPECT_EQ(body(), "XAB\r\nCD\r\n");
}

TEST_F(LineEditorTest, LeftAtColumnZeroGoesToEndOfPreviousLine) {
  load("ABCDE\r\nFG\r\n");
  place(kBodyStart + 7, 0);
  kbd.push_ext(scan::kLeft);
  kbd.push("X\t");
  line_editor(ed);
  EXPECT_EQ(body(), "ABCDEX\r\nFG\r\n");
  EXPECT_EQ(ed.doc.cur.line_start, kBodyStart);
  EXPECT_EQ(ed.doc.cur.column, 6);
}

TEST_F(LineEditorTest, UpGoesToColumnZeroOfPreviousPage) {
  load("AB\r\nCD\r\nEF\r\n");
  // Must be set before place, which counts pages by this rule: with two lines to a page, the third
  // line opens page 1.
  ed.settings.lines_per_page = 2;
  place(kBodyStart + 8, 1);
  kbd.push_ext(scan::kUp);
  kbd.push("X\t");
  line_editor(ed);
  EXPECT_EQ(body(), "AB\r\nXCD\r\nEF\r\n");
  EXPECT_EQ(ed.doc.cur.page, 0);
  EXPECT_EQ(ed.doc.cur.line, 1);
}

TEST_F(LineEditorTest, DashKeyDeletesInKeyEntryModeOne) {
  load("ABC\r\n");
  ed.settings.key_entry_mode = 1;
  place(kBodyStart, 1);
  kbd.push("-\t");
  line_editor(ed);
  EXPECT_EQ(body(), "AC\r\n");
}

TEST_F(LineEditorTest, TimeoutKeysAndSettingsKeys) {
  load("AB\r\n");
  ed.settings.chord_timeout = 1000;
  kbd.push_ext(scan::kPgDn);
  kbd.push_ext(scan::kCtrlPgDn);
  line_editor(ed);
  EXPECT_EQ(ed.settings.chord_timeout, 1005);
  EXPECT_EQ(ed.loop.screen_mode, 5);
  EXPECT_EQ(ed.loop.pending_settings_key, 'S');
  EXPECT_EQ(body(), "AB\r\n");
}

TEST_F(LineEditorTest, CtrlEndJumpsToLineWidth) {
  load("ABCDEF\r\n");
  ed.settings.line_width = 4;
  kbd.push_ext(scan::kCtrlEnd);
  kbd.push("X\t");
  line_editor(ed);
  // The cursor goes to column 4, the line width, and not to the end of the six cells.
  EXPECT_EQ(body(), "ABCDXEF\r\n");
}

TEST_F(LineEditorTest, ChordWithSpaceAndCrInKeyEntryModeOne) {
  load("AB\r\n");
  ed.settings.key_entry_mode = 1;
  place(kBodyStart, 2);
  // dot 1 ended by the space key, then dots 1-2 ended by Enter: A, blank, B, line break.
  kbd.push("f fd\r\t");
  line_editor(ed);
  // The Enter that ends the second chord also breaks the line. The old CR LF moves down with the
  // empty remainder, hence two endings in a row.
  EXPECT_EQ(body(), "ABA B\r\n\r\n");
  EXPECT_EQ(ed.doc.cur.line, 1);
}

TEST_F(LineEditorTest, PositionReportCountsPagesOnlyByTheRule) {
  struct Case {
    const char* body;
    int32_t line_start;
    int16_t lines_per_page;
    const char* report;
  } cases[] = {
      // Without lines per page only the form feed starts a page, however often "/" comes.
      {"AB\r\nCD\r\n", kBodyStart, 0, "P1-L1-C1"},
      {"AB\r\nCD\r\n", kBodyStart + 4, 0, "P1-L2-C1"},
      {"AB\fCD\r\n", kBodyStart + 3, 0, "P2-L1-C1"},
      {"AB\r\nCD\r\n", kBodyStart + 4, 2, "P1-L2-C1"},
      {"AB\r\nCD\r\nEF\r\n", kBodyStart + 8, 2, "P2-L1-C1"},
  };
  ed.settings.key_entry_mode = 1;  // "/" is then no cell
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ed.doc.work.close();
    // The page rule has to be in place before place works out the position from it.
    ed.settings.lines_per_page = c.lines_per_page;
    load(c.body);
    place(c.line_start, 0);
    // The Tab of the previous case left the screen mode at 2.
    ed.loop.screen_mode = 3;
    con.take();
    kbd.push("///\t");
    line_editor(ed);
    // A report already on its row is not written again: every report written is this one.
    const std::string report = std::string("\x1b[22;21H") + c.report + "\x1b[0K";
    size_t reports = 0, right = 0;
    // The P keeps time-out values, which are written at the same spot but start with a digit, out
    // of the count.
    for (size_t at = con.text.find("\x1b[22;21HP"); at != std::string::npos;
         at = con.text.find("\x1b[22;21HP", at + 1)) {
      ++reports;
      right += con.text.compare(at, report.size(), report) == 0;
    }
    // Without this check the comparison below would also hold for no reports at all.
    EXPECT_GE(reports, 1u) << con.text;
    EXPECT_EQ(right, reports) << con.text;
    EXPECT_EQ(body(), c.body);
  }
}

TEST_F(LineEditorTest, ResizeRedrawsWithoutTouchingTheLine) {
  struct Case {
    int key_entry_mode;
    std::string before, after;  // keys around the resize
    const char* body;
  } cases[] = {
      {0, "X", "Y\t", "XYAB\r\n"},
      // A chord in progress goes on after the resize: dots 1 and 2 make B.
      {1, "f", "d \t", "B AB\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_entry_mode);
    ed.doc.work.close();
    load("AB\r\n");
    ed.settings.key_entry_mode = c.key_entry_mode;
    ed.loop.screen_mode = 3;
    con.take();
    kbd.push(c.before);
    kbd.push_ext(scan::kRedraw);
    kbd.push(c.after);
    line_editor(ed);
    EXPECT_EQ(body(), c.body);
    EXPECT_EQ(ed.loop.screen_mode, 2);
    // The title on entry and again for the resize; rows 2 to 20 blank again.
    const size_t first = con.text.find("<M3>");
    ASSERT_NE(first, std::string::npos);
    // Searching on from the first title finds the one written for the resize; the blanked rows
    // must come after that one.
    const size_t again = con.text.find("<M3>", first + 1);
    ASSERT_NE(again, std::string::npos);
    EXPECT_NE(con.text.find("\x1b[20;1H\x1b[0K", again), std::string::npos);
  }
}

// ---- pattern mode ----

TEST_F(LineEditorTest, PatternEntryEndsWithDown) {
  load("AB\r\n");
  place(kBodyStart, 1);
  ed.loop.search_pass = 1;
  kbd.push("XY");
  kbd.push_ext(scan::kDown);
  line_editor(ed);
  EXPECT_EQ(pattern(), "XY");
  EXPECT_EQ(ed.loop.search_direction, SearchDirection::kForward);
  EXPECT_EQ(ed.loop.screen_mode, 4);
  EXPECT_EQ(ed.loop.search_pass, 1);
  // The cursor's place in the document returns after the pattern was typed in the same line
  // buffer.
  EXPECT_EQ(ed.doc.cur.column, 1);
  EXPECT_EQ(line(), "");
  EXPECT_EQ(body(), "AB\r\n");
  EXPECT_TRUE(shown(4));
}

TEST_F(LineEditorTest, PatternEntryUpSearchesBackwards) {
  load("AB\r\n");
  ed.loop.search_pass = 1;
  kbd.push("Q");
  kbd.push_ext(scan::kUp);
  line_editor(ed);
  EXPECT_EQ(ed.loop.search_direction, SearchDirection::kBackward);
  EXPECT_EQ(ed.loop.search_pass, 1);
}

TEST_F(LineEditorTest, PatternEntryEnterInKeyEntryModeOne) {
  load("AB\r\n");
  ed.settings.key_entry_mode = 1;
  ed.loop.search_pass = 1;
  kbd.push("f fd\r");
  line_editor(ed);
  EXPECT_EQ(pattern(), "A B");
  EXPECT_EQ(ed.loop.search_direction, SearchDirection::kForward);
  EXPECT_EQ(ed.loop.screen_mode, 4);
}

TEST_F(LineEditorTest, PatternEntryTabKeepsOldPattern) {
  load("AB\r\n");
  set_pattern("OLD");
  ed.loop.search_pass = 1;
  kbd.push("\t");
  line_editor(ed);
  // Nothing was typed, so Tab leaves the earlier pattern in place and ends the search by setting
  // search_pass back to 0.
  EXPECT_EQ(pattern(), "OLD");
  EXPECT_EQ(ed.loop.screen_mode, 2);
  EXPECT_EQ(ed.loop.search_pass, 0);
}

TEST_F(LineEditorTest, PatternEntryEscDuringChordLeaves) {
  load("AB\r\n");
  ed.settings.key_entry_mode = 1;
  ed.loop.search_pass = 1;
  kbd.push("f\x1b");
  line_editor(ed);
  EXPECT_EQ(ed.loop.screen_mode, 0);
  EXPECT_EQ(ed.loop.search_pass, 0);
  // The unfinished chord, dot 1, is still entered as A before Esc leaves.
  EXPECT_EQ(pattern(), "A");
}

TEST_F(LineEditorTest, PatternEntryEditing) {
  load("AB\r\n");
  set_pattern("ABCD");
  ed.loop.search_pass = 1;
  kbd.push_ext(scan::kEnd);
  kbd.push("\x08");  // Backspace: the last cell goes
  kbd.push_ext(scan::kHome);
  kbd.push("X");
  kbd.push_ext(scan::kDown);
  line_editor(ed);
  // Backspace at the end turns ABCD into ABC. X then replaces A although insert mode is on,
  // because pattern entry overwrites.
  EXPECT_EQ(pattern(), "XBC");
}

// ---- a long session: every way out leaves the document whole ----

class LineEditorSession : public LineEditorTest {
 protected:
  // Runs the line editor once on the keys and checks what every way out must leave.
  void run(int16_t key_entry_mode) {
    ed.settings.key_entry_mode = key_entry_mode;
    ed.loop.screen_mode = 3;
    line_editor(ed);
    // Together with the next check this shows that the script was used up exactly: no key was left
    // unread and none was asked for beyond its end.
    EXPECT_TRUE(kbd.keys.empty()) << "keys left over";
    EXPECT_EQ(kbd.exhausted, 0);
    EXPECT_EQ(scratch_length(), 0);
    EXPECT_EQ(ed.doc.work.tell(), ed.doc.cur.line_start);
    // Page, line and column agree with the counting rule.
    CursorState kept = ed.doc.cur;
    // Works out the position afresh from the byte offset of the cursor. This overwrites the cursor
    // state and moves the work file, so both are put back afterwards for the next run.
    locate_position(ed.doc, ed.rules(), ed.doc.cur.line_start + ed.doc.cur.column);
    EXPECT_EQ(ed.doc.cur.page, kept.page);
    EXPECT_EQ(ed.doc.cur.line, kept.line);
    EXPECT_EQ(ed.doc.cur.column, kept.column);
    ed.doc.cur = kept;
    ed.doc.work.seek(kept.line_start);
  }
  // The line start is given relative to the body; page, line and column count from 0.
  void expect_cursor(int32_t line_start, int16_t page, int16_t line, int16_t column) {
    EXPECT_EQ(ed.doc.cur.line_start, kBodyStart + line_start);
    EXPECT_EQ(ed.doc.cur.page, page);
    EXPECT_EQ(ed.doc.cur.line, line);
    EXPECT_EQ(ed.doc.cur.column, column);
  }
};

TEST_F(LineEditorSession, EveryWayOutWritesTheDocumentBack) {
  load("AB\r\nCD\r\nEF\r\nGH\fIJ\r\nKL");
  // From here on a page ends after three lines or at a form feed.
  ed.settings.lines_per_page = 3;
  ed.settings.insert_mode = 1;

  // Typed cells at the line end, out by TAB.
  kbd.push_ext(scan::kEnd);
  kbd.push("XYZ\t");
  run(0);
  EXPECT_EQ(ed.loop.screen_mode, 2);
  EXPECT_EQ(body(), "ABXYZ\r\nCD\r\nEF\r\nGH\fIJ\r\nKL");
  expect_cursor(0, 0, 0, 5);

  // A line break, a cell, a page break; out by F2.
  kbd.push_ext(scan::kLeft);
  kbd.push_ext(scan::kLeft);
  // The cursor is at column 3, so CR splits ABX from YZ. The keys f and d make B, the full stop
  // ends the chord without adding a blank, and LF closes that line with a form feed.
  kbd.push("\rfd.\n");
  kbd.push_ext(scan::kF2);
  run(1);
  EXPECT_EQ(ed.loop.screen_mode, 2);
  EXPECT_EQ(body(), "ABX\r\nB\fYZ\r\nCD\r\nEF\r\nGH\fIJ\r\nKL");
  // YZ starts after "ABX", CR LF, "B" and the form feed: 5 + 2 = 7.
  expect_cursor(7, 1, 0, 0);
  EXPECT_TRUE(shown(87));
  EXPECT_TRUE(shown(88));

  // Join with Del on the line end, Down, delete a whole line, Down across the page break;
  // out by ESC.
  con.take();
  kbd.push_ext(scan::kEnd);
  kbd.push_ext(scan::kDel);
  kbd.push_ext(scan::kDown);
  // Del has joined CD to YZ and Down has reached EF, which goes here; GH takes its place, and the
  // next Down crosses its form feed to IJ.
  kbd.push_ext(scan::kCtrlDel);
  kbd.push_ext(scan::kDown);
  kbd.push("\x1b");
  run(0);
  EXPECT_EQ(ed.loop.screen_mode, 0);
  EXPECT_EQ(body(), "ABX\r\nB\fYZCD\r\nGH\fIJ\r\nKL");
  expect_cursor(16, 2, 0, 0);
  EXPECT_TRUE(shown(85));

  // Up onto the previous page, Left at column 0 to the end of the line before, a cell;
  // out by Ctrl+PgUp.
  kbd.push_ext(scan::kUp);
  // Up has reached column 0 of GH, so Left goes on to the end of YZCD, where dots 1 and 5 add an
  // E.
  kbd.push_ext(scan::kLeft);
  kbd.push("fk.");
  kbd.push_ext(scan::kCtrlPgUp);
  run(1);
  EXPECT_EQ(ed.loop.screen_mode, 5);
  EXPECT_EQ(ed.loop.pending_settings_key, 'A');
  EXPECT_EQ(body(), "ABX\r\nB\fYZCDE\r\nGH\fIJ\r\nKL");
  expect_cursor(7, 1, 0, 5);

  // Down to the last line and once more (message 111), a cell, a line break at the end of the
  // document, a cell on the new last line; out by H (help).
  con.take();
  kbd.push_ext(scan::kDown);
  kbd.push_ext(scan::kDown);
  kbd.push_ext(scan::kDown);
  // GH, IJ and KL took the first three; this fourth one finds no line below and brings message
  // 111.
  kbd.push_ext(scan::kDown);
  kbd.push("f.\rfd.H");
  run(1);
  EXPECT_EQ(ed.loop.help_request, 1);
  EXPECT_EQ(ed.loop.screen_mode, 3);
  EXPECT_EQ(body(), "ABX\r\nB\fYZCDE\r\nGH\fIJ\r\nKLA\r\nB");
  expect_cursor(26, 2, 2, 1);
  EXPECT_TRUE(shown(111));

  // After the help: Backspace at column 0 empties the last line, then Up twice; out by Up
  // (the editor writes back and takes up the previous line) and then Ctrl+PgDn.
  ed.loop.help_request = 0;
  // Home puts the cursor on B so that Backspace deletes at column 0. The two Up keys then pass KLA
  // and reach IJ, at 17.
  kbd.push_ext(scan::kHome);
  kbd.push("\x08");
  kbd.push_ext(scan::kUp);
  kbd.push_ext(scan::kUp);
  kbd.push_ext(scan::kCtrlPgDn);
  run(0);
  EXPECT_EQ(ed.loop.pending_settings_key, 'S');
  EXPECT_EQ(body(), "ABX\r\nB\fYZCDE\r\nGH\fIJ\r\nKLA\r\n");
  expect_cursor(17, 2, 0, 0);

  // The first line: Up and Left stay there (message 73); Right past the line end goes down;
  // delete the cell and the page break, which joins the pages; out by TAB.
  con.take();
  place(kBodyStart, 0);
  kbd.push_ext(scan::kUp);
  kbd.push_ext(scan::kLeft);
  kbd.push_ext(scan::kEnd);
  kbd.push_ext(scan::kRight);
  // Right has led to "B" and its form feed. The first Del removes B and the second removes the
  // form feed, pulling YZCDE up to page 0 as its second line.
  kbd.push_ext(scan::kDel);
  kbd.push_ext(scan::kDel);
  kbd.push("\t");
  run(0);
  EXPECT_TRUE(shown(73));
  EXPECT_TRUE(shown(84));
  EXPECT_EQ(body(), "ABX\r\nYZCDE\r\nGH\fIJ\r\nKLA\r\n");
  expect_cursor(5, 0, 1, 0);

  // The empty position after the last line end: a cell; out by Ctrl+Q.
  locate_position(ed.doc, ed.rules(), -1);
  // Locating with -1 leaves the work file at its end, so tell gives the empty position after the
  // last CR LF, 24 bytes into the body.
  place(static_cast<int32_t>(ed.doc.work.tell()), 0);
  kbd.push("Q\x11");
  run(0);
  EXPECT_EQ(ed.loop.screen_mode, 0);
  EXPECT_EQ(body(), "ABX\r\nYZCDE\r\nGH\fIJ\r\nKLA\r\nQ");
  expect_cursor(24, 1, 2, 1);
}

}  // namespace
}  // namespace hapto::test

/*
 * Checks how page, line and column are worked out from the bytes of a document body, and how
 * inserting and deleting change those bytes. The tests share one fixture: load() puts a header and
 * a body into a real work file, the function under test moves the cursor record and the work
 * stream together, and the test then compares the bytes, the cursor and the stream offset. The
 * scanning functions are also run on random bodies against slow Ref walkers that apply the
 * counting rule byte by byte. A stream left in the wrong place counts as a failure just as a wrong
 * cursor does.
 */
#include "document/document.hh"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/fakes.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

using test::repeat;

// 504 spaces, eight digits and CR LF make 514 bytes. body() compares the first B bytes of the file
// with this string, so its length has to equal kBodyStart.
const std::string kHeader = std::string(504, ' ') + "00013218\r\n";
constexpr int64_t B = kBodyStart;

// Holds a work file and a scratch file open in a temporary directory for the length of one test.
// load() replaces the file's content but leaves the cursor record alone, so a loop over cases
// starts with the cursor of the case before unless it sets the fields itself.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    ASSERT_TRUE(ed.doc.work.open(tmp_.path("HAPTO.tnj"), "w+b"));
    ASSERT_TRUE(ed.doc.scratch.open(tmp_.path("HAPTO.tmp"), "w+b"));
  }
  void TearDown() override {
    ed.doc.work.close();
    ed.doc.scratch.close();
  }

  // Fills the work file with the header and body and puts it at the body start.
  void load(const std::string& body, int lines_per_page = 18) {
    ed.settings.lines_per_page = static_cast<int16_t>(lines_per_page);
    FileStream& w = ed.doc.work;
    // Cutting to nothing first keeps the tail of a longer body from an earlier case from surviving
    // behind a shorter one.
    ASSERT_TRUE(w.set_length(0));
    ASSERT_TRUE(w.write(kHeader + body));
    ASSERT_TRUE(w.seek(B));
  }

  // Reads the file back by its path and not through the stream, so bytes still buffered have to be
  // flushed first. Each call also verifies that the header came through untouched. The size test
  // matters because substr() throws when its start lies beyond the end of the string.
  std::string body() {
    EXPECT_TRUE(ed.doc.work.flush());
    const std::string all = tmp_.read("HAPTO.tnj");
    EXPECT_EQ(all.substr(0, B), kHeader);
    return all.size() > static_cast<size_t>(B) ? all.substr(B) : std::string();
  }

  int64_t pos() { return ed.doc.work.tell(); }
  CursorState& cur() { return ed.doc.cur; }

  void expect_cursor(int page, int line, int column) {
    EXPECT_EQ(cur().page, page);
    EXPECT_EQ(cur().line, line);
    EXPECT_EQ(cur().column, column);
  }

  // The document and the settings it obeys, named as the editor names them.
  struct Under {
    Document doc;
    DocRules settings;
    // Hands out the live settings, so a change to ed.settings takes effect at the next call that
    // is passed ed.rules().
    const DocRules& rules() const { return settings; }
  };

  test::TempDir tmp_{"hapto-doc-"};  // first, so it goes after the files are closed
  Under ed;
};

TEST(CellCount, CountsUpToTheFirstControlByte) {
  EXPECT_EQ(cell_count("AB C\r\n"), 4);
  EXPECT_EQ(cell_count("\f"), 0);
  EXPECT_EQ(cell_count(""), 0);
  // The literal is split because a hex escape takes in all hex digits that follow: "\x1fB" would
  // be read as one escape. 0x1F is the last control byte before the space, so the count stops
  // after A.
  EXPECT_EQ(cell_count("A\x1f"
                       "B"),
            1);
  EXPECT_EQ(cell_count("\xa0\x82"), 2);  // bytes above 0x7F are no control bytes
}

// ---- Locate position --------------------------------------------------------------------------

struct LocateCase {
  const char* name;
  std::string body;
  int lpp;
  // The target is a file offset that includes the header. An offset that is not met while walking
  // the body, such as -1, one inside the header or one past the end, gives the place of the body's
  // end.
  int64_t target;  // absolute offset, or -1
  int page, line, column;
  int64_t at;  // expected position
};

TEST_F(DocumentTest, LocatePositionFollowsTheCountingRule) {
  const std::string eighteen = repeat("AB\r\n", 18);
  const std::string abfde = "AB\fDE\r\n";
  const LocateCase cases[] = {
      {"body start", "AB\r\n", 18, B, 0, 0, 0, B},
      {"empty body, start", "", 18, B, 0, 0, 0, B},
      {"empty body, end", "", 18, -1, 0, 0, 0, B},
      {"after the 18th LF", eighteen + "C", 18, B + 72, 1, 0, 0, B + 72},
      {"end after 18 lines", eighteen + "C", 18, -1, 1, 0, 1, B + 73},
      {"17th line", eighteen, 18, B + 69, 0, 17, 1, B + 69},
      {"FF itself", abfde, 18, B + 2, 0, 0, 2, B + 2},
      {"after FF", abfde, 18, B + 3, 1, 0, 0, B + 3},
      {"end after FF", abfde, 18, -1, 1, 1, 0, B + 7},
      {"CR not counted", "AB\r\n", 18, B + 3, 0, 0, 2, B + 3},
      {"before the body runs to the end", "A\r\nB", 18, 100, 0, 1, 1, B + 4},
      {"past the end", "A\r\nB", 18, B + 50, 0, 1, 1, B + 4},
      {"lines per page 0", repeat("A\r\n", 40), 0, -1, 0, 40, 0, B + 120},
      {"lines per page 0 with FF", repeat("A\r\n", 25) + "\f" + repeat("A\r\n", 3), 0, -1, 1, 3, 0,
       B + 85},
      {"lines per page 1", "A\r\nB\r\nC", 1, -1, 2, 0, 1, B + 7},
      {"FF after a full page", eighteen + "\fX", 18, -1, 2, 0, 1, B + 74},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.body, c.lpp);
    // load() left the stream at the body start; moving it into the header shows that the result
    // does not depend on where the stream stood.
    ed.doc.work.seek(0);
    locate_position(ed.doc, ed.rules(), static_cast<int32_t>(c.target));
    expect_cursor(c.page, c.line, c.column);
    EXPECT_EQ(pos(), c.at);
  }
}

// The counting rule walked one byte at a time, as the reference for the block scanner.
struct Ref {
  // The counters are 64 bits wide so that the reference holds the true count where the cursor's
  // column stops at INT16_MAX; the comparisons clip the expected value instead.
  int64_t page = 0, line = 0, column = 0, at = B;
};

// A CR takes up a byte but no column, so the offset of the LF after it has the same column as the
// CR. The line is compared with lpp only after it was raised, so it is at least 1 there and an lpp
// of 0 never turns a page; only a form feed does.
void ref_apply(Ref& r, char c, int lpp) {
  if (c == '\r') return;
  if (c == '\n') {
    ++r.line;
    r.column = 0;
    if (r.line == lpp) {
      ++r.page;
      r.line = 0;
    }
  } else if (c == '\f') {
    ++r.page;
    r.line = 0;
    r.column = 0;
  } else {
    ++r.column;
  }
}

Ref ref_locate(const std::string& body, int lpp, int64_t target) {
  Ref r;
  size_t i = 0;
  // The offset is compared before the byte is applied, so the result describes the place in front
  // of the target byte. A target below B is never met, and the walk ends with the body.
  while (r.at != target && i < body.size()) {
    ref_apply(r, body[i++], lpp);
    ++r.at;
  }
  return r;
}

Ref ref_page_back(const std::string& body, int lpp, int64_t page, int64_t line, int64_t at) {
  int64_t t = line < 1 ? page - 1 : page;
  if (t < 0) return Ref{page, line, -1, at};
  Ref r;
  size_t i = 0;
  // Stops at the first byte that belongs to the wanted page, which is where line and column are
  // both 0.
  while (r.page != t && i < body.size()) {
    ref_apply(r, body[i++], lpp);
    ++r.at;
  }
  return r;
}

// Counts on from the page and line given, so the offset passed in has to be the start of that
// line.
Ref ref_next_page(const std::string& body, int lpp, int64_t page, int64_t line, int64_t at) {
  Ref r{page, line, 0, at};
  while (r.at - B < static_cast<int64_t>(body.size())) {
    char c = body[r.at - B];
    ++r.at;
    if (c == '\r') {
    } else if (c == '\n' || c == '\f') {
      ++r.line;
      r.column = 0;
    } else {
      ++r.column;
    }
    // A form feed raises the line above and is tested here together with the full page, so one
    // that also fills the page still turns only one page.
    if ((lpp > 0 && r.line == lpp) || c == '\f') {
      ++r.page;
      r.line = 0;
      return r;
    }
  }
  r.at -= r.column;
  return r;
}

// Out of 100 tokens about 12 are line ends and 2 are form feeds; one in about 800 is a run of 2000
// to 7999 cells. A CR is only written together with its LF, and the other cells lie between 0x20
// and 0x5F, so no further control bytes get in. The body can be longer than the number of tokens.
std::string random_body(std::mt19937& rng, size_t tokens) {
  std::string body;
  for (size_t i = 0; i < tokens; ++i) {
    unsigned k = rng() % 100;
    if (k < 12) {
      body += "\r\n";
    } else if (k < 14) {
      body += '\f';
    } else if (k == 14 && rng() % 8 == 0) {
      body.append(2000 + rng() % 6000, 'L');  // an overlong line now and then
    } else {
      body += static_cast<char>(0x20 + rng() % 0x40);
    }
  }
  return body;
}

TEST_F(DocumentTest, BlockScansMatchTheByteByByteRule) {
  // A fixed seed gives the same bodies in each run, so the round and target in a failure message
  // can be reproduced.
  std::mt19937 rng(2024);
  const int lpps[] = {0, 1, 18};
  for (int round = 0; round < 24; ++round) {
    // Mostly small bodies; every fourth one spans several scan blocks.
    size_t tokens = round % 4 == 3 ? 150000 + rng() % 100000 : rng() % 3000;
    std::string text = random_body(rng, tokens);
    // The page length goes by round % 3 and the large bodies by round % 4, so the six large rounds
    // 3, 7, 11, 15, 19 and 23 meet each of the three page lengths twice.
    int lpp = lpps[round % 3];
    load(text, lpp);
    const int64_t end = B + static_cast<int64_t>(text.size());
    // The edges: no target, offsets in the header, the first byte, the end and one byte past it.
    // The random ones below are taken modulo size + 1, which includes the end itself and avoids a
    // division by zero for an empty body.
    std::vector<int64_t> targets = {-1, 0, B - 1, B, end, end + 1};
    for (int i = 0; i < 30; ++i)
      targets.push_back(B + static_cast<int64_t>(rng() % (text.size() + 1)));
    for (int64_t target : targets) {
      SCOPED_TRACE("round " + std::to_string(round) + " target " + std::to_string(target));
      Ref want = ref_locate(text, lpp, target);
      locate_position(ed.doc, ed.rules(), static_cast<int32_t>(target));
      ASSERT_EQ(cur().page, want.page);
      ASSERT_EQ(cur().line, want.line);
      ASSERT_EQ(cur().column, std::min<int64_t>(want.column, INT16_MAX));
      ASSERT_EQ(pos(), want.at);
      if (want.column > INT16_MAX) continue;
      // Between a CR and its LF the target minus the column is no line start.
      if (want.at > B && text[want.at - B - 1] == '\r') continue;

      // From the line start of that target: page back and next page.
      const int64_t line_start = want.at - want.column;
      Ref back = ref_page_back(text, lpp, want.page, want.line, line_start);
      ed.doc.work.seek(line_start);
      // page_back() works from the page and line that locate_position() just stored; only the
      // column has to be brought into line with the stream, which now stands at the line start.
      cur().column = 0;
      page_back(ed.doc, ed.rules());
      if (back.column < 0) {
        ASSERT_EQ(pos(), line_start);
      } else {
        ASSERT_EQ(pos(), back.at);
        ASSERT_EQ(cur().page, back.page);
        ASSERT_EQ(cur().line, back.line);
        ASSERT_EQ(cur().column, back.column);
      }

      Ref next = ref_next_page(text, lpp, want.page, want.line, line_start);
      // page_back() may have moved the cursor to another page, so the page and line of the target
      // are put back before the walk forward.
      cur().page = static_cast<int16_t>(want.page);
      cur().line = static_cast<int16_t>(want.line);
      cur().column = 0;
      ed.doc.work.seek(line_start);
      next_page(ed.doc, ed.rules());
      ASSERT_EQ(pos(), next.at);
      ASSERT_EQ(cur().page, next.page);
      ASSERT_EQ(cur().line, std::min<int64_t>(next.line, INT16_MAX));
      ASSERT_EQ(cur().column, std::min<int64_t>(next.column, INT16_MAX));

      // Previous line from that line start.
      int want_result = line_start <= B ? 1 : 0;
      int64_t want_at = B;
      if (line_start > B) {
        // The byte just before the line start is the end of the previous line, so the search
        // begins one byte earlier. For "AB\r\nCD" from B + 4 it starts at index 2, skipping the LF
        // at 3, finds no other line end and leaves the answer at B.
        for (int64_t i = line_start - B - 2; i >= 0; --i) {
          char c = text[i];
          if (c == '\n' || c == '\f') {
            want_at = B + i + 1;
            break;
          }
        }
      }
      ASSERT_EQ(previous_line(ed.doc, static_cast<int32_t>(line_start)), want_result);
      ASSERT_EQ(pos(), want_at);
    }
  }
}

// One walk for a place and the end; and a place asked for again after the document changed
// under it (through every kind of write the stream makes) is walked again, not remembered.
TEST_F(DocumentTest, PlaceAndEndInOneWalkAndNoStalePlaceAfterAChange) {
  std::mt19937 rng(31);
  for (int round = 0; round < 12; ++round) {
    std::string text = random_body(rng, round % 4 == 3 ? 120000 : rng() % 2000 + 1);
    const int lpp = round % 3 == 0 ? 0 : 18;
    load(text, lpp);
    for (int i = 0; i < 8; ++i) {
      const int64_t target = B + static_cast<int64_t>(rng() % (text.size() + 1));
      SCOPED_TRACE("round " + std::to_string(round) + " target " + std::to_string(target));
      const Ref want = ref_locate(text, lpp, target), end = ref_locate(text, lpp, -1);
      // Asking for the same target twice in a row, here and in the combined call, gives a
      // remembered place the chance to be used.
      locate_position(ed.doc, ed.rules(), static_cast<int32_t>(target));
      const BodyPlace got =
          locate_position_and_end(ed.doc, ed.rules(), static_cast<int32_t>(target));
      ASSERT_EQ(cur().page, want.page);
      ASSERT_EQ(cur().line, want.line);
      ASSERT_EQ(cur().column, std::min<int64_t>(want.column, INT16_MAX));
      ASSERT_EQ(pos(), want.at);
      // The returned place is that of the body's end, while the cursor and the stream checked
      // above stay at the target.
      ASSERT_EQ(got.page, end.page);
      ASSERT_EQ(got.line, end.line);
      ASSERT_EQ(got.offset, end.at);

      // A change before the target, then the same place asked for.
      FileStream& w = ed.doc.work;
      // The change falls between the body start and the target, both included, so it can alter the
      // page, line and column counted up to the target. Each change is mirrored in text, from
      // which the expected place is then walked afresh.
      const int64_t at = B + static_cast<int64_t>(rng() % (target - B + 1));
      const size_t off = static_cast<size_t>(at - B);
      switch (i % 4) {
        case 0:  // a buffered byte written over, not yet flushed
          ASSERT_TRUE(w.seek(at));
          ASSERT_TRUE(w.putc('\n'));
          // At the very end of the body the byte written makes the file longer instead of
          // replacing something.
          if (off < text.size())
            text[off] = '\n';
          else
            text += '\n';
          break;
        case 1:  // a gap opened and filled
          ASSERT_TRUE(w.open_gap(at, 1));
          ASSERT_TRUE(w.seek(at));
          ASSERT_TRUE(w.write("\f", 1));
          text.insert(off, "\f");
          break;
        case 2:  // a byte taken out
          // At the end of the body there is no byte to take out, so this turn makes no change and
          // has nothing to check again.
          if (off >= text.size()) continue;
          ASSERT_TRUE(w.close_gap(at, 1));
          text.erase(off, 1);
          break;
        default:  // the body cut short
          // The target may now lie past the end; the expected place is then the new end of the
          // body.
          ASSERT_TRUE(w.set_length(at));
          text.resize(off);
          break;
      }
      const Ref again = ref_locate(text, lpp, target);
      locate_position(ed.doc, ed.rules(), static_cast<int32_t>(target));
      ASSERT_EQ(cur().page, again.page);
      ASSERT_EQ(cur().line, again.line);
      ASSERT_EQ(cur().column, std::min<int64_t>(again.column, INT16_MAX));
      ASSERT_EQ(pos(), again.at);
    }
  }
}

// ---- Previous line, next page, page back -------------------------------------------------------

TEST_F(DocumentTest, PreviousLine) {
  load("AB\r\n\r\nCD\fEF");
  EXPECT_EQ(previous_line(ed.doc, B), 1);  // first line
  EXPECT_EQ(pos(), B);
  // An offset inside the header is treated like the first line: the result is 1 and the stream
  // goes to the body start.
  EXPECT_EQ(previous_line(ed.doc, 300), 1);
  EXPECT_EQ(pos(), B);
  EXPECT_EQ(previous_line(ed.doc, B + 6), 0);  // from CD onto the empty line
  EXPECT_EQ(pos(), B + 4);
  EXPECT_EQ(previous_line(ed.doc, B + 4), 0);  // from the empty line onto AB
  EXPECT_EQ(pos(), B);
  EXPECT_EQ(previous_line(ed.doc, B + 9), 0);  // from EF, across the FF
  EXPECT_EQ(pos(), B + 6);
  EXPECT_EQ(previous_line(ed.doc, B + 7), 0);  // not a line start: stays
  EXPECT_EQ(pos(), B + 7);
}

TEST_F(DocumentTest, PreviousLineOverALongLine) {
  const std::string long_line(10000, 'L');
  load("A\r\n" + long_line + "\r\nB");
  // The last line starts 10002 bytes after the long one: 10000 cells and CR LF. That is far more
  // than one line buffer holds, so the way back has to cross several pieces.
  EXPECT_EQ(previous_line(ed.doc, static_cast<int32_t>(B + 3 + 10002)), 0);
  EXPECT_EQ(pos(), B + 3);
}

TEST_F(DocumentTest, NextPage) {
  struct Case {
    const char* name;
    std::string body;
    int lpp;
    int64_t from;
    int line;  // cursor line at the start
    int64_t at;
    int page, line_after, column;
  };
  const std::string forty = repeat("A\r\n", 40);
  const Case cases[] = {
      {"FF counted once", "A\r\nB\fC\r\n", 18, B, 0, B + 5, 1, 0, 0},
      {"full page", forty, 18, B, 0, B + 54, 1, 0, 0},
      {"from line 5", forty, 18, B + 15, 5, B + 54, 1, 0, 0},
      {"end inside the last line", "A\r\nBC", 18, B, 0, B + 3, 0, 1, 2},
      {"end after a line end", "A\r\n", 18, B, 0, B + 3, 0, 1, 0},
      {"lines per page 0 runs to the FF", forty + "\fX", 0, B, 0, B + 121, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.body, c.lpp);
    cur().page = 0;
    cur().line = static_cast<int16_t>(c.line);
    // A leftover column that no case expects, so a next_page() that forgot to set the column would
    // show.
    cur().column = 3;
    ed.doc.work.seek(c.from);
    next_page(ed.doc, ed.rules());
    EXPECT_EQ(pos(), c.at);
    expect_cursor(c.page, c.line_after, c.column);
  }
}

TEST_F(DocumentTest, PageBack) {
  load(repeat("A\r\n", 40));  // pages start at lines 0, 18, 36
  struct Case {
    int page, line;
    int64_t at;
    int page_after;
  };
  const Case cases[] = {
      {1, 3, B + 54, 1},   // inside a page: to its first line
      {1, 0, B, 0},        // on line 0: to the previous page
      {2, 0, B + 54, 1},   // likewise
      {2, 2, B + 108, 2},  // last page
  };
  for (const Case& c : cases) {
    // The stream is not placed for these cases and stands where the case before left it, so the
    // expected offsets have to follow from the cursor's page and line.
    cur().page = static_cast<int16_t>(c.page);
    cur().line = static_cast<int16_t>(c.line);
    page_back(ed.doc, ed.rules());
    EXPECT_EQ(pos(), c.at);
    expect_cursor(c.page_after, 0, 0);
  }
  // The first line of the first page: nothing happens.
  ed.doc.work.seek(B);
  cur().page = 0;
  cur().line = 0;
  page_back(ed.doc, ed.rules());
  EXPECT_EQ(pos(), B);
}

// ---- Cut tail, rejoin tail --------------------------------------------------------------------

TEST_F(DocumentTest, CutAndRejoinTailMoveTheRestThroughTheScratchFile) {
  load("ABCDEF");
  // The four bytes from B + 2 on go to the scratch file, and the work stream is left at the new
  // end, so the write below lands directly behind "AB".
  cut_tail(ed.doc, ed.rules(), static_cast<int32_t>(B + 2));
  EXPECT_EQ(body(), "AB");
  EXPECT_EQ(pos(), B + 2);
  EXPECT_EQ(ed.doc.scratch.length(), 4);
  ed.doc.work.write("xy");
  // With -1 the tail goes behind whatever the work file now holds, and the stream is left where
  // the tail begins, here B + 4.
  rejoin_tail(ed.doc, ed.rules(), -1);
  EXPECT_EQ(body(), "ABxyCDEF");
  EXPECT_EQ(pos(), B + 4);
  EXPECT_EQ(ed.doc.scratch.length(), 0);
  // A deletion: cut at its end, rejoin at its start.
  cut_tail(ed.doc, ed.rules(), static_cast<int32_t>(B + 4));
  // An offset makes the work file end there before the tail comes back: "ABxy" is cut to "AB",
  // which drops "xy", and "CDEF" follows.
  rejoin_tail(ed.doc, ed.rules(), static_cast<int32_t>(B + 2));
  EXPECT_EQ(body(), "ABCDEF");
  EXPECT_EQ(pos(), B + 2);
  EXPECT_EQ(ed.doc.scratch.length(), 0);
}

TEST_F(DocumentTest, ReadOnlyModeChangesNothing) {
  load("AB\r\nCD\fE");
  ed.settings.read_only = true;
  cut_tail(ed.doc, ed.rules(), static_cast<int32_t>(B + 1));
  rejoin_tail(ed.doc, ed.rules(), static_cast<int32_t>(B + 1));
  // A result of 1 means that nothing was deleted, for a single cell as well as for a whole line
  // (target 1).
  EXPECT_EQ(delete_at_cursor(ed.doc, ed.rules(), static_cast<int32_t>(B), 'A'), 1);
  EXPECT_EQ(delete_at_cursor(ed.doc, ed.rules(), static_cast<int32_t>(B), 1), 1);
  EXPECT_EQ(insert_at_cursor(ed.doc, ed.rules(), static_cast<int32_t>(B), '\r', 'A'),
            Inserted::kNothing);
  EXPECT_EQ(body(), "AB\r\nCD\fE");
  EXPECT_EQ(ed.doc.scratch.length(), 0);
}

// ---- Insert at cursor -------------------------------------------------------------------------

struct InsertCase {
  const char* name;
  std::string body;
  int64_t x;
  // The caller passes the byte under the cursor along with the key. It decides between overwriting
  // and inserting: a space typed over B replaces it, while one typed on the CR goes in before the
  // line ending. At the end of the body it is 0.
  uint8_t key, under;
  int insert_mode, indent;
  int16_t line_before;
  std::string want_body;
  int64_t want_at;
  int page, line, column;
  Inserted what;
};

TEST_F(DocumentTest, InsertAtCursor) {
  const std::string seventeen = repeat("A\r\n", 17);
  const InsertCase cases[] = {
      {"CR with indent 2", "ABDE", B + 2, '\r', 'D', 0, 2, 0, "AB\r\n  DE", B + 6, 0, 1, 2,
       Inserted::kLineBreak},
      {"CR starting a page", seventeen + "AB", B + 52, '\r', 'B', 1, 0, 17, seventeen + "A\r\nB",
       B + 54, 1, 0, 0, Inserted::kLineBreakPage},
      {"LF inserts a page break", "ABD\r\n", B + 1, '\n', 'B', 1, 0, 0, "A\fBD\r\n", B + 2, 1, 0, 0,
       Inserted::kPageBreak},
      {"overwrite space over B", "ABD\r\n", B + 1, ' ', 'B', 0, 0, 0, "A D\r\n", B + 2, 0, 0, 2,
       Inserted::kCell},
      {"space at the line ending is inserted", "ABD\r\n", B + 3, ' ', '\r', 0, 0, 0, "ABD \r\n",
       B + 4, 0, 0, 4, Inserted::kCell},
      {"insert mode inserts a cell", "ABD\r\n", B + 1, 'X', 'B', 1, 0, 0, "AXBD\r\n", B + 2, 0, 0,
       2, Inserted::kCell},
      {"cell at the end of the body", "AB", B + 2, 'C', 0, 0, 0, 0, "ABC", B + 3, 0, 0, 3,
       Inserted::kCell},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.body);
    ed.settings.insert_mode = static_cast<int16_t>(c.insert_mode);
    ed.settings.indent = static_cast<int16_t>(c.indent);
    cur().line = c.line_before;
    EXPECT_EQ(insert_at_cursor(ed.doc, ed.rules(), static_cast<int32_t>(c.x), c.key, c.under),
              c.what);
    EXPECT_EQ(body(), c.want_body);
    EXPECT_EQ(pos(), c.want_at);
    expect_cursor(c.page, c.line, c.column);
    EXPECT_EQ(ed.doc.scratch.length(), 0);
  }
}

// ---- Delete at cursor -------------------------------------------------------------------------

struct DeleteCase {
  const char* name;
  std::string body;
  int64_t line_start, x;
  // The byte under the cursor, or 1 to delete the whole line with its ending. A CR takes its LF
  // along, so two bytes go; a form feed is a single byte.
  int target;
  int result;
  std::string want_body;
  int64_t want_line_start, want_at;
};

TEST_F(DocumentTest, DeleteAtCursor) {
  const DeleteCase cases[] = {
      {"CR joins the lines", "AB\r\nCD\r\n", B, B + 2, '\r', 0, "ABCD\r\n", B, B},
      {"FF only", "AB\fCD\r\n", B, B + 2, '\f', 0, "ABCD\r\n", B, B},
      {"one cell", "ABC\r\n", B, B + 1, 'B', 0, "AC\r\n", B, B},
      {"first cell keeps the position", "ABC\r\nDE", B + 5, B + 5, 'D', 0, "ABC\r\nE", B + 5,
       B + 5},
      {"whole line", "AB\r\nCD\r\nEF", B + 4, B + 4, 1, 0, "AB\r\nEF", B + 4, B + 4},
      {"whole last line without ending", "AB\r\nCD", B + 4, B + 4, 1, 0, "AB\r\n", B + 4, B + 4},
      {"nothing at the end of the body", "AB\r\n", B + 4, B + 4, 0, 1, "AB\r\n", B + 4, B + 4},
      {"whole line at the end of the body", "AB\r\n", B + 4, B + 4, 1, 1, "AB\r\n", B + 4, B + 4},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.body);
    // The deletion relies on the line start kept in the cursor record, so it is set by hand here
    // as the offset x alone does not give it.
    cur().line_start = static_cast<int32_t>(c.line_start);
    ed.doc.work.seek(c.line_start);
    EXPECT_EQ(delete_at_cursor(ed.doc, ed.rules(), static_cast<int32_t>(c.x), c.target), c.result);
    EXPECT_EQ(body(), c.want_body);
    EXPECT_EQ(cur().line_start, c.want_line_start);
    EXPECT_EQ(pos(), c.want_at);
    EXPECT_EQ(ed.doc.scratch.length(), 0);
  }
}

TEST_F(DocumentTest, DeleteInsideALineLeavesTheFileAtTheLineStart) {
  load("AB\r\nCDEF\r\n");
  cur().line_start = static_cast<int32_t>(B + 4);
  EXPECT_EQ(delete_at_cursor(ed.doc, ed.rules(), static_cast<int32_t>(B + 6), 'E'), 0);
  EXPECT_EQ(body(), "AB\r\nCDF\r\n");
  expect_cursor(0, 1, 2);
  EXPECT_EQ(cur().line_start, B + 4);
  EXPECT_EQ(pos(), B + 4);
}

// What counts is where the line of the deletion starts, with both marks included: a block from B +
// 4 to B + 4 is cleared by a deletion on the line at B + 4. Lines before or after the block leave
// the marks as they are.
TEST_F(DocumentTest, DeletingInsideTheBlockClearsTheMarks) {
  struct Case {
    int32_t block_start, block_end, line_start;
    bool cleared;
  };
  const Case cases[] = {
      {static_cast<int32_t>(B), static_cast<int32_t>(B + 8), static_cast<int32_t>(B + 4), true},
      {static_cast<int32_t>(B + 4), static_cast<int32_t>(B + 4), static_cast<int32_t>(B + 4), true},
      {static_cast<int32_t>(B + 4), static_cast<int32_t>(B + 8), static_cast<int32_t>(B), false},
      {static_cast<int32_t>(B), static_cast<int32_t>(B), static_cast<int32_t>(B + 4), false},
  };
  for (const Case& c : cases) {
    load("AB\r\nCD\r\nEF\r\n");
    cur().block_start = c.block_start;
    cur().block_end = c.block_end;
    cur().line_start = c.line_start;
    // The expression yields the first byte of the line to delete in: at B it is 'A', and at B + 4
    // it is 'A' + 2, which is 'C'.
    ASSERT_EQ(delete_at_cursor(ed.doc, ed.rules(), c.line_start, 'A' + (c.line_start - B) / 2), 0);
    EXPECT_EQ(cur().block_start, c.cleared ? 0 : c.block_start);
    EXPECT_EQ(cur().block_end, c.cleared ? 0 : c.block_end);
  }
}

TEST_F(DocumentTest, OverlongLinesAreReadInPieces) {
  const std::string long_line(1500, 'L');
  load(long_line + "\r\nX");
  char* buf = cur().line_buffer;
  // One byte of the buffer is kept for the closing zero, so 1023 bytes come first. The rest of the
  // line follows as 477 cells and CR LF, 479 bytes, then "X", and 0 marks the end of the file.
  EXPECT_EQ(read_line(buf, kLineBufferSize, ed.doc.work), 1023);
  EXPECT_EQ(cell_count(buf), 1023);
  EXPECT_EQ(buf[1023], '\0');
  EXPECT_EQ(read_line(buf, kLineBufferSize, ed.doc.work), 479);
  EXPECT_EQ(read_line(buf, kLineBufferSize, ed.doc.work), 1);
  EXPECT_EQ(read_line(buf, kLineBufferSize, ed.doc.work), 0);
  locate_position(ed.doc, ed.rules(), -1);
  expect_cursor(0, 1, 1);
}

TEST_F(DocumentTest, SetLengthPositionsTheStream) {
  load("ABCDEF");
  set_length(ed.doc.work, B + 3);
  // Checked before body() flushes the stream, so this is the position that set_length() itself
  // left: the new end of the file.
  EXPECT_EQ(pos(), B + 3);
  EXPECT_EQ(body(), "ABC");
}

}  // namespace
}  // namespace hapto

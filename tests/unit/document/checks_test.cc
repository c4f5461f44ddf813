#include "document/checks.hh"

#include <gtest/gtest.h>

#include <random>

#include "document/journal.hh"
#include "support/doc_fixture.hh"

namespace hapto {
namespace {

using test::DocFixture;

class ChecksTest : public DocFixture {};

TEST_F(ChecksTest, WidePagesListEachPageOnceAndIgnoreBlankOverflow) {
  const std::string fit = std::string(32, 'A') + "\r\n";
  const std::string blanks = std::string(32, 'A') + "   \r\n";  // cells 33-35 are blanks
  const std::string wide = std::string(32, 'A') + "B\r\n";
  struct Case {
    std::string body;
    int lines_per_page;
    int pages;
    std::vector<int> wide_pages;
  };
  const Case cases[] = {
      {"", 18, 0, {}},
      {blanks + fit, 18, 1, {}},
      {wide, 18, 1, {1}},
      // Two wide lines on page 3 and one on page 5, pages of two lines.
      {fit + fit + fit + fit + wide + wide + fit + fit + fit + wide, 2, 5, {3, 5}},
      // With 18 lines per page the 19th line is on page 2.
      {test::repeat(fit, 18) + wide, 18, 2, {2}},
      // A line ended by a form feed counts for the page after it.
      {fit + std::string(33, 'C') + "\f" + fit, 18, 2, {2}},
      // A last line without an ending is not counted as a page.
      {fit + "\f" + wide.substr(0, 33), 18, 1, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.size());
    load(c.body, c.lines_per_page);
    doc.work.seek(kBodyStart + 2);
    WidePages w = list_wide_pages(doc, rules);
    EXPECT_EQ(w.page_count, c.pages);
    EXPECT_EQ(w.pages, c.wide_pages);
    EXPECT_EQ(doc.work.tell(), c.body.empty() ? kBodyStart : kBodyStart + 2);
    doc.work.close();
    doc.scratch.close();
  }
}

// The file is read in 64 KiB blocks: lines and form feeds at a block's end, and a line that
// runs over several blocks. With lines of 34 bytes the first block ends inside line 1927.
TEST_F(ChecksTest, WideLinesAcrossBlocks) {
  const std::string fit = std::string(32, 'A') + "\r\n";
  const std::string head = test::repeat(fit, 1927);
  struct Case {
    std::string body;
    int pages;
    std::vector<int> wide_pages;
  };
  const Case cases[] = {
      // Cell 33 is the block's first byte.
      {head + std::string(33, 'B') + "\r\n" + fit, 108, {108}},
      // The line's CR is the block's first byte: the line is not wide.
      {head + fit + fit, 108, {}},
      // A form feed as the block's last byte, then a wide line.
      {head + std::string(31, 'C') + "\f" + std::string(40, 'D') + "\r\n", 109, {109}},
      // A long line from the first block into the second, blank but for one cell there.
      {head + std::string(30000, ' ') + "E" + std::string(100, ' ') + "\r\n", 108, {108}},
      {head + std::string(30101, ' ') + "\r\n", 108, {}},
      // Cells are counted in 16 bits: one past the 32767th does not count.
      {head + std::string(40000, ' ') + "E\r\n", 108, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.size());
    load(c.body, 18);
    WidePages w = list_wide_pages(doc, rules);
    EXPECT_EQ(w.page_count, c.pages);
    EXPECT_EQ(w.pages, c.wide_pages);
    doc.work.close();
    doc.scratch.close();
  }
}

// The list works out the cursor's page, line and column on its way through the body; they
// are what locate_position gives for the same place, also past the first block, inside a line
// that runs over a block's end, after a form feed and at the end.
TEST_F(ChecksTest, WideListLeavesTheCursorWhereItWas) {
  const std::string fit = std::string(32, 'A') + "\r\n";
  const std::string body = test::repeat(fit, 1927) + std::string(3000, 'B') + "\r\n" +
                           test::repeat(fit, 40) + "C\fD" + test::repeat(fit, 3000);
  const int64_t places[] = {1,
                            33,
                            34,
                            65535,
                            65536,
                            65537,
                            68000,
                            69000,
                            69881,
                            69882,
                            69883,
                            static_cast<int64_t>(body.size()) - 5,
                            static_cast<int64_t>(body.size())};
  for (int64_t at : places) {
    SCOPED_TRACE(at);
    load(body, 18);
    locate_position(doc, rules, static_cast<int32_t>(kBodyStart + at));
    const CursorState expected = doc.cur;
    doc.cur = CursorState{};
    doc.work.seek(kBodyStart + at);
    list_wide_pages(doc, rules);
    EXPECT_EQ(doc.cur.page, expected.page);
    EXPECT_EQ(doc.cur.line, expected.line);
    EXPECT_EQ(doc.cur.column, expected.column);
    EXPECT_EQ(doc.work.tell(), kBodyStart + at);
    doc.work.close();
    doc.scratch.close();
  }
}

TEST_F(ChecksTest, BlanksBeforeLineEndsGoOneByOne) {
  struct Case {
    std::string body, cleaned;
    int32_t removed;
  };
  const Case cases[] = {
      {"A  \r\nB\r\n", "A\r\nB\r\n", 2}, {"   \r\n", "\r\n", 3},  // a line of blanks becomes empty
      {"B \nC \f", "B\nC \f", 1},  // an LF alone counts; blanks before a form feed stay
      {"A B\r\n", "A B\r\n", 0},         {"", "", 0},
  };
  for (bool read_only : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << read_only << " " << c.body);
      load(c.body);
      rules.read_only = read_only;
      BlanksRemoved r = remove_line_end_blanks(doc, rules);
      EXPECT_EQ(r.removed, c.removed);
      EXPECT_EQ(r.changed, !read_only && c.removed > 0);
      EXPECT_EQ(body(), read_only ? c.body : c.cleaned);
      EXPECT_EQ(scratch_length(), 0);
      doc.work.close();
      doc.scratch.close();
    }
  }
}

TEST_F(ChecksTest, BlanksAcrossBlocksAndLongLines) {
  // The body is read in blocks of 64 KiB from its start: runs of blanks, CR LF pairs and long
  // lines that a block boundary cuts.
  constexpr size_t kBlock = 64 * 1024;
  const std::string a(kBlock - 2, 'A');
  const std::string wide(kBlock + 100, ' ');
  struct Case {
    const char* what;
    std::string body, cleaned;
    int32_t removed;
  };
  const Case cases[] = {
      {"run cut by the boundary", a + "    \r\nB\r\n", a + "\r\nB\r\n", 4},
      {"blank and CR in one block, LF in the next", a + " \r\nB", a + "\r\nB", 1},
      {"CR alone at the boundary", a + "B \r \n", a + "B\r\n", 2},
      {"run before a form feed across it", a + "   \fB \n", a + "   \fB\n", 1},
      {"run longer than a block", "X\r\n" + wide + "\r\n", "X\r\n\r\n",
       static_cast<int32_t>(wide.size())},
      {"long run kept after the first that goes", "X \r\n" + wide + "Y \r\n",
       "X\r\n" + wide + "Y\r\n", 2},
      {"blanks at the end with no line end", "X \n" + a + "  ", "X\n" + a + "  ", 1},
      {"CRs inside a long line", std::string(1500, 'L') + "  \rM \rN\r\n",
       std::string(1500, 'L') + "\rM\rN\r\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.body, 2);
    const BlanksRemoved r = remove_line_end_blanks(doc, rules);
    EXPECT_EQ(r.removed, c.removed);
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(body() == c.cleaned);
    EXPECT_EQ(scratch_length(), 0);
    EXPECT_EQ(doc.work.tell(), kBodyStart);
    doc.work.close();
    doc.scratch.close();
  }
}

// Random bodies of several blocks, blanks and line ends dense or sparse, against the rule
// itself (a run of blanks goes when a CR or an LF follows it): the squeeze in place, its writes
// over its own source and its runs cut by block boundaries, gives the same body.
TEST_F(ChecksTest, BlanksGoAsTheRuleSaysInRandomBodies) {
  std::mt19937 rng(31);
  const auto reference = [](const std::string& in) {
    std::string out;
    for (char c : in) {
      if (c == '\r' || c == '\n') {
        while (!out.empty() && out.back() == ' ') out.pop_back();
      }
      out += c;
    }
    return out;
  };
  const char* const alphabets[] = {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA \r\n",
                                   "A     \r\n", "AB \f\r\n", "AAAAAAAAAAAAAAAAAAAA  \n"};
  for (const char* alphabet : alphabets) {
    const std::string letters = alphabet;
    for (int round = 0; round < 3; ++round) {
      std::string b(200000 + rng() % 100000, 'A');
      for (char& c : b) c = letters[rng() % letters.size()];
      SCOPED_TRACE(testing::Message() << alphabet << " " << round);
      load(b, 18);
      const std::string want = reference(b);
      const BlanksRemoved r = remove_line_end_blanks(doc, rules);
      EXPECT_EQ(r.removed, static_cast<int32_t>(b.size() - want.size()));
      EXPECT_TRUE(body() == want);
      EXPECT_EQ(scratch_length(), 0);
      doc.work.close();
      doc.scratch.close();
    }
  }
}

// Recorded, the removal keeps in its step only the runs of blanks that go (runs a few bytes
// apart as one edit): undo gives the body back exactly and redo the cleaned one, and the
// history grows with the blanks, not with the document.
TEST_F(ChecksTest, RecordedBlankRemovalIsUndoneFromARecordAsSmallAsTheChange) {
  constexpr size_t kBlock = 64 * 1024;
  const std::string a(kBlock - 2, 'A');
  const std::string wide(kBlock + 100, ' ');
  std::string far, near;
  for (int i = 0; i < 2000; ++i) {
    far += std::string(200, 'F') + (i % 500 == 7 ? "  \r\n" : "\r\n");
    near += "N \r\n";
  }
  struct Case {
    const char* what;
    std::string body;
    size_t most;  // what the history may grow by at most
  };
  const Case cases[] = {
      {"one line", "A  \r\nB\r\n", 400},
      {"run cut by a block boundary", a + "    \r\nB\r\n", 400},
      {"CR alone at the boundary", a + "B \r \n", 400},
      {"run longer than a block", "X\r\n" + wide + "\r\n", wide.size() + 400},
      {"long run kept after the first that goes", "X \r\n" + wide + "Y \r\n", wide.size() + 600},
      {"CRs inside a long line", std::string(1500, 'L') + "  \rM \rN\r\n", 600},
      {"few lines far apart in 400 KiB", far, 4 * 400},
      {"every line, close together", near, near.size() * 7 / 5 + 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.body, 18);
    Journal journal;
    ASSERT_TRUE(journal.start(tmp.path("HAPTO.jnl"), tmp.path("HAPTO.jnl.bad"), 64 << 20));
    const int64_t empty = journal.size();
    journal.begin(StepKind::kBlanks, kBodyStart);
    const BlanksRemoved r = remove_line_end_blanks(doc, rules, &journal);
    ASSERT_TRUE(journal.commit(doc.work, doc.work.tell()));
    ASSERT_GT(r.removed, 0);
    const std::string cleaned = body();
    EXPECT_LE(static_cast<size_t>(journal.size() - empty), c.most);
    EXPECT_EQ(journal.undo(doc).result, Replayed::Result::kDone);
    EXPECT_TRUE(body() == c.body);
    EXPECT_EQ(journal.redo(doc).result, Replayed::Result::kDone);
    EXPECT_TRUE(body() == cleaned);
    EXPECT_EQ(journal.undo(doc).result, Replayed::Result::kDone);
    EXPECT_TRUE(body() == c.body);
    journal.close(true);
    doc.work.close();
    doc.scratch.close();
  }
}

TEST_F(ChecksTest, RemovingBlanksBringsTheCursorBackToItsPageAndLine) {
  // Pages of two lines; the cursor on line 1 of page 1.
  load("A \r\nB \r\nC \r\nD \r\nE\r\n", 2);
  doc.cur.page = 1;
  doc.cur.line = 1;
  doc.cur.column = 1;
  remove_line_end_blanks(doc, rules);
  EXPECT_EQ(body(), "A\r\nB\r\nC\r\nD\r\nE\r\n");
  EXPECT_EQ(doc.cur.page, 1);
  EXPECT_EQ(doc.cur.line, 1);
  EXPECT_EQ(doc.cur.column, 0);
  EXPECT_EQ(doc.cur.line_start, kBodyStart + 9);
  EXPECT_EQ(doc.work.tell(), kBodyStart + 9);
}

}  // namespace
}  // namespace hapto

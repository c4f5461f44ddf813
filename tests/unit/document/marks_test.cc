#include "document/marks.hh"

#include <gtest/gtest.h>

#include "document/go_to_page.hh"
#include "support/doc_fixture.hh"

namespace hapto {
namespace {

using test::DocFixture;

constexpr int32_t B = kBodyStart;

class MarksTest : public DocFixture {};

TEST_F(MarksTest, GoToMarkComparesPageLineAndColumnEachOnItsOwn) {
  // Lines per page 2: page 0 = ABCD, EF; page 1 = GHIJK, LMNOP.
  const std::string body = "ABCD\r\nEF\r\nGHIJK\r\nLMNOP\r\n";
  struct Case {
    PositionMark mark;
    bool reached;
    int32_t line_start;
    PositionMark cursor;
  };
  const Case cases[] = {
      {{0, 0, 0}, true, B, {0, 0, 0}},
      {{0, 0, 3}, true, B, {0, 0, 3}},
      {{0, 1, 1}, true, B + 6, {0, 1, 1}},
      // Line 1 of page 0 is shorter than column 3: the first place with all three at least
      // the mark's is on line 1 of page 1.
      {{0, 1, 3}, true, B + 17, {1, 1, 3}},
      {{1, 0, 2}, true, B + 10, {1, 0, 2}},
      // Past the end: on the end with the end's numbers.
      {{5, 0, 0}, false, B + 24, {2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mark.page << "," << c.mark.line << "," << c.mark.column);
    load(body, 2);
    EXPECT_EQ(go_to_mark(doc, rules, c.mark), c.reached);
    EXPECT_EQ(doc.cur.line_start, c.line_start);
    EXPECT_EQ(doc.cur.page, c.cursor.page);
    EXPECT_EQ(doc.cur.line, c.cursor.line);
    EXPECT_EQ(doc.cur.column, c.cursor.column);
    EXPECT_EQ(doc.work.tell(), doc.cur.line_start);
    doc.work.close();
    doc.scratch.close();
  }
}

TEST_F(MarksTest, PastTheEndOfALastLineWithoutEndingLandsOnItsStart) {
  load("AB\r\nCDE", 18);
  EXPECT_FALSE(go_to_mark(doc, rules, {3, 0, 0}));
  EXPECT_EQ(doc.cur.line_start, B + 4);
  EXPECT_EQ(doc.cur.column, 3);
}

TEST(PageTarget, AbsoluteAndRelative) {
  struct Case {
    const char* typed;
    int current;
    int target;
  };
  const Case cases[] = {
      {"+1", 3, 3},  {"0", 3, 0}, {"", 3, 0},   {"-5", 3, 0}, {"-1", 3, 1},
      {"20", 3, 19}, {"4", 9, 3}, {"+2", 1, 2}, {"x", 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_target(c.typed, c.current), c.target) << c.typed << " on " << c.current;
  }
}

TEST_F(MarksTest, GoToPageMovesOnlyWithinTheDocument) {
  // Ten pages of two lines.
  load(test::numbered_lines(20), 2);
  for (int target : {0, 3, 9}) {
    EXPECT_TRUE(go_to_page(doc, rules, target)) << target;
    EXPECT_EQ(doc.cur.page, target);
    EXPECT_EQ(doc.cur.line, 0);
    EXPECT_EQ(doc.cur.line_start, doc.work.tell());
  }
  const int32_t before = doc.cur.line_start;
  EXPECT_FALSE(go_to_page(doc, rules, 19));
  EXPECT_EQ(doc.cur.page, 9);
  EXPECT_EQ(doc.work.tell(), before);
}

}  // namespace
}  // namespace hapto

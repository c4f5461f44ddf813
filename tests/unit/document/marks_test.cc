#include "document/marks.hh"

#include <gtest/gtest.h>

#include <random>

#include "document/go_to_page.hh"
#include "document/page_counter.hh"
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

// Bodies of short and long lines, CR LF, LF alone, form feeds and a last line with or without
// an ending, longer than a block of the file stream so that places fall across block edges.
std::string mixed_body(unsigned seed) {
  std::mt19937 rng(seed);
  std::string body;
  while (body.size() < 150 * 1024) {
    const int cells =
        rng() % 9 == 0 ? static_cast<int>(rng() % 3000) : static_cast<int>(rng() % 40);
    for (int c = 0; c < cells; ++c) body += static_cast<char>(0x21 + rng() % 0x40);
    const unsigned end = rng() % 10;
    body += end == 0 ? "\f" : end == 1 ? "\n" : end == 2 ? "\r\r\n" : "\r\n";
  }
  if (seed % 2 == 0) body += "LAST";
  return body;
}

// The counting rule byte by byte from the body start: where the walks must land.
int64_t reference(FileStream& work, int lpp, const PositionMark& m, PageCounter* at, bool* hit) {
  return count_until(
      work, lpp, *at,
      [&](const PageCounter& c) {
        return c.page >= m.page && c.line >= m.line && c.column >= m.column;
      },
      hit);
}

TEST_F(MarksTest, BlockWalksLandWhereTheRuleByteByByteDoes) {
  for (unsigned seed : {1u, 2u, 3u}) {
    for (int lpp : {0, 1, 3, 18}) {
      load(mixed_body(seed), lpp);
      PageCounter end;
      bool never = false;
      reference(doc.work, lpp, {32767, 0, 0}, &end, &never);
      std::mt19937 rng(seed * 100 + static_cast<unsigned>(lpp));
      for (int i = 0; i < 60; ++i) {
        const PositionMark m{static_cast<int16_t>(rng() % (end.page + 2)),
                             static_cast<int16_t>(rng() % 5 == 0 ? rng() % 20 : rng() % 3),
                             static_cast<int16_t>(rng() % 4 == 0 ? rng() % 3000 : rng() % 30)};
        SCOPED_TRACE(testing::Message() << seed << " lpp " << lpp << " mark " << m.page << ","
                                        << m.line << "," << m.column);
        PageCounter want;
        bool want_hit = false;
        const int64_t want_at = reference(doc.work, lpp, m, &want, &want_hit);
        EXPECT_EQ(go_to_mark(doc, rules, m), want_hit);
        EXPECT_EQ(doc.cur.page, want.page);
        EXPECT_EQ(doc.cur.line, want.line);
        EXPECT_EQ(doc.cur.column, want.column);
        EXPECT_EQ(doc.cur.line_start, want_at - want.column);

        PageCounter page;
        bool page_hit = false;
        const int64_t page_at = reference(doc.work, lpp, {m.page, 0, 0}, &page, &page_hit);
        page_hit = page_hit && page.page == m.page;  // a page begins exactly there
        doc.cur = CursorState{};
        doc.work.seek(kBodyStart + 1);
        EXPECT_EQ(go_to_page(doc, rules, m.page), page_hit);
        if (page_hit) {
          EXPECT_EQ(doc.cur.line_start, page_at);
          EXPECT_EQ(doc.work.tell(), page_at);
        } else {
          EXPECT_EQ(doc.work.tell(), kBodyStart + 1);
        }
      }
      doc.work.close();
      doc.scratch.close();
    }
  }
}

}  // namespace
}  // namespace hapto

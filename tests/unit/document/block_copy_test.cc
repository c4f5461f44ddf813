#include "document/block_copy.hh"

#include <gtest/gtest.h>

#include "support/doc_fixture.hh"

namespace hapto {
namespace {

using test::DocFixture;
using test::numbered_lines;

constexpr int32_t B = kBodyStart;
// Line k (from 1) of numbered_lines(6) starts here: every line is 4 bytes.
constexpr int32_t at(int k) {
  return B + 4 * (k - 1);
}

TEST(BlockMarks, MoveClearOrStay) {
  struct Case {
    int32_t c;
    int32_t start, end;
  };
  // Block at 600-700, a copy of 50 bytes inserted at c.
  const Case cases[] = {
      {514, 650, 750},                   // before the block: moved down
      {599, 650, 750}, {600, 600, 700},  // at its first line: the marks now delimit the copy
      {650, 0, 0},                       // inside, below its first line: cleared
      {700, 0, 0},     {701, 600, 700},  // after the block
  };
  for (const Case& k : cases) {
    CursorState cur;
    cur.block_start = 600;
    cur.block_end = 700;
    move_block_marks(cur, k.c, 50);
    EXPECT_EQ(cur.block_start, k.start) << k.c;
    EXPECT_EQ(cur.block_end, k.end) << k.c;
  }
}

class BlockCopyTest : public DocFixture {};

TEST_F(BlockCopyTest, CopiesTheBlockBeforeTheCurrentLine) {
  struct Case {
    int32_t start, end, cursor;
    std::string body;
    int32_t new_start, new_end;
  };
  const Case cases[] = {
      // Cursor before the block: the marks follow the block that was marked.
      {at(3), at(4), at(1), "L3\r\nL4\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\n", at(5), at(6)},
      // On the block's first line: the marks stay and delimit the copy.
      {at(3), at(4), at(3), "L1\r\nL2\r\nL3\r\nL4\r\nL3\r\nL4\r\nL5\r\n", at(3), at(4)},
      // Inside the block below its first line: both cleared.
      {at(3), at(4), at(4), "L1\r\nL2\r\nL3\r\nL3\r\nL4\r\nL4\r\nL5\r\n", 0, 0},
      // After the block.
      {at(2), at(3), at(5), "L1\r\nL2\r\nL3\r\nL4\r\nL2\r\nL3\r\nL5\r\n", at(2), at(3)},
      // The end above the start: the one line at the start.
      {at(4), at(2), at(1), "L4\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\n", at(5), at(5)},
      // A start mark left inside a line (between its CR and LF) by edits elsewhere copies
      // that line whole.
      {at(2) + 3, at(3), at(1), "L2\r\nL3\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\n", at(4), at(5)},
      // At program start both marks are on the first line.
      {B, B, at(3), "L1\r\nL2\r\nL1\r\nL3\r\nL4\r\nL5\r\n", B, B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " " << c.cursor);
    load(numbered_lines(5));
    doc.cur.block_start = c.start;
    doc.cur.block_end = c.end;
    doc.cur.line_start = c.cursor;
    BlockCopied r = block_copy(doc);
    EXPECT_TRUE(r.copied);
    EXPECT_EQ(body(), c.body);
    EXPECT_EQ(r.bytes, static_cast<int64_t>(c.body.size()) - 20);
    EXPECT_EQ(doc.cur.block_start, c.new_start);
    EXPECT_EQ(doc.cur.block_end, c.new_end);
    EXPECT_EQ(doc.work.tell(), c.cursor);
    EXPECT_EQ(scratch_length(), 0);
    doc.work.close();
    doc.scratch.close();
  }
}

TEST_F(BlockCopyTest, WithoutABlockNothingHappens) {
  load(numbered_lines(3));
  doc.cur.block_start = 0;
  doc.cur.block_end = at(2);
  EXPECT_FALSE(block_marked(doc.cur));
  EXPECT_FALSE(block_copy(doc).copied);
  EXPECT_EQ(body(), numbered_lines(3));
}

TEST_F(BlockCopyTest, ASecondCopyAfterMarksWereClearedDoesNothing) {
  load(numbered_lines(4));
  doc.cur.block_start = at(1);
  doc.cur.block_end = at(3);
  doc.cur.line_start = at(2);
  EXPECT_TRUE(block_copy(doc).copied);
  EXPECT_FALSE(block_copy(doc).copied);
  EXPECT_EQ(body(), "L1\r\nL1\r\nL2\r\nL3\r\nL2\r\nL3\r\nL4\r\n");
}

TEST_F(BlockCopyTest, ALongLineIsCopiedWhole) {
  const std::string longline = std::string(3000, 'A') + "\r\n";
  load(longline + "B\r\n");
  doc.cur.block_start = B;
  doc.cur.block_end = B;
  doc.cur.line_start = B + static_cast<int32_t>(longline.size());
  EXPECT_EQ(block_copy(doc).bytes, static_cast<int64_t>(longline.size()));
  EXPECT_EQ(body(), longline + longline + "B\r\n");
}

}  // namespace
}  // namespace hapto

/*
 * Checks copying and comparing through open streams: a copy ends before the first 0x1A byte, while
 * a comparison reads past it and gives 0 for equal, 1 for different and -1 when a stream is not
 * open.
 */
#include "platform/stream_copy.hh"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

class StreamCopy : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp.ok()); }
  test::TempDir tmp{"hapto-copy-"};
};

TEST_F(StreamCopy, CopyStopsAtTheEndMarkAndCompareSeesEveryByte) {
  std::string big(200000, 'A');
  // "DE" is a separate literal because the hex escape would otherwise take in both letters. The
  // source has 200005 bytes, the copy 200002.
  tmp.write("src.bin", big + "BC\x1a" + "DE");
  FileStream src, dst;
  ASSERT_TRUE(src.open(tmp.path("src.bin"), "rb"));
  ASSERT_TRUE(dst.open(tmp.path("dst.bin"), "w+b"));
  tmp.write("dst.bin", "old content that is longer");
  EXPECT_EQ(copy_file(src, dst), 0);
  dst.flush();
  EXPECT_EQ(tmp.read("dst.bin"), big + "BC");
  EXPECT_EQ(compare_files(src, dst), 1);  // lengths differ: the source still has its tail

  FileStream a, b;
  tmp.write("a", big + "X");
  tmp.write("b", big + "Y");
  ASSERT_TRUE(a.open(tmp.path("a"), "rb"));
  ASSERT_TRUE(b.open(tmp.path("b"), "rb"));
  a.seek(17);
  EXPECT_EQ(compare_files(a, b), 1);
  EXPECT_EQ(a.tell(), 17);  // positions are restored
  FileStream c;
  ASSERT_TRUE(c.open(tmp.path("a"), "rb"));
  EXPECT_EQ(compare_files(a, c), 0);
  FileStream closed;
  EXPECT_EQ(compare_files(a, closed), -1);
}

}  // namespace
}  // namespace hapto

/*
 * Checks that rejoin_left_tail appends the leftover file to the work file only when it holds
 * document lines. An empty leftover or a list of names padded with NUL bytes must leave the work
 * file byte for byte as it was.
 */
#include "document/recovery.hh"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

TEST(RejoinLeftTail, PutsBackOnlyADocumentTail) {
  struct Case {
    const char* name;
    std::string left;
    bool rejoined;
  };
  const Case cases[] = {
      {"the lines after the cursor", "CD\r\nEF\fGH", true},
      {"nothing left", "", false},
      {"a directory list", std::string("a.bse\0\0\0", 8), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp{"hapto-rec-"};
    ASSERT_TRUE(tmp.ok());
    const std::string head = std::string(504, ' ') + "00013218\r\nAB\r\n";
    ASSERT_TRUE(tmp.write("HAPTO.tnj", head));
    ASSERT_TRUE(tmp.write("HAPTO.tmp", c.left));
    FileStream work, left;
    ASSERT_TRUE(work.open(tmp.path("HAPTO.tnj"), "r+b"));
    ASSERT_TRUE(left.open(tmp.path("HAPTO.tmp"), "rb"));
    EXPECT_EQ(rejoin_left_tail(work, left), c.rejoined);
    // Closed first, so that the bytes read back by path include what was written through the
    // stream.
    work.close();
    EXPECT_EQ(tmp.read("HAPTO.tnj"), c.rejoined ? head + c.left : head);
  }
}

}  // namespace
}  // namespace hapto

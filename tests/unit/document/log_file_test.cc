/*
 * Runs read_log and write_log on a real file in a temporary folder. Raw content goes in through
 * the folder helper, and the results are compared as a parsed entry or as the whole file. One
 * round trip joins the two functions, so they must agree on the read-only marker and on the
 * position after the last semicolon.
 */
#include "document/log_file.hh"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp.ok()); }
  std::string path() const { return tmp.path("HAPTO.log"); }
  test::TempDir tmp{"hapto-log-"};
};

TEST_F(LogFileTest, ReadsTheFirstLine) {
  struct Case {
    const char* name;
    std::string content;
    std::string base_name;
    bool read_only;
    std::optional<int32_t> position;
  };
  const Case cases[] = {
      {"plain", "doc.bse;1000\n", "doc.bse", false, 1000},
      {"CR LF and option lines after it", "doc.bse;600\r\n-b\r\n", "doc.bse", false, 600},
      {"read-only marker", "doc.bse -R;514\n", "doc.bse", true, 514},
      {"marker in other forms", "doc.bse /r;514\n", "doc.bse", true, 514},
      // A name may hold blanks; only the marker is cut from it.
      {"blank in the name", "my doc.bse;514\n", "my doc.bse", false, 514},
      {"blank in the name and marker", "my doc.bse -r;520\n", "my doc.bse", true, 520},
      {"last ; gives the position", "a;b.bse;700\n", "a;b.bse", false, 700},
      {"blanks and sign before the number", "d.bse;  -12x\n", "d.bse", false, -12},
      {"no ; keeps the position", "d.bse\n", "d.bse", false, std::nullopt},
      {"huge position saturates", "d.bse;99999999999\n", "d.bse", false, INT32_MAX},
      {"empty file", "", "", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(tmp.write("HAPTO.log", c.content));
    // A fresh entry for each case: a line without a semicolon must leave the position unset, and a
    // value kept from the case before would hide that.
    LogEntry e;
    ASSERT_TRUE(read_log(path(), e));
    EXPECT_EQ(e.base_name, c.base_name);
    EXPECT_EQ(e.read_only, c.read_only);
    EXPECT_EQ(e.position, c.position);
  }
}

TEST_F(LogFileTest, AMissingLogIsNoLog) {
  LogEntry e;
  EXPECT_FALSE(read_log(path(), e));
  EXPECT_TRUE(e.base_name.empty());
}

TEST_F(LogFileTest, WritesOneLineThatReadsBack) {
  ASSERT_TRUE(tmp.write("HAPTO.log", "old.bse;514\n-b\n"));
  ASSERT_TRUE(write_log(path(), {"my doc.bse", true, 2048}));
  // Comparing the whole file shows that the old option line -b is gone too, not just the first
  // line.
  EXPECT_EQ(tmp.read("HAPTO.log"), "my doc.bse -R;2048\n");
  LogEntry e;
  ASSERT_TRUE(read_log(path(), e));
  EXPECT_EQ(e.base_name, "my doc.bse");
  EXPECT_TRUE(e.read_only);
  EXPECT_EQ(e.position, 2048);
}

TEST_F(LogFileTest, AnEmptyNameLeavesTheLogAlone) {
  ASSERT_TRUE(tmp.write("HAPTO.log", "old.bse;514\n"));
  // The refusal must come before the old content is touched, or the entry already there would be
  // lost.
  EXPECT_FALSE(write_log(path(), {"", false, 514}));
  EXPECT_EQ(tmp.read("HAPTO.log"), "old.bse;514\n");
}

}  // namespace
}  // namespace hapto

#include "document/finding_list.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

// One finding (a blank at the line end) on every other line, over many pages.
std::string blank_ends(int lines) {
  std::string doc = std::string(504, ' ') + "00010418\r\n";
  for (int i = 0; i < lines; ++i) doc += i % 2 == 0 ? "AB \r\n" : "CD\r\n";
  return doc;
}

// The findings as the command-line checker collects them.
std::vector<LintFinding> all_findings(const std::string& path, const LintOptions& options) {
  BaseReader reader;
  EXPECT_FALSE(reader.open(path));
  Linter linter(options);
  std::vector<LintFinding> out;
  for (BodyLine line; reader.next(line);) {
    linter.add_line(line);
    linter.take_ready(out);
  }
  linter.finish();
  linter.take_ready(out);
  return out;
}

class FindingListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    options.limits = PageFormat{4, 18};
  }
  test::TempDir tmp{"hapto-findings-"};
  LintOptions options;
};

TEST_F(FindingListTest, WalksBothWaysWithASmallWindow) {
  tmp.write("doc.bse", blank_ends(200));
  const std::vector<LintFinding> want = all_findings(tmp.path("doc.bse"), options);
  ASSERT_EQ(want.size(), 100u);
  FindingList list(tmp.path("doc.bse"), options, 8);
  ASSERT_FALSE(list.open(1, 1, 1));
  ASSERT_EQ(list.count(), 100);
  EXPECT_EQ(list.first_from_place(), 0);
  for (int64_t i = 0; i < 100; ++i) ASSERT_EQ(list.at(i), want[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(list.passes(), 2);  // the count, then one read forward
  // Back from the end: one read from the start for every window of steps before the held one.
  for (int64_t i = 99; i >= 0; --i) ASSERT_EQ(list.at(i), want[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(list.passes(), 2 + (100 - 8 + 7) / 8);
  // Forward again from the start of the window: no read needed, then reading on.
  for (int64_t i = 0; i < 20; ++i) ASSERT_EQ(list.at(i), want[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(list.passes(), 2 + (100 - 8 + 7) / 8);
  EXPECT_FALSE(list.at(100));
  EXPECT_FALSE(list.at(-1));
}

TEST_F(FindingListTest, TheFirstFindingFromAPlace) {
  tmp.write("doc.bse", blank_ends(40));  // findings at lines 1, 3, ... of each 18-line page
  struct Case {
    int page, line, cell;
    int64_t first;
  };
  const Case cases[] = {
      {1, 1, 1, 0}, {1, 1, 3, 0},  {1, 1, 4, 1},  {1, 2, 1, 1},
      {2, 1, 1, 9}, {3, 4, 1, 20}, {3, 5, 1, 20}, {9, 1, 1, 20},
  };
  for (const Case& c : cases) {
    FindingList list(tmp.path("doc.bse"), options);
    ASSERT_FALSE(list.open(c.page, c.line, c.cell));
    EXPECT_EQ(list.count(), 20);
    EXPECT_EQ(list.first_from_place(), c.first) << c.page << "-" << c.line << "-" << c.cell;
  }
}

TEST_F(FindingListTest, AByteThatIsNoCellIsReportedWithItsPlace) {
  tmp.write("doc.bse", std::string(504, ' ') + "00010418\r\nAB\r\nC\x01\r\n");
  FindingList list(tmp.path("doc.bse"), options);
  const auto e = list.open(1, 1, 1);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->page, 1);
  EXPECT_EQ(e->line, 2);
  FindingList missing(tmp.path("none.bse"), options);
  EXPECT_TRUE(missing.open(1, 1, 1));
}

}  // namespace
}  // namespace hapto

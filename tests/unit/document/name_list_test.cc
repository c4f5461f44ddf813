/*
 * Fills a NameList that keeps its records in a file, sorts it and reads the entries back by index.
 * The order is checked against std::sort on the same names, and the file length against the entry
 * count times the fixed record size. Entries go in through append, then sort, then read.
 */
#include "document/name_list.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

class NameListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    ASSERT_TRUE(file.open(tmp.path("HAPTO.tmp"), "w+b"));
  }
  test::TempDir tmp{"hapto-list-"};
  FileStream file;
};

TEST_F(NameListTest, SortsAnyNumberOfEntriesByName) {
  for (int n : {0, 1, 2, 3, 10, 257}) {
    SCOPED_TRACE(n);
    NameList list(file);
    // The rounds share one file, so the length check below holds only if clear drops the records
    // of the round before.
    list.clear();
    std::mt19937 rng(n);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      std::string name = "f" + std::to_string(rng() % 1000) + ".bse";
      if (i % 7 == 0) name = "." + name;  // names starting with a dot sort as bytes do
      names.push_back(name);
      ASSERT_TRUE(list.append(name, i % 5 == 0));
    }
    list.sort();
    std::vector<std::string> want = names;
    std::sort(want.begin(), want.end());
    ASSERT_EQ(list.count(), n);
    EXPECT_EQ(file.length(), n * static_cast<int64_t>(NameList::kRecord));
    for (int i = 0; i < n; ++i) {
      NameList::Entry e;
      ASSERT_TRUE(list.read(i, e));
      EXPECT_EQ(e.name, want[i]);
    }
  }
}

TEST_F(NameListTest, KeepsTheDirectoryFlagWithItsNameAndBoundsNames) {
  NameList list(file);
  list.clear();
  ASSERT_TRUE(list.append("b.bse", false));
  ASSERT_TRUE(list.append("a dir", true));
  EXPECT_FALSE(list.append(std::string(NameList::kMaxName + 1, 'x'), false));
  ASSERT_TRUE(list.append(std::string(NameList::kMaxName, 'z'), false));
  list.sort();
  NameList::Entry e;
  ASSERT_TRUE(list.read(0, e));
  EXPECT_EQ(e.name, "a dir");
  EXPECT_TRUE(e.is_dir);
  ASSERT_TRUE(list.read(2, e));
  EXPECT_EQ(e.name, std::string(NameList::kMaxName, 'z'));
  // The three accepted entries sit at 0 to 2, so the name one byte over the limit left no record
  // behind.
  EXPECT_FALSE(list.read(3, e));
  list.clear();
  EXPECT_EQ(file.length(), 0);
}

}  // namespace
}  // namespace hapto

#include "document/save.hh"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/constants.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp.ok()); }
  void TearDown() override {
    work.close();
    base.close();
  }

  // A work file with a fresh header and the given body, positioned at the body start. It lives
  // in a folder of its own, so the document's folder holds only what the save leaves there.
  void open_document(const std::string& body) {
    std::filesystem::create_directories(tmp.path("work"));
    ASSERT_TRUE(test::write_file(tmp.path("work/HAPTO.tnj"),
                                 std::string(504, ' ') + "00013218\r\n" + body));
    ASSERT_TRUE(work.open(tmp.path("work/HAPTO.tnj"), "r+b"));
    work.seek(kBodyStart);
  }
  std::string work_bytes() {
    work.flush();
    return test::read_file(tmp.path("work/HAPTO.tnj"));
  }

  test::TempDir tmp{"hapto-save-"};
  FileStream work;
  FileStream base;
  std::string base_name;
};

TEST_F(SaveTest, SaveReplacesTheFileFollowsLinksKeepsPermissions) {
  open_document("AB\r\n");
  std::string target = tmp.path("doc.bse");
  test::write_file(target, "old");
  ::chmod(target.c_str(), 0640);
  std::string link = tmp.path("link.bse");
  ASSERT_EQ(::symlink("doc.bse", link.c_str()), 0);
  base_name = link;
  work.seek(kBodyStart + 2);
  ASSERT_EQ(save_document(work, base_name, base), SaveResult::kSaved);
  EXPECT_EQ(test::read_file(target), work_bytes());
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(work.tell(), kBodyStart + 2);  // the work file keeps its place
  EXPECT_TRUE(base.is_open());
  // No temporary file stays behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(tmp.dir()))
    files += e.path().filename().string()[0] == '.';
  EXPECT_EQ(files, 0);
}

TEST_F(SaveTest, FailedSaveLeavesTheOldFile) {
  open_document("AB\r\n");
  base_name = tmp.path("gone/doc.bse");
  EXPECT_EQ(save_document(work, base_name, base), SaveResult::kFailed);
  std::filesystem::create_directories(tmp.path("isdir.bse"));
  base_name = tmp.path("isdir.bse");
  EXPECT_EQ(save_document(work, base_name, base), SaveResult::kFailed);
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path("isdir.bse")));
}

}  // namespace
}  // namespace hapto

#include "document/backup.hh"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/file_util.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

TEST(BackupName, ReplacesFromTheLastDot) {
  EXPECT_EQ(backup_name("doc.bse"), "doc.bak");
  EXPECT_EQ(backup_name("/home/u/my.book/doc.v2.bse"), "/home/u/my.book/doc.v2.bak");
  // A dot of a folder is no extension: such a name gets no backup, never one outside its folder.
  EXPECT_EQ(backup_name("/home/u/my.book/doc"), "");
  EXPECT_EQ(backup_name("./doc"), "");
  EXPECT_EQ(backup_name("doc"), "");
}

TEST(MakeBackup, CopiesTheSavedContentWithItsTime) {
  test::TempDir tmp{"hapto-bak-"};
  ASSERT_TRUE(tmp.ok());
  const std::string base = tmp.path("doc.bse");
  ASSERT_TRUE(tmp.write("doc.bse", std::string("saved\x1a"
                                               "tail",
                                               10)));
  ASSERT_TRUE(tmp.write("doc.bak", "an older backup that is longer"));
  FileTimes old{};
  old.access.tv_sec = 1000000000;
  old.modify.tv_sec = 1100000000;
  ASSERT_TRUE(set_file_times(base, old));
  FileStream stream;
  ASSERT_TRUE(stream.open(base, "rb"));
  stream.seek(3);
  EXPECT_EQ(make_backup(base, stream), BackupResult::kMade);
  EXPECT_EQ(stream.tell(), 3);              // the BASE stream keeps its place
  EXPECT_EQ(tmp.read("doc.bak"), "saved");  // up to the end mark, as every copy
  struct stat st {};
  ASSERT_EQ(::stat(tmp.path("doc.bak").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
}

TEST(MakeBackup, NoNameOrNoFolderMakesNone) {
  test::TempDir tmp{"hapto-bak-"};
  ASSERT_TRUE(tmp.ok());
  ASSERT_TRUE(tmp.write("doc", "x"));
  FileStream stream;
  ASSERT_TRUE(stream.open(tmp.path("doc"), "rb"));
  EXPECT_EQ(make_backup(tmp.path("doc"), stream), BackupResult::kNoName);
  // In a folder with a dot in its name the document's own name has none: still no backup, and
  // nothing is written beside the folder.
  ASSERT_EQ(::mkdir(tmp.path("my.book").c_str(), 0700), 0);
  ASSERT_TRUE(tmp.write("my.book/doc", "x"));
  EXPECT_EQ(make_backup(tmp.path("my.book/doc"), stream), BackupResult::kNoName);
  struct stat st {};
  EXPECT_NE(::stat(tmp.path("my.bak").c_str(), &st), 0);
  EXPECT_EQ(make_backup(tmp.path("gone/doc.bse"), stream), BackupResult::kFailed);
}

}  // namespace
}  // namespace hapto

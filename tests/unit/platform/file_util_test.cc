#include "platform/file_util.hh"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

class FileUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.dir() + "/";
  }
  void make(const std::string& name) { ASSERT_TRUE(tmp_.write(name, "x")); }
  test::TempDir tmp_{"hapto_file_util_"};
  std::string dir_;
};

TEST_F(FileUtilTest, FindOwnFile) {
  make("HAPTO.msg");
  make("hapto.dic");
  make("HAPTO.DIC.old");
  make("haptozen.DIC");
  make("HaptoZen.dic");
  struct {
    const char* name;
    std::string found;
  } cases[] = {
      {"HAPTO.msg", "HAPTO.msg"},        // exact
      {"HAPTO.dic", "hapto.dic"},        // case differs
      {"hapto.MSG", "HAPTO.msg"},        //
      {"haptozen.dic", "HaptoZen.dic"},  // two candidates: the smaller name
      {"HAPTO.cfg", "HAPTO.cfg"},        // missing: the exact name
  };
  for (const auto& c : cases) EXPECT_EQ(find_own_file(dir_, c.name), dir_ + c.found) << c.name;
  std::string no_slash = dir_.substr(0, dir_.size() - 1);
  EXPECT_EQ(find_own_file(no_slash, "hapto.MSG"), dir_ + "HAPTO.msg");
}

TEST_F(FileUtilTest, CopyFileTimes) {
  make("a.bse");
  make("a.bak");
  FileTimes old_times;
  old_times.access.tv_sec = 1000000000;
  old_times.modify.tv_sec = 1234567890;
  old_times.modify.tv_nsec = 500;
  ASSERT_TRUE(set_file_times(dir_ + "a.bse", old_times));
  ASSERT_TRUE(copy_file_times(dir_ + "a.bse", dir_ + "a.bak"));
  FileTimes got;
  ASSERT_TRUE(get_file_times(dir_ + "a.bak", got));
  EXPECT_EQ(got.modify.tv_sec, 1234567890);
  EXPECT_EQ(got.modify.tv_nsec, 500);
  EXPECT_EQ(got.access.tv_sec, 1000000000);
  EXPECT_FALSE(copy_file_times(dir_ + "missing", dir_ + "a.bak"));
  EXPECT_FALSE(copy_file_times(dir_ + "a.bse", dir_ + "missing"));
}

TEST(ProgramDirectoryTest, RunningExecutable) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  ASSERT_GT(n, 0);
  std::string exe(buf, static_cast<size_t>(n));
  std::string dir = program_directory("ignored/name");
  EXPECT_EQ(dir, exe.substr(0, exe.rfind('/') + 1));
  EXPECT_EQ(dir.back(), '/');
}

}  // namespace
}  // namespace hapto

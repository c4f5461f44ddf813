#include "platform/dir_lock.hh"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

// A process id that no process has: a child that has ended and been reaped.
long gone_pid() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST(DirLockTest, SecondTakerLearnsWhoHoldsTheLock) {
  test::TempDir tmp{"hapto-lock-"};
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.dir() + "/";
  const std::string record = dir + "HAPTO.lck";
  DirLock first;
  ASSERT_EQ(first.take(dir, record, "haptolt"), DirLock::Result::kTaken);
  DirLock second;
  ASSERT_EQ(second.take(dir, record, "hapto"), DirLock::Result::kHeld);
  auto holder = second.holder();
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, static_cast<long>(::getpid()));
  EXPECT_EQ(holder->program, "haptolt");

  // A normal end takes the record away with the lock; the next editor gets both.
  first.release();
  EXPECT_FALSE(std::filesystem::exists(record));
  EXPECT_EQ(second.take(dir, record, "hapto"), DirLock::Result::kTaken);
  EXPECT_TRUE(std::filesystem::exists(record));
}

// What a kill leaves (a record of a process that is gone, one cut short, none at all) names
// nobody, and never keeps the next editor out.
TEST(DirLockTest, RecordOfAnEndedProcessNamesNobody) {
  test::TempDir tmp{"hapto-lock-"};
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.dir() + "/";
  const std::string record = dir + "HAPTO.lck";
  const std::string pid = std::to_string(::getpid());
  const std::string texts[] = {std::to_string(gone_pid()) + " haptolt /dev/pts/3\n",
                               pid + " haptolt /dev/pts/3", pid + " hapto", ""};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    DirLock first;
    ASSERT_EQ(first.take(dir, record, "haptolt"), DirLock::Result::kTaken);
    ASSERT_TRUE(test::write_file(record, text));
    DirLock second;
    ASSERT_EQ(second.take(dir, record, "hapto"), DirLock::Result::kHeld);
    EXPECT_FALSE(second.holder().has_value());
    std::filesystem::remove(record);
    EXPECT_FALSE(second.holder().has_value());
  }
  DirLock after_a_kill;
  ASSERT_TRUE(test::write_file(record, std::to_string(gone_pid()) + " haptolt -\n"));
  EXPECT_EQ(after_a_kill.take(dir, record, "hapto"), DirLock::Result::kTaken);
  EXPECT_EQ(test::read_file(record).substr(0, pid.size() + 7), pid + " hapto ");
}

TEST(DirLockTest, FolderThatCannotBeOpened) {
  DirLock lock;
  EXPECT_EQ(lock.take("/nonexistent-hapto-folder/", "/nonexistent-hapto-folder/HAPTO.lck", "x"),
            DirLock::Result::kFailed);
}

TEST(DirLockTest, RecordText) {
  struct Case {
    const char* text;
    bool valid;
    long pid;
    const char* program;
    const char* terminal;
  } cases[] = {
      {"123 haptolt /dev/pts/3\n", true, 123, "haptolt", "/dev/pts/3"},
      {"7 hapto -\n", true, 7, "hapto", ""},
      {"123 haptolt /dev/pts/3", false, 0, "", ""},  // cut short
      {"123 haptolt\n", false, 0, "", ""},
      {"12a haptolt -\n", false, 0, "", ""},
      {"123  haptolt -\n", false, 0, "", ""},
      {"123 hapto lt -\n", false, 0, "", ""},
      {"123 hapto\x1b[2J -\n", false, 0, "", ""},  // no control reaches the screen
      {"1234567890123 haptolt -\n", false, 0, "", ""},
      {"\n", false, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto h = parse_lock_record(c.text);
    ASSERT_EQ(h.has_value(), c.valid);
    if (!h) continue;
    EXPECT_EQ(h->pid, c.pid);
    EXPECT_EQ(h->program, c.program);
    EXPECT_EQ(h->terminal, c.terminal);
    EXPECT_EQ(lock_record_text(*h), c.text);
  }
}

}  // namespace
}  // namespace hapto

/*
 * Checks where state files go and how that directory is made. choose_state_directory() decides
 * from its arguments alone, so its tests need no disk; state_directory() finds out for itself
 * whether the program directory takes files; make_state_directory() creates the chosen path. The
 * tests of the last two work in a temporary directory.
 */
#include "platform/state_dir.hh"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

TEST(ChooseStateDirectory, WritableProgramDirectoryIsKept) {
  // A copy of one's own: everything stays beside the programs, whatever the environment says.
  EXPECT_EQ(choose_state_directory("/opt/x/", true, "/home/u/.state", "/home/u"), "/opt/x/");
  EXPECT_EQ(choose_state_directory("", true, "/s", "/home/u"), "");
  EXPECT_EQ(choose_state_directory("/opt/x/", true, nullptr, nullptr), "/opt/x/");
}

TEST(ChooseStateDirectory, ReadOnlyProgramDirectoryUsesTheUsersStateDirectory) {
  // The expected path is the XDG directory without trailing slashes plus "/hapto/", or the home
  // directory plus "/.local/state/hapto/". For "/" nothing is left once the slash is dropped,
  // which gives "/hapto/" and not "//hapto/".
  struct {
    const char* xdg;
    const char* home;
    std::string expect;
  } cases[] = {
      {"/home/u/st", "/home/u", "/home/u/st/hapto/"},     // XDG_STATE_HOME first
      {"/home/u/st///", "/home/u", "/home/u/st/hapto/"},  // its trailing slashes dropped
      {nullptr, "/home/u", "/home/u/.local/state/hapto/"},
      {"", "/home/u/", "/home/u/.local/state/hapto/"},       // empty: as if unset
      {"rel/st", "/home/u", "/home/u/.local/state/hapto/"},  // relative: ignored
      {nullptr, "/", "/.local/state/hapto/"},
      {"/", "/home/u", "/hapto/"},
  };
  for (const auto& c : cases) {
    // An unset variable is a null pointer, which must not be made into a std::string.
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + c.home);
    EXPECT_EQ(choose_state_directory("/usr/lib/hapto/", false, c.xdg, c.home), c.expect);
  }
}

// With neither variable an absolute path there is nowhere else to go, so the program directory is
// the answer although it is not writable.
TEST(ChooseStateDirectory, NoUsableEnvironmentKeepsTheProgramDirectory) {
  EXPECT_EQ(choose_state_directory("/usr/lib/hapto/", false, nullptr, nullptr), "/usr/lib/hapto/");
  EXPECT_EQ(choose_state_directory("/usr/lib/hapto/", false, "", ""), "/usr/lib/hapto/");
  EXPECT_EQ(choose_state_directory("/usr/lib/hapto/", false, "st", "home"), "/usr/lib/hapto/");
}

class StateDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.ok()); }
  // A path that cannot be examined gives 0, which equals none of the expected modes, so a missing
  // directory fails the comparison.
  static mode_t mode_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }
  test::TempDir tmp_{"hapto_state_dir_"};
};

TEST_F(StateDirectoryTest, TestsTheRealProgramDirectory) {
  const std::string prog = tmp_.dir() + "/prog/";
  // This directory is never created: the choice of a path below it does not depend on its being
  // there.
  const std::string home = tmp_.dir() + "/home";
  ASSERT_EQ(::mkdir(prog.c_str(), 0755), 0);
  EXPECT_EQ(state_directory(prog, nullptr, home.c_str()), prog);
  // A directory that is not there takes no files, for root neither.
  EXPECT_EQ(state_directory(tmp_.dir() + "/gone/", nullptr, home.c_str()),
            home + "/.local/state/hapto/");
  // Root may write despite mode 0555, so this part would prove nothing when run as root.
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(prog.c_str(), 0555), 0);
    EXPECT_EQ(state_directory(prog, nullptr, home.c_str()), home + "/.local/state/hapto/");
    ASSERT_EQ(::chmod(prog.c_str(), 0755), 0);
  }
}

TEST_F(StateDirectoryTest, CreatesMissingParentsPrivately) {
  const std::string home = tmp_.dir() + "/home";
  // Made before the umask is narrowed: under 0077 the mode 0755 would shrink to 0700 and the check
  // on it below would fail.
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  const mode_t old_mask = ::umask(0077);  // even a strict umask leaves the owner all three bits
  const std::string dir = choose_state_directory("/ro/", false, nullptr, home.c_str());
  // The result is kept and checked only after the umask is restored, since a failing ASSERT
  // returns at once and the umask belongs to the whole process.
  const bool made = make_state_directory(dir);
  ::umask(old_mask);
  ASSERT_TRUE(made);
  EXPECT_EQ(mode_of(home + "/.local"), 0700u);
  EXPECT_EQ(mode_of(home + "/.local/state"), 0700u);
  EXPECT_EQ(mode_of(home + "/.local/state/hapto"), 0700u);
  EXPECT_EQ(mode_of(home), 0755u);  // what was there is left alone
  // The editor's files can be written there, and a second call changes nothing.
  EXPECT_TRUE(test::write_file(dir + "HAPTO.tnj", "x"));
  // 0750 differs from the 0700 of a new directory, so a second call that set the mode again would
  // be noticed.
  ASSERT_EQ(::chmod((home + "/.local/state/hapto").c_str(), 0750), 0);
  EXPECT_TRUE(make_state_directory(dir));
  EXPECT_EQ(mode_of(home + "/.local/state/hapto"), 0750u);
  EXPECT_EQ(test::read_file(dir + "HAPTO.tnj"), "x");
}

TEST_F(StateDirectoryTest, ExistingDirectoryAndCurrentDirectoryNeedNothing) {
  EXPECT_TRUE(make_state_directory(""));
  EXPECT_TRUE(make_state_directory(tmp_.dir() + "/"));
  EXPECT_TRUE(make_state_directory(tmp_.dir()));
}

TEST_F(StateDirectoryTest, FileInTheWayFails) {
  ASSERT_TRUE(tmp_.write("state", "not a directory"));
  // The file stands first where a parent directory is needed, then as the wanted directory itself.
  EXPECT_FALSE(make_state_directory(tmp_.path("state") + "/hapto/"));
  EXPECT_FALSE(make_state_directory(tmp_.path("state")));
  EXPECT_EQ(tmp_.read("state"), "not a directory");
}

}  // namespace
}  // namespace hapto

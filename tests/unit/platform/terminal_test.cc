#include "platform/terminal.hh"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace hapto {
namespace {

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  bool canonical() {
    termios t{};
    tcgetattr(slave_, &t);
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
  }
  // Runs `ending` in a child that has put the terminal into raw mode; gives its wait status.
  template <typename Ending>
  int run_child(Ending ending) {
    pid_t pid = fork();
    if (pid == 0) {
      Terminal* terminal = new Terminal(slave_, slave_);  // never destroyed: the ending decides
      if (terminal->enter_raw() != 0) _exit(99);
      ending(*terminal);
      _exit(98);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(TerminalTest, FatalSignalsRestoreTheTerminalAndStillKill) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    ASSERT_TRUE(canonical());
    int status = run_child([sig](Terminal&) { raise(sig); });
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(canonical()) << sig;
  }
}

TEST_F(TerminalTest, ExitRestoresTheTerminal) {
  int status = run_child([](Terminal&) { std::exit(3); });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_TRUE(canonical());
}

TEST_F(TerminalTest, InterruptWhileSuspendedIsForTheCommand) {
  int status = run_child([](Terminal& terminal) {
    terminal.suspend();
    raise(SIGINT);  // a command's Ctrl+C: the editor lives on
    terminal.resume();
    raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(canonical());
}

TEST_F(TerminalTest, LineModeAndRestore) {
  Terminal terminal(slave_, slave_);
  ASSERT_EQ(terminal.enter_raw(), 0);
  EXPECT_FALSE(canonical());
  ASSERT_EQ(terminal.enter_line(), 0);
  termios t{};
  tcgetattr(slave_, &t);
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_FALSE(t.c_lflag & ISIG);  // Ctrl+C at a prompt does not end the editor
  EXPECT_TRUE(t.c_iflag & ICRNL);
  EXPECT_EQ(terminal.restore(), 0);
  EXPECT_TRUE(canonical());
}

TEST(TerminalNoTtyTest, PipeIsLeftAlone) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    Terminal terminal(fds[0], fds[1]);
    EXPECT_FALSE(terminal.is_tty());
    EXPECT_EQ(terminal.enter_raw(), 1);
    EXPECT_EQ(terminal.enter_line(), 1);
    EXPECT_EQ(terminal.restore(), 1);
  }
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace hapto

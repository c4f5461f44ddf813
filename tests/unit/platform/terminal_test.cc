#include "platform/terminal.hh"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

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
  for (int sig : {SIGINT, SIGQUIT}) {
    ASSERT_TRUE(canonical());
    int status = run_child([sig](Terminal&) {
      // No core file from the test's own SIGQUIT.
      rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);
      raise(sig);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(canonical()) << sig;
  }
}

// SIGTERM and SIGHUP only mark a hang-up, so the program can keep the user's work; it still
// ends by the signal and with the terminal restored: when it winds down, when the signal comes
// again, or when it has not ended within the grace time.
TEST_F(TerminalTest, HangUpSignalsAreRecordedAndStillKill) {
  struct Case {
    const char* name;
    int sig;
    int ending;  // 0: wind down and die_of_hangup(), 1: the signal again, 2: hang on
  };
  for (const Case& c : {Case{"TERM, wind-down", SIGTERM, 0}, Case{"HUP, wind-down", SIGHUP, 0},
                        Case{"TERM twice", SIGTERM, 1}, Case{"HUP, stuck", SIGHUP, 2}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(canonical());
    auto start = std::chrono::steady_clock::now();
    int status = run_child([&c](Terminal&) {
      raise(c.sig);
      if (hangup_signal() != c.sig) _exit(97);
      if (c.ending == 0) die_of_hangup();
      if (c.ending == 1) raise(c.sig);
      for (;;) pause();
    });
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFSIGNALED(status)) << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_TRUE(canonical());
    if (c.ending == 2) {
      EXPECT_GE(took, std::chrono::seconds(kHangupGraceSeconds - 1));
    } else {
      EXPECT_LT(took, std::chrono::seconds(kHangupGraceSeconds));
    }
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
    raise(SIGINT);  // back in the editor's raw mode: SIGINT ends it again
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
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

// What the terminal has been sent, with the keyboard protocol's push as "+" and pop as "-".
std::string protocol_bytes(int master) {
  std::string all;
  char buf[256];
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) all.append(buf, static_cast<size_t>(n));
  std::string marks;
  for (size_t at = 0; (at = all.find("\x1b[", at)) != std::string::npos; ++at) {
    if (all.compare(at, 6, "\x1b[>15u") == 0) marks += '+';
    if (all.compare(at, 4, "\x1b[<u") == 0) marks += '-';
  }
  return marks;
}

TEST_F(TerminalTest, KeyEventFlagsArePoppedOnEveryWayOutAndPushedOnReturn) {
  Terminal terminal(slave_, slave_);
  terminal.set_key_events(true);  // before raw mode: nothing yet
  EXPECT_EQ(protocol_bytes(master_), "");
  ASSERT_EQ(terminal.enter_raw(), 0);
  terminal.enter_raw();  // pushed once only
  terminal.suspend();    // a command runs
  terminal.resume();
  terminal.enter_line();  // a typed line is plain text
  terminal.enter_raw();
  terminal.set_key_events(false);
  terminal.set_key_events(true);
  terminal.restore();  // the normal end
  EXPECT_EQ(protocol_bytes(master_), "+-+-+-+-");
}

TEST_F(TerminalTest, KeyEventFlagsArePoppedBySignalsAndPushedAfterAStop) {
  pid_t pid = fork();
  if (pid == 0) {
    // A group of its own whose parent is in another: a stop signal to an orphaned group (as a
    // test runner may leave it) would be discarded.
    setpgid(0, 0);
    Terminal* terminal = new Terminal(slave_, slave_);
    if (terminal->enter_raw() != 0) _exit(99);
    terminal->set_key_events(true);
    raise(SIGTSTP);  // Ctrl+Z of the shell: stopped here until SIGCONT
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    raise(SIGQUIT);
    _exit(98);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(protocol_bytes(master_), "+-");
  kill(pid, SIGCONT);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_EQ(protocol_bytes(master_), "+-");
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

#include "platform/terminal_keyboard.hh"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "common/constants.hh"
#include "platform/terminal.hh"

namespace hapto {
namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

void put(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Counts flushes; on the first one it can type a key, as a user answering the screen would.
class AnsweringConsole : public Console {
 public:
  void write(std::string_view s) override { text.append(s); }
  void write_native(std::string_view s) override { text.append(s); }
  void flush() override {
    ++flushes;
    if (answer_fd >= 0) {
      put(answer_fd, "k");
      answer_fd = -1;
    }
  }
  int answer_fd = -1;
  int flushes = 0;
  std::string text;
};

// Keys through a pipe: the input is no terminal, so the bytes are read as they come.
class PipeKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    terminal_ = std::make_unique<Terminal>(fds_[0], -1);
    keyboard_ = std::make_unique<TerminalKeyboard>(*terminal_, &console_);
  }
  void TearDown() override {
    keyboard_.reset();
    terminal_.reset();
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void close_input() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
  AnsweringConsole console_;
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<TerminalKeyboard> keyboard_;
};

TEST_F(PipeKeyboardTest, ResizeIsReadAsTheRedrawKeyAfterTypedKeys) {
  put(fds_[1], "a");
  ASSERT_EQ(raise(SIGWINCH), 0);
  ASSERT_EQ(raise(SIGWINCH), 0);  // two before a read make one redraw
  EXPECT_TRUE(keyboard_->key_waiting());
  EXPECT_EQ(keyboard_->read_byte(), 'a');
  // No waiting key: pauses and the typed-ahead check do not see a resize.
  EXPECT_FALSE(keyboard_->key_waiting());
  EXPECT_EQ(keyboard_->read_byte(), 0);
  EXPECT_EQ(keyboard_->read_byte(), scan::kRedraw);
  // A resize while the reader waits ends the wait.
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(getpid(), SIGWINCH);
  });
  EXPECT_EQ(keyboard_->read_byte(), 0);
  EXPECT_EQ(keyboard_->read_byte(), scan::kRedraw);
  later.join();
  put(fds_[1], "b");
  EXPECT_EQ(keyboard_->read_byte(), 'b');
}

TEST_F(PipeKeyboardTest, ReadsDecodedKeys) {
  put(fds_[1], "\x1b[Ax\x7f\x1b[1;5B\r");
  const int expected[] = {0, scan::kUp, 'x', 0x08, 0, scan::kCtrlDown, '\r'};
  for (int k : expected) EXPECT_EQ(keyboard_->read_byte(), k);
  EXPECT_FALSE(keyboard_->key_waiting());
}

TEST_F(PipeKeyboardTest, LoneEscArrivesAfterTheEscapeWait) {
  put(fds_[1], "\x1b");
  auto start = Clock::now();
  EXPECT_EQ(keyboard_->read_byte(), 0x1B);
  EXPECT_GE(ms_since(start), KeyDecoder::kEscapeWaitMs - 5);
  EXPECT_FALSE(keyboard_->key_waiting());
}

TEST_F(PipeKeyboardTest, WaitKeyTimesOut) {
  auto start = Clock::now();
  EXPECT_FALSE(keyboard_->wait_key(30));
  EXPECT_GE(ms_since(start), 25);
  EXPECT_FALSE(keyboard_->key_waiting());
  EXPECT_FALSE(keyboard_->wait_key(1));
  put(fds_[1], "q");
  EXPECT_TRUE(keyboard_->wait_key(1000));
  EXPECT_TRUE(keyboard_->key_waiting());
  EXPECT_EQ(keyboard_->read_byte(), 'q');
}

// The wait beside another input (a display's descriptor) has no time-out: it ends for a key,
// for input on the other descriptor (left there to be read), or for room to send when asked.
TEST_F(PipeKeyboardTest, WaitBesideAnotherInputEndsOnlyForInput) {
  int other[2];
  ASSERT_EQ(pipe(other), 0);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    put(fds_[1], "k");
  });
  auto start = Clock::now();
  EXPECT_TRUE(keyboard_->wait_key_or(other[0], POLLIN));
  EXPECT_GE(ms_since(start), 50);
  later.join();
  EXPECT_EQ(keyboard_->read_byte(), 'k');

  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    put(other[1], "d");
  });
  start = Clock::now();
  EXPECT_FALSE(keyboard_->wait_key_or(other[0], POLLIN));
  EXPECT_GE(ms_since(start), 50);
  device.join();
  char c = 0;
  ASSERT_EQ(read(other[0], &c, 1), 1);
  EXPECT_EQ(c, 'd');

  // A key already decoded, and a key and device input together: the key first.
  put(fds_[1], "ab");
  put(other[1], "e");
  EXPECT_TRUE(keyboard_->wait_key_or(other[0], POLLIN));
  EXPECT_EQ(keyboard_->read_byte(), 'a');
  EXPECT_TRUE(keyboard_->wait_key_or(other[0], POLLIN));
  EXPECT_EQ(keyboard_->read_byte(), 'b');
  EXPECT_FALSE(keyboard_->wait_key_or(other[0], POLLIN));
  ASSERT_EQ(read(other[0], &c, 1), 1);

  // Bytes to send: the wait ends when the descriptor takes more.
  EXPECT_FALSE(keyboard_->wait_key_or(other[1], POLLOUT));
  // No events: input on the descriptor ends no wait, a key does.
  put(other[1], "f");
  std::thread key([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    put(fds_[1], "g");
  });
  start = Clock::now();
  EXPECT_TRUE(keyboard_->wait_key_or(other[0], 0));
  EXPECT_GE(ms_since(start), 50);
  key.join();
  EXPECT_EQ(keyboard_->read_byte(), 'g');
  close(other[0]);
  close(other[1]);
}

// A descriptor that hung up is ready for good: each wait is one polling pass, as is a wait
// with no descriptor.
TEST_F(PipeKeyboardTest, WaitBesideAGoneInputIsOnePass) {
  int other[2];
  ASSERT_EQ(pipe(other), 0);
  close(other[1]);
  auto start = Clock::now();
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(keyboard_->wait_key_or(other[0], POLLIN));
  EXPECT_GE(ms_since(start), 15);
  start = Clock::now();
  EXPECT_FALSE(keyboard_->wait_key_or(-1, POLLIN));
  EXPECT_LT(ms_since(start), 500);
  put(fds_[1], "z");
  EXPECT_TRUE(keyboard_->wait_key_or(other[0], POLLIN));
  EXPECT_EQ(keyboard_->read_byte(), 'z');
  close(other[0]);
}

TEST_F(PipeKeyboardTest, SwallowedSequenceIsNoKey) {
  put(fds_[1], "\x1b[24~");
  EXPECT_FALSE(keyboard_->key_waiting());
  EXPECT_FALSE(keyboard_->wait_key(20));
}

TEST_F(PipeKeyboardTest, WaitsBlockOnlyAfterAFlush) {
  console_.answer_fd = fds_[1];
  EXPECT_FALSE(keyboard_->key_waiting());  // no wait, so nothing to flush
  EXPECT_EQ(console_.flushes, 0);
  // Should the flush be missing, a late key ends the wait and the test fails.
  std::atomic<bool> done{false};
  std::thread late([&done, fd = fds_[1]] {
    for (int i = 0; i < 200 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!done) put(fd, "z");
  });
  EXPECT_EQ(keyboard_->read_byte(), 'k');
  done = true;
  late.join();
  EXPECT_EQ(console_.flushes, 1);
}

TEST_F(PipeKeyboardTest, EndOfInputGivesEscForever) {
  put(fds_[1], "a");
  close_input();
  EXPECT_EQ(keyboard_->read_byte(), 'a');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(keyboard_->read_byte(), 0x1B);
  EXPECT_TRUE(keyboard_->key_waiting());
  EXPECT_TRUE(keyboard_->wait_key(-1));
  EXPECT_TRUE(keyboard_->at_end());
  std::string line = "x";
  EXPECT_EQ(keyboard_->read_line(line, 10), 0);
  EXPECT_EQ(line, "");
}

TEST_F(PipeKeyboardTest, ReadLineIsBoundedAndKeepsWhatFollows) {
  put(fds_[1], "hello world\r\nn");
  std::string line;
  EXPECT_EQ(keyboard_->read_line(line, 5), 5);
  EXPECT_EQ(line, "hello");
  EXPECT_EQ(console_.flushes, 1);  // the prompt was on the screen before the line was read
  EXPECT_EQ(keyboard_->read_byte(), 'n');
}

TEST_F(PipeKeyboardTest, ReadLineDoesNotSplitAUtf8Character) {
  put(fds_[1], "\u65e5\u672c\n");  // two kanji, three bytes each
  std::string line;
  EXPECT_EQ(keyboard_->read_line(line, 4), 3);
  EXPECT_EQ(line, "\u65e5");
}

TEST_F(PipeKeyboardTest, ReadLineTakesEditingAndEndsAtEnd) {
  put(fds_[1],
      "ab\x7f"
      "c\x1b[Ad");
  close_input();
  std::string line;
  EXPECT_EQ(keyboard_->read_line(line, 127), 3);
  EXPECT_EQ(line, "acd");  // Backspace took the b; the arrow key has no place in a line
}

// Keys through a pseudo-terminal: raw mode, canonical lines with echo, and the way back.
class PtyKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &initial_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  termios mode() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  // Everything the terminal has echoed so far.
  std::string echoed() {
    std::string s;
    char buf[256];
    int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    ssize_t n;
    while ((n = read(master_, buf, sizeof(buf))) > 0) s.append(buf, static_cast<size_t>(n));
    fcntl(master_, F_SETFL, flags);
    return s;
  }
  int master_ = -1;
  int slave_ = -1;
  termios initial_{};
};

TEST_F(PtyKeyboardTest, RawModeWhileTheKeyboardLives) {
  ASSERT_TRUE(initial_.c_lflag & ICANON);
  {
    Terminal terminal(slave_, slave_);
    ASSERT_TRUE(terminal.is_tty());
    TerminalKeyboard keyboard(terminal, nullptr);
    termios t = mode();
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(t.c_iflag & (IXON | ICRNL | INLCR));
    EXPECT_TRUE(t.c_oflag & OPOST);
    EXPECT_TRUE(t.c_oflag & ONLCR);
    // CR arrives as CR; Ctrl+C, Ctrl+S and Ctrl+Q arrive as keys.
    put(master_, "\r\x03\x13\x11\x1bOQ");
    for (int k : {0x0D, 0x03, 0x13, 0x11, 0, static_cast<int>(scan::kF2)}) {
      EXPECT_EQ(keyboard.read_byte(), k);
    }
    EXPECT_EQ(echoed(), "");
    keyboard.suspend();
    EXPECT_TRUE(mode().c_lflag & ICANON);
    keyboard.resume();
    EXPECT_FALSE(mode().c_lflag & ICANON);
  }
  termios after = mode();
  EXPECT_EQ(after.c_lflag, initial_.c_lflag);
  EXPECT_EQ(after.c_iflag, initial_.c_iflag);
}

TEST_F(PtyKeyboardTest, ReadLineWithEchoIsBounded) {
  Terminal terminal(slave_, slave_);
  AnsweringConsole console;
  TerminalKeyboard keyboard(terminal, &console);
  // The user types once the terminal is in line mode.
  std::thread typist([this] {
    for (int i = 0; i < 2000 && !(mode().c_lflag & ICANON); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    put(master_, "abcdefgh\r");
  });
  std::string line;
  EXPECT_EQ(keyboard.read_line(line, 3), 3);
  typist.join();
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(echoed(), "abcdefgh\r\n");
  EXPECT_FALSE(mode().c_lflag & ICANON);  // raw again
  EXPECT_GE(console.flushes, 1);
  EXPECT_EQ(console.text, "\r");  // the console writer learns the cursor is at column 1
}

TEST_F(PtyKeyboardTest, ReadLineTakesTypedAheadKeys) {
  Terminal terminal(slave_, slave_);
  TerminalKeyboard keyboard(terminal, nullptr);
  put(master_, "12\r\x1b[B");
  std::string line;
  EXPECT_EQ(keyboard.read_line(line, 127), 2);
  EXPECT_EQ(line, "12");
  EXPECT_EQ(keyboard.read_byte(), 0);
  EXPECT_EQ(keyboard.read_byte(), scan::kDown);
}

// A hang-up signal while the editor waits for a key or a typed line: the wait ends and the
// input counts as ended, so the screens wind down the normal way. Run in a child, since the
// signal record is process-wide.
TEST_F(PtyKeyboardTest, HangUpSignalEndsTheInput) {
  for (int sig : {SIGTERM, SIGHUP}) {
    for (bool line : {false, true}) {
      SCOPED_TRACE(testing::Message() << "signal " << sig << (line ? ", typed line" : ", key"));
      pid_t pid = fork();
      if (pid == 0) {
        Terminal terminal(slave_, slave_);
        TerminalKeyboard keyboard(terminal, nullptr);
        std::thread sender([sig] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          kill(getpid(), sig);
        });
        bool ended;
        if (line) {
          std::string text = "x";
          ended = keyboard.read_line(text, 10) == 0 && text.empty();
        } else {
          ended = keyboard.read_byte() == 0x1B;
        }
        sender.join();
        ended = ended && keyboard.at_end() && keyboard.key_waiting() && hangup_signal() == sig;
        _exit(ended ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

TEST_F(PtyKeyboardTest, HangUpGivesEsc) {
  Terminal terminal(slave_, slave_);
  TerminalKeyboard keyboard(terminal, nullptr);
  close(master_);
  master_ = open("/dev/null", O_RDONLY);  // so TearDown has something to close
  EXPECT_EQ(keyboard.read_byte(), 0x1B);
  EXPECT_TRUE(keyboard.at_end());
}

}  // namespace
}  // namespace hapto

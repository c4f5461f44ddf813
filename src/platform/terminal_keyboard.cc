#include "platform/terminal_keyboard.hh"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>

#include "common/constants.hh"
#include "platform/key_protocol.hh"

namespace hapto {
namespace {

// The resize signal only writes a byte into this pipe; the waits poll its other end beside
// the terminal, so a resize that comes just before a wait is never missed.
int g_resize_pipe[2] = {-1, -1};
struct sigaction g_old_winch {};

extern "C" void on_resize(int) {
  int saved_errno = errno;
  if (g_resize_pipe[1] >= 0) {
    char b = 1;
    ssize_t r = ::write(g_resize_pipe[1], &b, 1);  // a full pipe already holds a resize
    (void)r;
  }
  errno = saved_errno;
}

void watch_resizes() {
  if (g_resize_pipe[0] >= 0 || ::pipe2(g_resize_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = on_resize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, &g_old_winch);
}

void stop_watching_resizes() {
  if (g_resize_pipe[0] < 0) return;
  sigaction(SIGWINCH, &g_old_winch, nullptr);
  ::close(g_resize_pipe[0]);
  ::close(g_resize_pipe[1]);
  g_resize_pipe[0] = g_resize_pipe[1] = -1;
}

// True when resizes were signalled since the last call.
bool take_resizes() {
  bool any = false;
  char buf[64];
  while (g_resize_pipe[0] >= 0 && ::read(g_resize_pipe[0], buf, sizeof buf) > 0) any = true;
  return any;
}

long monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// True when s is well-formed UTF-8 (then a cut must not split a character).
bool is_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int need = -1;
    if (b < 0x80) {
      need = 0;
    } else if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
    }
    if (need < 0 || s.size() - i <= static_cast<size_t>(need)) return false;
    for (int k = 1; k <= need; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += static_cast<size_t>(need) + 1;
  }
  return true;
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(Terminal& terminal, Console* console)
    : terminal_(terminal), console_(console) {
  terminal_.enter_raw();
  watch_resizes();
}

TerminalKeyboard::~TerminalKeyboard() {
  stop_watching_resizes();
  terminal_.restore();
}

bool TerminalKeyboard::wait_input(int timeout_ms, Other* other) {
  if (at_end_) return true;
  // A hang-up signal ends the input like the terminal going away: the screens wind down
  // and keep the user's work. A resize wakes the wait too; read_byte reports it.
  pollfd p[4] = {{terminal_.in_fd(), POLLIN, 0},
                 {hangup_fd(), POLLIN, 0},
                 {g_resize_pipe[0], POLLIN, 0},
                 {other ? other->fd : -1, other ? other->events : short{0}, 0}};
  int r = poll(p, other ? 4 : 3, timeout_ms);
  if (hangup_signal() != 0 || (r > 0 && (p[1].revents & POLLIN))) {
    at_end_ = true;
    return true;
  }
  if (r == 0) return false;
  if (r < 0) {
    if (errno == EINTR) return false;
    at_end_ = true;
    return true;
  }
  if (other) other->revents = p[3].revents;
  if (g_resize_pipe[0] >= 0 && (p[2].revents & POLLIN) && take_resizes()) resized_ = true;
  if (p[0].revents == 0) return false;
  if (p[0].revents & POLLNVAL) at_end_ = true;
  return true;
}

bool TerminalKeyboard::fill(int timeout_ms, Other* other) {
  if (!wait_input(timeout_ms, other)) return false;
  if (at_end_) return true;
  unsigned char buf[256];
  ssize_t n = ::read(terminal_.in_fd(), buf, sizeof(buf));
  if (n > 0) {
    decoder_.feed(std::string_view(reinterpret_cast<const char*>(buf), static_cast<size_t>(n)));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  at_end_ = true;  // end of file, or the terminal has hung up
  return true;
}

void TerminalKeyboard::settle() {
  while (decoder_.pending() && !at_end_) {
    if (!fill(KeyDecoder::kEscapeWaitMs)) decoder_.timeout();
  }
  if (decoder_.pending()) decoder_.timeout();
}

bool TerminalKeyboard::wait_key(int timeout_ms) {
  if (ready()) return true;
  if (decoder_.pending()) {
    settle();
    if (ready()) return true;
  }
  if (timeout_ms != 0 && console_ != nullptr) console_->flush();
  long deadline = timeout_ms > 0 ? monotonic_ms() + timeout_ms : 0;
  for (;;) {
    int left = timeout_ms < 0 ? -1 : 0;
    if (timeout_ms > 0) {
      long rest = deadline - monotonic_ms();
      left = rest > 0 ? static_cast<int>(rest) : 0;
    }
    if (fill(left)) {
      settle();
      if (ready()) return true;
      continue;  // a swallowed sequence: keep waiting for a key
    }
    if (left == 0) return false;
    // A wait for the next key also ends for a resize, which read_byte reports.
    if (timeout_ms < 0 && resized_) return false;
  }
}

bool TerminalKeyboard::wait_key_or(int fd, short events) {
  if (fd < 0) return wait_key(1);
  if (ready()) return true;
  if (decoder_.pending()) {
    settle();
    if (ready()) return true;
  }
  if (console_ != nullptr) console_->flush();
  for (;;) {
    Other other{fd, events, 0};
    if (fill(-1, &other)) {
      settle();
      if (ready()) return true;
      continue;  // a swallowed sequence: keep waiting for a key
    }
    if (other.revents & (POLLHUP | POLLERR | POLLNVAL)) return wait_key(1);
    if (other.revents != 0 || resized_) return false;
  }
}

long TerminalKeyboard::wait_passes(long max_passes, bool* key) {
  if (max_passes < 0) {
    *key = wait_key(-1);
    return 1;
  }
  // A pass is a millisecond's wait: one wait for all of them, then the passes it took,
  // counting the one in which a key came.
  timespec t0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  *key = wait_key(static_cast<int>(std::min<long>(std::max<long>(max_passes, 1), INT_MAX)));
  timespec t1;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  const long us = (t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000;
  const long passes = (us + 999) / 1000;
  return std::clamp<long>(passes, 1, std::max<long>(max_passes, 1));
}

bool TerminalKeyboard::key_waiting() {
  return wait_key(0);
}

bool TerminalKeyboard::has_visible_key() const {
  const auto& q = decoder_.queue();
  for (size_t i = 0; i < q.size(); i += 2) {
    if (want_key_ups_ || q[i] != 0 || i + 1 >= q.size() || q[i + 1] != scan::kKeyUp) return true;
  }
  return false;
}

void TerminalKeyboard::drop_key_ups() {
  auto& q = decoder_.queue();
  while (!want_key_ups_ && q.size() >= 2 && q[0] == 0 && q[1] == scan::kKeyUp) {
    q.pop_front();
    q.pop_front();
    decoder_.take_key_up();
  }
}

int TerminalKeyboard::take_key_up() {
  const int c = last_key_up_;
  last_key_up_ = -1;
  return c;
}

bool TerminalKeyboard::start_key_events() {
  if (!events_asked_ && terminal_.is_tty() && !at_end_) {
    events_asked_ = true;
    if (console_ != nullptr) console_->flush();
    decoder_.clear_replies();
    const std::string_view q = key_protocol::kQuery;
    if (::write(terminal_.out_fd(), q.data(), q.size()) == static_cast<ssize_t>(q.size())) {
      // Keys typed meanwhile stay decoded; only the answers are looked for.
      const long deadline = monotonic_ms() + kQueryWaitMs;
      while (!decoder_.flags_reply_seen() && !decoder_.attributes_seen() && !at_end_) {
        const long rest = deadline - monotonic_ms();
        if (rest <= 0) break;
        fill(static_cast<int>(rest));
        if (decoder_.pending() && !fill(KeyDecoder::kEscapeWaitMs)) decoder_.timeout();
      }
      events_answered_ = decoder_.flags_reply_seen();
    }
  }
  if (events_answered_ && !events_on_) {
    events_on_ = true;
    decoder_.set_key_ups(true);
    terminal_.set_key_events(true);
  }
  return events_on_;
}

void TerminalKeyboard::stop_key_events() {
  if (!events_on_) return;
  events_on_ = false;
  decoder_.set_key_ups(false);
  terminal_.set_key_events(false);
}

int TerminalKeyboard::read_byte() {
  drop_key_ups();
  while (!ready()) {
    if (resized_) {
      resized_ = false;
      decoder_.queue().push_back(0);
      decoder_.queue().push_back(scan::kRedraw);
      break;
    }
    wait_key(-1);
    drop_key_ups();
  }
  int k = decoder_.next_key();
  if (after_zero_ && k == scan::kKeyUp) last_key_up_ = decoder_.take_key_up();
  after_zero_ = !after_zero_ && k == 0;
  return k >= 0 ? k : 0x1B;
}

bool TerminalKeyboard::take_queued(std::string& line) {
  auto& q = decoder_.queue();
  while (!q.empty()) {
    uint8_t k = q.front();
    q.pop_front();
    if (k == 0) {
      if (!q.empty() && q.front() == scan::kKeyUp) decoder_.take_key_up();
      if (!q.empty()) q.pop_front();  // an extended key has no place in a line
    } else if (k == '\r' || k == '\n') {
      if (k == '\r' && !q.empty() && q.front() == '\n') q.pop_front();
      return true;
    } else if (k == 0x08) {
      if (!line.empty()) line.pop_back();
    } else if (k >= 0x20) {
      line += static_cast<char>(k);
    }
  }
  return false;
}

int TerminalKeyboard::read_line(std::string& out, int max_chars) {
  out.clear();
  if (console_ != nullptr) console_->flush();
  // Keys typed before the prompt were read in raw mode and are taken first.
  while (!at_end_ && fill(0)) settle();
  if (decoder_.pending()) settle();
  std::string line;
  bool ended = take_queued(line);
  if (!ended && terminal_.is_tty()) {
    // Show the typed-ahead part as the terminal would have echoed it.
    if (!line.empty() && console_ != nullptr) {
      console_->write_native(line);
      console_->flush();
    }
    terminal_.enter_line(escape_ends_line_);
    char buf[256];
    bool escaped = false;
    for (;;) {
      if (!wait_input(-1)) continue;
      if (at_end_) break;
      ssize_t n = ::read(terminal_.in_fd(), buf, sizeof(buf));
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) at_end_ = true;
      if (n <= 0) break;  // hang-up, or Ctrl+D on an empty line
      std::string_view got(buf, static_cast<size_t>(n));
      size_t nl = got.find_first_of(escape_ends_line_ ? "\n\x1b" : "\n");
      escaped = nl != std::string_view::npos && got[nl] == 0x1B;
      // A line longer than anyone asks for is only counted, not kept.
      if (line.size() < 4096) line.append(got.substr(0, nl));
      if (nl != std::string_view::npos) break;
    }
    if (escaped) {
      // The line is given up; the rest of a key's sequence (an arrow's "[A") goes with it.
      tcflush(terminal_.in_fd(), TCIFLUSH);
      line.assign(1, '\x1b');
    }
    terminal_.enter_raw();
    // The echoed line end left the cursor at column 1; the console writer must know.
    if (console_ != nullptr) console_->write("\r");
  } else {
    while (!ended && !at_end_) {
      fill(-1);
      settle();
      ended = take_queued(line);
    }
  }
  size_t keep = max_chars > 0 ? static_cast<size_t>(max_chars) : 0;
  if (line.size() > keep) {
    // Cut before a character that does not fit whole.
    if (is_utf8(line)) {
      while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
    }
    line.resize(keep);
  }
  out = line;
  return static_cast<int>(out.size());
}

void TerminalKeyboard::suspend() {
  if (console_ != nullptr) console_->flush();
  terminal_.suspend();
}

void TerminalKeyboard::resume() {
  terminal_.resume();
}

}  // namespace hapto

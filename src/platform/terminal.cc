#include "platform/terminal.hh"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "platform/key_protocol.hh"

namespace hapto {
namespace {

enum Mode : int { kSaved = 0, kRaw = 1, kLine = 2 };

// What the signal handlers and the exit hook need. It is process-wide because signals are;
// the three mode records are written only while `armed` is 0, so a handler never sees one
// half written.
struct Guard {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t mode = kSaved;
  volatile sig_atomic_t suspended = 0;
  volatile sig_atomic_t hangup = 0;  // the hang-up signal received, 0 = none
  // The keyboard protocol's flags: wanted in raw mode, and pushed on the terminal now.
  volatile sig_atomic_t events_wanted = 0;
  volatile sig_atomic_t events_pushed = 0;
  int fd = -1;
  int out_fd = -1;
  int wake[2] = {-1, -1};  // written by the hang-up handler, polled beside the input
  termios saved{};
  termios raw{};
  termios line{};
};
Guard g_guard;
bool g_hooks_installed = false;

void set_mode(int fd, const termios& t) {
  while (tcsetattr(fd, TCSANOW, &t) != 0 && errno == EINTR) {
  }
}

// Writes a protocol sequence whole (only write(): the signal handlers call this).
void write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal gone takes no more
    done += static_cast<size_t>(n);
  }
}

void pop_key_events() {
  if (!g_guard.events_pushed) return;
  g_guard.events_pushed = 0;
  write_all(g_guard.out_fd, key_protocol::kPop);
}

void push_key_events() {
  if (g_guard.events_pushed || !g_guard.events_wanted) return;
  g_guard.events_pushed = 1;
  write_all(g_guard.out_fd, key_protocol::kPush);
}

void restore_saved() {
  if (!g_guard.armed) return;
  pop_key_events();
  set_mode(g_guard.fd, g_guard.saved);
}

void restore_at_exit() {
  restore_saved();
  g_guard.armed = 0;
}

void set_default_and_raise(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // Blocked while this handler runs: it takes effect, the default way, when the handler returns.
  raise(sig);
}

extern "C" void on_fatal_signal(int sig) {
  int saved_errno = errno;
  // While a command runs in the normal mode, Ctrl+C and Ctrl+\ are meant for the command.
  if (!((sig == SIGINT || sig == SIGQUIT) && g_guard.suspended)) {
    restore_saved();
    set_default_and_raise(sig);
  }
  errno = saved_errno;
}

// A hang-up ends the run the way the end of input does, so the line being written reaches the
// work file and the lock is released; the alarm bounds the wind-down.
extern "C" void on_hangup_signal(int sig) {
  int saved_errno = errno;
  if (g_guard.hangup != 0) {
    restore_saved();
    set_default_and_raise(sig);
  } else {
    g_guard.hangup = sig;
    if (g_guard.wake[1] >= 0) {
      char b = 1;
      [[maybe_unused]] ssize_t n = write(g_guard.wake[1], &b, 1);
    }
    alarm(kHangupGraceSeconds);
  }
  errno = saved_errno;
}

extern "C" void on_grace_over(int) {
  restore_saved();
  set_default_and_raise(g_guard.hangup != 0 ? static_cast<int>(g_guard.hangup) : SIGALRM);
}

extern "C" void on_stop_signal(int sig) {
  int saved_errno = errno;
  restore_saved();
  set_default_and_raise(sig);
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), bool only_over_default) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  // Leave alone what someone else set up (an ignored SIGHUP under nohup, a sanitizer's
  // crash handler).
  if (only_over_default && ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

extern "C" void on_continue(int) {
  int saved_errno = errno;
  // Back from a stop: take the terminal again, and be ready for the next stop.
  install(SIGTSTP, on_stop_signal, false);
  if (g_guard.armed && !g_guard.suspended) {
    if (g_guard.mode == kRaw) {
      set_mode(g_guard.fd, g_guard.raw);
      push_key_events();
    }
    if (g_guard.mode == kLine) set_mode(g_guard.fd, g_guard.line);
  }
  errno = saved_errno;
}

void install_hooks() {
  if (g_hooks_installed) return;
  g_hooks_installed = true;
  std::atexit(restore_at_exit);
  if (pipe2(g_guard.wake, O_CLOEXEC | O_NONBLOCK) != 0) g_guard.wake[0] = g_guard.wake[1] = -1;
  for (int sig : {SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    install(sig, on_fatal_signal, true);
  }
  for (int sig : {SIGTERM, SIGHUP}) install(sig, on_hangup_signal, true);
  install(SIGALRM, on_grace_over, true);
  install(SIGTSTP, on_stop_signal, true);
  install(SIGCONT, on_continue, true);
}

termios raw_from(const termios& saved) {
  termios t = saved;
  // Input: bytes as they come: no CR/LF translation, no XON/XOFF, no stripping, no break.
  t.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK | PARMRK);
  // Output: post-processing stays, so LF starts the next row at column 1.
  t.c_oflag |= OPOST | ONLCR;
  // Local: no echo, one key at a time, no signals or literal-next from keys.
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

termios line_from(const termios& saved) {
  termios t = saved;
  // The terminal's own line editing with echo; Enter ends the line as LF. Keys still raise
  // no signals: Ctrl+C at a prompt must not end the editor with unsaved work.
  t.c_iflag |= ICRNL;
  t.c_iflag &= ~(IXON | INLCR | IGNCR);
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  t.c_lflag &= ~ISIG;
  return t;
}

}  // namespace

int hangup_signal() {
  return g_guard.hangup;
}

int hangup_fd() {
  return g_guard.wake[0];
}

void die_of_hangup() {
  const int sig = g_guard.hangup;
  if (sig == 0) return;
  restore_saved();
  set_default_and_raise(sig);
}

Terminal::Terminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
  tty_ = isatty(in_fd_) && tcgetattr(in_fd_, &saved_) == 0;
}

Terminal::~Terminal() {
  restore();
}

int Terminal::apply(const termios& t) {
  if (!tty_) return 1;
  if (!g_guard.armed || g_guard.fd != in_fd_) {
    install_hooks();
    g_guard.armed = 0;
    g_guard.fd = in_fd_;
    g_guard.out_fd = out_fd_;
    g_guard.saved = saved_;
    g_guard.raw = raw_from(saved_);
    g_guard.line = line_from(saved_);
    g_guard.armed = 1;
  }
  int r;
  while ((r = tcsetattr(in_fd_, TCSANOW, &t)) != 0 && errno == EINTR) {
  }
  return r == 0 ? 0 : 1;
}

int Terminal::enter_raw() {
  if (!tty_) return 1;
  g_guard.suspended = 0;
  g_guard.mode = kRaw;
  const int r = apply(raw_from(saved_));
  g_guard.events_wanted = key_events_ ? 1 : 0;
  push_key_events();
  return r;
}

int Terminal::enter_line(bool escape_ends) {
  if (!tty_) return 1;
  g_guard.suspended = 0;
  g_guard.mode = kLine;
  pop_key_events();  // a typed line is read as plain text
  termios t = line_from(saved_);
  if (escape_ends) t.c_cc[VEOL] = 0x1B;  // a second line end, handed over with the line
  return apply(t);
}

int Terminal::restore() {
  if (!tty_) return 1;
  if (g_guard.fd == in_fd_) pop_key_events();
  int r = apply(saved_);
  if (g_guard.fd == in_fd_) {
    g_guard.armed = 0;
    g_guard.mode = kSaved;
  }
  return r;
}

int Terminal::suspend() {
  if (!tty_) return 1;
  g_guard.suspended = 1;
  g_guard.mode = kSaved;
  pop_key_events();
  return apply(saved_);
}

void Terminal::set_key_events(bool on) {
  if (!tty_) return;
  key_events_ = on;
  if (!g_guard.armed || g_guard.fd != in_fd_) return;  // raw mode pushes them
  g_guard.events_wanted = on ? 1 : 0;
  if (!on) {
    pop_key_events();
  } else if (g_guard.mode == kRaw) {
    push_key_events();
  }
}

int Terminal::resume() {
  return enter_raw();
}

}  // namespace hapto

#include "platform/dir_lock.hh"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/fd_io.hh"

namespace hapto {
namespace {

bool process_runs(long pid) {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool printable_word(std::string_view w) {
  if (w.empty() || w.size() > 255) return false;
  for (char c : w) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

std::string lock_record_text(const LockHolder& h) {
  return std::to_string(h.pid) + " " + h.program + " " +
         (h.terminal.empty() ? std::string("-") : h.terminal) + "\n";
}

std::optional<LockHolder> parse_lock_record(std::string_view text) {
  if (text.empty() || text.back() != '\n') return std::nullopt;  // cut short
  text.remove_suffix(1);
  std::string_view words[3];
  for (int i = 0; i < 3; ++i) {
    const size_t blank = i < 2 ? text.find(' ') : text.size();
    if (blank == std::string_view::npos) return std::nullopt;
    words[i] = text.substr(0, blank);
    if (!printable_word(words[i])) return std::nullopt;
    text.remove_prefix(i < 2 ? blank + 1 : blank);
  }
  LockHolder h;
  for (char c : words[0]) {
    if (c < '0' || c > '9' || h.pid > 99999999) return std::nullopt;
    h.pid = h.pid * 10 + (c - '0');
  }
  h.program = words[1];
  if (words[2] != "-") h.terminal = words[2];
  return h;
}

DirLock::Result DirLock::take(const std::string& dir, const std::string& record_path,
                              std::string_view program) {
  release();
  record_path_ = record_path;
  fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return Result::kFailed;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
    return held ? Result::kHeld : Result::kFailed;
  }
  // Written whole or cut short by a kill: a record without its line end names nobody, and
  // the next holder writes it again.
  LockHolder me;
  me.pid = static_cast<long>(::getpid());
  me.program = program;
  if (const char* tty = ::ttyname(STDIN_FILENO)) me.terminal = tty;
  const int rec = ::open(record_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (rec >= 0) {
    own_record_ = true;
    write_all(rec, lock_record_text(me));
    ::close(rec);
  }
  return Result::kTaken;
}

std::optional<LockHolder> DirLock::holder() const {
  const int rec = ::open(record_path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (rec < 0) return std::nullopt;
  char buf[600];
  ssize_t n = ::read(rec, buf, sizeof buf);
  ::close(rec);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return std::nullopt;
  auto h = parse_lock_record(std::string_view(buf, static_cast<size_t>(n)));
  if (!h || !process_runs(h->pid)) return std::nullopt;
  return h;
}

void DirLock::release() {
  if (fd_ < 0) return;
  if (own_record_) ::unlink(record_path_.c_str());
  own_record_ = false;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace hapto

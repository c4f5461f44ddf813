#include "document/save.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "common/crc32.hh"
#include "platform/fd_io.hh"
#include "platform/stream_copy.hh"

namespace hapto {
namespace {

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string leaf_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now; false when the close reported an error (a late write error on some file
  // systems).
  bool reset() {
    bool ok = true;
    if (fd_ >= 0) ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
};

// A unique file made from tmpl ("...XXXXXX"); its name comes back in tmpl.
Fd make_unique_file(std::string& tmpl) {
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  Fd fd(::mkstemp(name.data()));
  if (fd.ok()) tmpl = name.data();
  return fd;
}

// Writes the document (the work file up to a 0x1A byte) into fd from offset 0 and cuts fd
// after it; *crc is the checksum of the bytes written, taken as they pass so that the owner
// record need not read the saved file again. The work file keeps its position.
bool write_document(FileStream& work, int fd, uint32_t* crc) {
  work.flush();
  const int64_t keep = work.tell();
  work.seek(0);
  off_t at = 0;
  *crc = 0;
  bool ok = copy_until_eof_mark(work, [&](const char* p, size_t n) {
    if (!pwrite_all(fd, p, n, at)) return false;
    *crc = crc32(*crc, p, n);
    at += static_cast<off_t>(n);
    return true;
  });
  work.seek(keep);
  return ok && ::ftruncate(fd, at) == 0;
}

// Replaces out's content by in's, both from offset 0, and syncs out.
bool copy_content(int in, int out) {
  std::vector<char> buf(64 * 1024);
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(in, buf.data(), buf.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    if (!pwrite_all(out, buf.data(), static_cast<size_t>(n), at)) return false;
    at += n;
  }
  return ::ftruncate(out, at) == 0 && ::fsync(out) == 0;
}

mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void sync_dir(const std::string& dir) {
  Fd dfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd.ok()) ::fsync(dfd.get());
}

enum class Attempt { kSaved, kFailed, kNotSuitable };

// The save by a new file renamed over the old one. kNotSuitable, with nothing changed, when
// the new file would not be the old one to its users.
Attempt replace_file(FileStream& work, const std::string& target, const struct stat* old,
                     uint32_t* crc) {
  if (old != nullptr && (!S_ISREG(old->st_mode) || old->st_nlink != 1)) {
    return Attempt::kNotSuitable;
  }
  const std::string dir = dir_of(target);
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    // A folder that is gone cannot take the document either way.
    return errno == ENOENT || errno == ENOTDIR ? Attempt::kFailed : Attempt::kNotSuitable;
  }
  std::string tmp = dir + "/." + leaf_of(target) + ".save-XXXXXX";
  Fd fd = make_unique_file(tmp);
  if (!fd.ok()) return errno == EACCES || errno == EPERM ? Attempt::kNotSuitable : Attempt::kFailed;
  auto give_up = [&](Attempt a) {
    fd.reset();
    ::unlink(tmp.c_str());
    return a;
  };
  if (old != nullptr) {
    // The owner and group first: a change of owner may clear the mode's set-id bits.
    struct stat now {};
    if (::fchown(fd.get(), old->st_uid, old->st_gid) != 0 || ::fstat(fd.get(), &now) != 0 ||
        now.st_uid != old->st_uid || now.st_gid != old->st_gid) {
      return give_up(Attempt::kNotSuitable);
    }
  }
  if (::fchmod(fd.get(), old != nullptr ? (old->st_mode & 07777) : new_file_mode()) != 0) {
    return give_up(Attempt::kNotSuitable);
  }
  if (!write_document(work, fd.get(), crc) || ::fsync(fd.get()) != 0 || !fd.reset()) {
    return give_up(Attempt::kFailed);
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    // A sticky folder lets us create files but not replace someone else's.
    return give_up(errno == EACCES || errno == EPERM ? Attempt::kNotSuitable : Attempt::kFailed);
  }
  sync_dir(dir);
  return Attempt::kSaved;
}

// The save into the file itself, with its old content kept in own_dir until the new content
// is on the disk.
Attempt rewrite_in_place(FileStream& work, const std::string& target, const std::string& own_dir,
                         uint32_t* crc) {
  Fd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd.ok()) return Attempt::kFailed;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Attempt::kFailed;

  std::string copy = (own_dir.empty() ? std::string(".") : own_dir) + "/HAPTO.old-XXXXXX";
  Fd keep = make_unique_file(copy);
  if (!keep.ok()) return Attempt::kFailed;
  if (!copy_content(fd.get(), keep.get())) {
    keep.reset();
    ::unlink(copy.c_str());
    return Attempt::kFailed;
  }
  if (write_document(work, fd.get(), crc) && ::fsync(fd.get()) == 0) {
    keep.reset();
    ::unlink(copy.c_str());
    return Attempt::kSaved;
  }
  // The old content goes back; only when that worked is the copy no longer needed. Otherwise
  // it stays in own_dir as the one whole copy of the old document.
  if (copy_content(keep.get(), fd.get())) {
    keep.reset();
    ::unlink(copy.c_str());
  }
  return Attempt::kFailed;
}

}  // namespace

SaveResult save_document(FileStream& work, const std::string& base_name, FileStream& base,
                         const std::string& own_dir, uint32_t* crc) {
  uint32_t written = 0;
  // Follow a symbolic link so the link itself stays a link to the saved file.
  std::string target = base_name;
  if (char* real = ::realpath(base_name.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat st {};
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return SaveResult::kFailed;
  // A file the user may not write (made read-only, say, while it was open) is never replaced,
  // though a folder the user may write would let a new file take its place.
  if (existed && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return SaveResult::kFailed;
  }

  SaveResult result = SaveResult::kReplaced;
  Attempt a = replace_file(work, target, existed ? &st : nullptr, &written);
  if (a == Attempt::kNotSuitable && existed) {
    a = rewrite_in_place(work, target, own_dir, &written);
    result = SaveResult::kRewritten;
  }
  if (a != Attempt::kSaved) return SaveResult::kFailed;
  if (crc != nullptr) *crc = written;
  base.close();
  base.open(target, "rb");
  return result;
}

}  // namespace hapto

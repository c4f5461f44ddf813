#include "document/save.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/stream_copy.hh"

namespace hapto {
namespace {

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

SaveResult save_document(FileStream& work, const std::string& base_name, FileStream& base) {
  // Follow a symbolic link so the link itself stays a link to the saved file.
  std::string target = base_name;
  if (char* real = ::realpath(base_name.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat st {};
  bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) return SaveResult::kFailed;

  std::string leaf =
      target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  std::string tmp = dir_of(target) + "/." + leaf + ".save-XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return SaveResult::kFailed;
  tmp = name.data();

  bool ok = true;
  work.flush();
  int64_t keep = work.tell();
  work.seek(0);
  ok = copy_until_eof_mark(work, [&](const char* p, size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  });
  work.seek(keep);
  mode_t mode = existed ? (st.st_mode & 07777) : 0666 & ~[] {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  if (ok) ok = ::fchmod(fd, mode) == 0;
  if (ok && existed) {
    // Keep the owner where we may; failing that is not a reason to refuse the save.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) { /* not permitted: the file becomes ours */
    }
  }
  if (ok) ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return SaveResult::kFailed;
  }
  int dfd = ::open(dir_of(target).c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  base.close();
  base.open(target, "rb");
  return SaveResult::kSaved;
}

}  // namespace hapto

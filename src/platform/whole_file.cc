/*
 * Reads a file whole into a string, and replaces one by renaming a finished temporary file over
 * it, so the path holds either the old or the new contents; both return 0 or an errno value.
 */
#include "platform/whole_file.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/fd_io.hh"

namespace hapto {

int read_whole(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return errno;
  // A failed open leaves out untouched; a read error leaves the part read so far.
  out.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const int why = std::ferror(f) ? errno : 0;
  std::fclose(f);
  return why;
}

int replace_whole(const std::string& path, std::string_view data) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  // Same directory, because rename cannot cross file systems: "a/b" gives "a/.b.XXXXXX".
  std::string tmp = dir + "." + leaf + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return errno;
  // The mask can only be read by setting it; mkstemp's 0600 then becomes, with mask 022, 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, data) && ::fsync(fd) == 0;
  // Kept before close and unlink can overwrite errno.
  int why = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = errno;
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return 0;
  if (ok) why = errno;
  ::unlink(tmp.c_str());
  return why != 0 ? why : EIO;
}

}  // namespace hapto

// What the machine does with a document's own file, the measure every whole-document
// operation is held to: one read in 64 KiB blocks counting line feeds; that read and a write
// of the same bytes to another file; and those with the written file synced to the disk.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hapto::bench {

inline int64_t count_lfs(const char* p, const char* end) {
  int64_t lines = 0;
  while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
    ++lines;
    ++p;
  }
  return lines;
}

// The read, and with out given the write of the same bytes to out (synced when sync is set).
// The line feeds counted, so that nothing is left out as unused.
inline int64_t copy_baseline(const std::string& path, const char* out, bool sync) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const int od = out != nullptr ? ::open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -2;
  if (fd < 0 || od == -1) std::abort();
  alignas(64) static char buf[64 * 1024];  // see platform/block_buffer.hh
  int64_t lines = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    lines += count_lfs(buf, buf + n);
    if (od >= 0 && ::write(od, buf, static_cast<size_t>(n)) != n) std::abort();
  }
  ::close(fd);
  if (od >= 0) {
    if (sync && ::fsync(od) != 0) std::abort();
    ::close(od);
  }
  return lines;
}

inline int64_t read_baseline(const std::string& path) {
  return copy_baseline(path, nullptr, false);
}

inline int64_t read_write_baseline(const std::string& path, const std::string& out) {
  return copy_baseline(path, out.c_str(), false);
}

inline int64_t read_write_sync_baseline(const std::string& path, const std::string& out) {
  return copy_baseline(path, out.c_str(), true);
}

}  // namespace hapto::bench

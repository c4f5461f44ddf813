/*
 * Copies, compares and checks document streams, and saves the work file over the BASE file.
 * copy_file and save_document share copy_until_eof_mark, which feeds blocks to a writer callback
 * and stops at the first 0x1A byte. Stream positions are shared with the callers: compare_files
 * and save_document put them back, while copy_file and check_document_bytes leave them moved.
 */
#include "app/file_helpers.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/editor.hh"

namespace hapto {
namespace {

constexpr size_t kBlock = 64 * 1024;

// Copies src from its position to its end or a 0x1A byte into the writer.
template <typename Write>
bool copy_until_eof_mark(FileStream& src, Write write) {
  std::vector<char> buf(kBlock);
  for (;;) {
    size_t n = src.read(buf.data(), buf.size());
    if (n == 0) return true;
    const void* eof = std::memchr(buf.data(), 0x1A, n);
    // A mark at offset 100 makes take 100; at offset 0 nothing is left to write and the copy still
    // succeeds.
    size_t take = eof ? static_cast<size_t>(static_cast<const char*>(eof) - buf.data()) : n;
    if (take && !write(buf.data(), take)) return false;
    if (eof) return true;
  }
}

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

int copy_file(FileStream& src, FileStream& dst) {
  src.flush();
  src.seek(0);
  dst.seek(0);
  dst.set_length(0);
  bool ok = copy_until_eof_mark(src, [&](const char* p, size_t n) { return dst.write(p, n); });
  // flush stands first so that it runs even after a failed write.
  ok = dst.flush() && ok;
  return ok ? 0 : 1;
}

int compare_files(FileStream& a, FileStream& b) {
  if (!a.is_open() || !b.is_open()) return -1;
  a.flush();
  b.flush();
  if (a.length() != b.length()) return 1;
  int64_t pa = a.tell(), pb = b.tell();
  a.seek(0);
  b.seek(0);
  std::vector<char> ba(kBlock), bb(kBlock);
  int result = 0;
  for (;;) {
    size_t na = a.read(ba.data(), ba.size());
    // Asks b for only as many bytes as a gave, which keeps the two blocks aligned after a short
    // read.
    size_t nb = b.read(bb.data(), na);
    if (na == 0 || nb == 0) break;
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) {
      result = 1;
      break;
    }
  }
  a.seek(pa);
  b.seek(pb);
  return result;
}

int file_missing(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "r");
  if (!f) return 1;
  std::fclose(f);
  return 0;
}

int check_document_bytes(Editor& ed) {
  FileStream& work = ed.doc.work;
  work.seek(kBodyStart);
  // -1 means no bad byte; a real one is 0 to 255, so even a zero byte is told apart.
  int bad = -1;
  work.scan_blocks([&](const char* data, size_t n, int64_t) {
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(data[i]);
      if (c >= 0x20 && c <= 0x5F) continue;
      if (c == 0x0D || c == 0x0A || c == 0x0C) continue;
      // The mark ends the scan with bad still -1: what follows it is not checked.
      if (c == 0x1A) return false;
      bad = c;
      return false;
    }
    return true;
  });
  work.seek_end();
  if (bad < 0) return 0;
  ed.show_message_format(15, {bad});
  ed.loop.screen_mode = 0;
  work.close();
  return 1;
}

int save_document(Editor& ed) {
  // Follow a symbolic link so the link itself stays a link to the saved file.
  std::string target = ed.base_name;
  if (char* real = ::realpath(ed.base_name.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat st {};
  bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) return 1;

  std::string base =
      target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  // The temporary file must share the target's directory, because rename cannot cross file
  // systems. For /docs/a.txt the pattern is /docs/.a.txt.save-XXXXXX, whose X's mkstemp overwrites
  // in the buffer.
  std::string tmp = dir_of(target) + "/." + base + ".save-XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return 1;
  tmp = name.data();

  bool ok = true;
  ed.doc.work.flush();
  int64_t keep = ed.doc.work.tell();
  ed.doc.work.seek(0);
  ok = copy_until_eof_mark(ed.doc.work, [&](const char* p, size_t n) {
    while (n > 0) {
      // write may take fewer bytes than asked, so the loop goes on from where it stopped.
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
  ed.doc.work.seek(keep);
  // mkstemp creates the file with mode 0600, so a new document needs the usual mode worked out:
  // umask 022 gives 0644. The mask can only be read by setting it, hence the second call.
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
  // The data must reach the disk before the rename, or a crash could leave the document's name on
  // incomplete content.
  if (ok) ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return 1;
  }
  // Syncing the directory makes the rename itself durable. The new file is already in place, so a
  // failure here does not fail the save.
  int dfd = ::open(dir_of(target).c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  // The open stream still refers to the replaced file, so it is opened again by name.
  ed.base.close();
  ed.base.open(target, "rb");
  return 0;
}

}  // namespace hapto

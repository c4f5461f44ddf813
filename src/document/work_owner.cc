#include "document/work_owner.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/crc32.hh"
#include "platform/fd_io.hh"

namespace hapto {
namespace {

constexpr const char* kHead = "HAPTO work file owner 1\n";

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> cwd(4096);
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return path;
  std::string dir(cwd.data());
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + path;
}

bool file_crc(int fd, uint32_t& crc) {
  std::vector<char> block(64 * 1024);
  crc = 0;
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    crc = crc32(crc, block.data(), static_cast<size_t>(n));
  }
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string record_text(const OwnerRecord& rec) {
  const DocumentIdentity& d = rec.doc;
  char numbers[256];
  std::snprintf(numbers, sizeof numbers,
                "state=%s\ndevice=%" PRIu64 "\ninode=%" PRIu64 "\nsize=%" PRId64 "\nmtime=%" PRId64
                ".%09" PRId64 "\ncrc=%08" PRIx32 "\n",
                rec.state == OwnerState::kReady ? "ready" : "copying", d.device, d.inode, d.size,
                d.mtime_sec, d.mtime_nsec, d.crc);
  std::string text = std::string(kHead) + numbers + "path=" + d.path + "\n";
  char check[32];
  std::snprintf(check, sizeof check, "check=%08" PRIx32 "\n", crc32(0, text.data(), text.size()));
  return text + check;
}

bool parse_record(const std::string& text, OwnerRecord& rec) {
  const size_t check_at = text.rfind("check=");
  if (text.compare(0, std::strlen(kHead), kHead) != 0 || check_at == std::string::npos) {
    return false;
  }
  char check[32];
  std::snprintf(check, sizeof check, "check=%08" PRIx32 "\n", crc32(0, text.data(), check_at));
  if (text.compare(check_at, std::string::npos, check) != 0) return false;
  char state[16] = {};
  DocumentIdentity d;
  const char* p = text.c_str() + std::strlen(kHead);
  if (std::sscanf(p,
                  "state=%15[a-z]\ndevice=%" SCNu64 "\ninode=%" SCNu64 "\nsize=%" SCNd64
                  "\nmtime=%" SCNd64 ".%" SCNd64 "\ncrc=%" SCNx32 "\n",
                  state, &d.device, &d.inode, &d.size, &d.mtime_sec, &d.mtime_nsec, &d.crc) != 7) {
    return false;
  }
  const size_t path_at = text.find("\npath=");
  if (path_at == std::string::npos || path_at + 6 > check_at - 1) return false;
  d.path = text.substr(path_at + 6, check_at - 1 - (path_at + 6));
  if (d.path.empty() || d.path[0] != '/') return false;
  const std::string s(state);
  if (s != "ready" && s != "copying") return false;
  rec.state = s == "ready" ? OwnerState::kReady : OwnerState::kCopying;
  rec.doc = d;
  return true;
}

}  // namespace

bool identify_document(const std::string& path, DocumentIdentity& out, const uint32_t* known_crc) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && known_crc != nullptr) {
    out.crc = *known_crc;
  } else if (ok) {
    ok = file_crc(fd, out.crc);
  }
  ::close(fd);
  if (!ok) return false;
  out.path = absolute(path);
  out.device = static_cast<uint64_t>(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
  out.size = static_cast<int64_t>(st.st_size);
  out.mtime_sec = static_cast<int64_t>(st.st_mtim.tv_sec);
  out.mtime_nsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
  return true;
}

bool same_document(const DocumentIdentity& a, const DocumentIdentity& b) {
  return a.path == b.path && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.mtime_sec == b.mtime_sec && a.mtime_nsec == b.mtime_nsec && a.crc == b.crc;
}

// A kill before the rename leaves the old record (and perhaps a ".new" file, which the next
// write replaces); after it, the new one.
bool write_owner(const std::string& record_path, const OwnerRecord& rec) {
  const std::string tmp = record_path + ".new";
  bool ok = rec.doc.path.find('\n') == std::string::npos;
  const int fd = ok ? ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
  ok = fd >= 0 && write_all(fd, record_text(rec)) && ::fsync(fd) == 0;
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), record_path.c_str()) == 0;
  if (!ok) {
    std::remove(tmp.c_str());
    std::remove(record_path.c_str());
    return false;
  }
  const int dfd = ::open(directory_of(record_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool record_owner(const std::string& record_path, OwnerState state, const std::string& base_name,
                  const uint32_t* known_crc) {
  OwnerRecord rec;
  rec.state = state;
  if (!identify_document(base_name, rec.doc, known_crc)) {
    if (state == OwnerState::kReady) {
      std::remove(record_path.c_str());
      return false;
    }
    rec.doc.path = absolute(base_name);
  }
  return write_owner(record_path, rec);
}

bool read_owner(const std::string& record_path, OwnerRecord& rec) {
  std::FILE* f = std::fopen(record_path.c_str(), "rb");
  if (!f) return false;
  std::string text;
  char buf[1024];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < 16384) text.append(buf, n);
  std::fclose(f);
  return parse_record(text, rec);
}

std::string set_aside_work_file(const std::string& work_path, const std::string& prefix) {
  for (int n = 1; n < 10000; ++n) {
    const std::string name = prefix + "kept-" + std::to_string(n) + ".tnj";
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0) continue;
    // link then unlink: an existing name is never replaced.
    if (::link(work_path.c_str(), name.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return std::rename(work_path.c_str(), name.c_str()) == 0 ? name : std::string();
    }
    ::unlink(work_path.c_str());
    return name;
  }
  return {};
}

WorkPlan plan_start(const std::string& record_path, const std::string& work_path,
                    const std::string& requested, bool resuming, bool resume) {
  WorkPlan plan;
  plan.base_name = requested;
  if (!resuming) return plan;
  OwnerRecord rec;
  const bool have_record = read_owner(record_path, rec);
  DocumentIdentity now;
  const bool owner_intact =
      have_record && identify_document(rec.doc.path, now) && same_document(rec.doc, now);
  // A copy that never finished holds no edits: it is filled again from its document.
  const bool unfinished_copy = have_record && rec.state == OwnerState::kCopying;
  if (have_record && (owner_intact || unfinished_copy) &&
      ::access(rec.doc.path.c_str(), F_OK) == 0) {
    plan.base_name = rec.doc.path;
  }
  if (!resume) return plan;
  struct stat st {};
  if (::stat(work_path.c_str(), &st) != 0) return plan;  // no work file: nothing to keep
  if (unfinished_copy) return plan;
  if (owner_intact) {
    plan.kind = WorkPlan::Kind::kResume;
    return plan;
  }
  plan.kind = WorkPlan::Kind::kSetAside;
  return plan;
}

}  // namespace hapto

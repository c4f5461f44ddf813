#include "document/leftovers.hh"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hapto {
namespace {

std::string dir_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string leaf_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A regular file's bytes; false for anything else.
bool read_all(const std::string& path, std::string& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// A regular file that starts with a whole header line: what a finished save leaves.
bool whole_base(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[514];
  const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
  std::fclose(f);
  if (!read) return false;
  for (int i = 508; i < 512; ++i) {
    if (head[i] < '0' || head[i] > '9') return false;
  }
  return head[512] == '\r' && head[513] == '\n';
}

// Names in dir that begin with start and have exactly six more characters after middle.
std::vector<std::string> entries(const std::string& dir, const std::string& start,
                                 size_t tail_len) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() == start.size() + tail_len && name.compare(0, start.size(), start) == 0) {
      out.push_back((dir == "/" ? "" : dir) + "/" + name);
    }
  }
  ::closedir(d);
  return out;
}

}  // namespace

Leftovers tidy_leftovers(const std::string& base_path, const std::string& prefix) {
  Leftovers out;
  std::string target = base_path;
  if (char* real = ::realpath(base_path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  // A save writes ".NAME.save-XXXXXX" and renames it over NAME: one left over was never
  // renamed, so NAME still holds the document as it was before that save.
  const bool base_whole = whole_base(target);
  for (const std::string& f : entries(dir_of(target), "." + leaf_of(target) + ".save-", 6)) {
    if (base_whole && std::remove(f.c_str()) == 0) {
      out.removed_save_files.push_back(f);
    } else {
      out.save_files.push_back(f);
    }
  }
  const std::string state_dir = dir_of(prefix + "x");
  const std::string stem = leaf_of(prefix + "x");
  const std::string lead = stem.substr(0, stem.size() - 1);
  std::string base_bytes;
  const bool have_base = read_all(target, base_bytes);
  for (const std::string& f : entries(state_dir, lead + "old-", 6)) {
    std::string copy;
    if (have_base && read_all(f, copy) && copy == base_bytes && std::remove(f.c_str()) == 0) {
      continue;  // the rewrite never began, or was put back
    }
    out.old_copies.push_back(f);
  }
  DIR* d = ::opendir(state_dir.c_str());
  if (d) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      const std::string kept = lead + "kept-";
      if (name.compare(0, kept.size(), kept) == 0 && name.size() > kept.size() + 4 &&
          name.compare(name.size() - 4, 4, ".tnj") == 0) {
        out.kept_work_files.push_back((state_dir == "/" ? "" : state_dir) + "/" + name);
      }
    }
    ::closedir(d);
  }
  return out;
}

}  // namespace hapto

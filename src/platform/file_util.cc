#include "platform/file_util.hh"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace hapto {
namespace {

std::string up_to_last_slash(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string find_own_file(const std::string& dir, const std::string& name) {
  std::string prefix = dir;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::string exact = prefix + name;
  struct stat st;
  if (stat(exact.c_str(), &st) == 0) return exact;
  // A name with a directory part of its own is taken as it stands.
  if (name.empty() || name.find('/') != std::string::npos) return exact;
  DIR* d = opendir(prefix.empty() ? "." : prefix.c_str());
  if (d == nullptr) return exact;
  std::string best;
  while (dirent* e = readdir(d)) {
    if (!equal_ignoring_case(e->d_name, name)) continue;
    if (best.empty() || best.compare(e->d_name) > 0) best = e->d_name;
  }
  closedir(d);
  return best.empty() ? exact : prefix + best;
}

bool get_file_times(const std::string& path, FileTimes& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  out.access = st.st_atim;
  out.modify = st.st_mtim;
  return true;
}

bool set_file_times(const std::string& path, const FileTimes& times) {
  timespec ts[2] = {times.access, times.modify};
  return utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

bool copy_file_times(const std::string& from, const std::string& to) {
  FileTimes t;
  return get_file_times(from, t) && set_file_times(to, t);
}

std::string program_directory(const char* argv0) {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) break;
    if (static_cast<size_t>(n) < buf.size()) {
      std::string dir = up_to_last_slash(std::string(buf.data(), static_cast<size_t>(n)));
      if (!dir.empty()) return dir;
      break;
    }
    if (buf.size() >= (1u << 16)) break;
    buf.resize(buf.size() * 2);  // the path filled the buffer: it may have been cut
  }
  if (argv0 == nullptr) return "";
  std::string arg(argv0);
  if (arg.find('/') == std::string::npos) return "";
  if (char* real = realpath(arg.c_str(), nullptr)) {
    std::string dir = up_to_last_slash(real);
    std::free(real);
    if (!dir.empty()) return dir;
  }
  return up_to_last_slash(arg);
}

}  // namespace hapto

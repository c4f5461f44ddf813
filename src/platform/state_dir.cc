#include "platform/state_dir.hh"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace hapto {
namespace {

// An absolute directory from the environment, without trailing slashes ("/" becomes ""). False
// when value is unset, empty or relative: a relative one would depend on where the editor was
// started.
bool absolute_directory(const char* value, std::string& out) {
  if (value == nullptr || value[0] != '/') return false;
  out = value;
  while (!out.empty() && out.back() == '/') out.pop_back();
  return true;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string choose_state_directory(const std::string& program_dir, bool program_dir_writable,
                                   const char* xdg_state_home, const char* home) {
  if (program_dir_writable) return program_dir;
  std::string base;
  if (absolute_directory(xdg_state_home, base)) return base + "/hapto/";
  if (absolute_directory(home, base)) return base + "/.local/state/hapto/";
  return program_dir;
}

std::string state_directory(const std::string& program_dir, const char* xdg_state_home,
                            const char* home) {
  const char* dir = program_dir.empty() ? "." : program_dir.c_str();
  return choose_state_directory(program_dir, ::access(dir, W_OK | X_OK) == 0, xdg_state_home, home);
}

bool make_state_directory(const std::string& dir) {
  if (dir.empty()) return true;
  // Each missing component in turn, from the top.
  size_t pos = 0;
  while (pos < dir.size()) {
    size_t slash = dir.find('/', pos + 1);
    if (slash == std::string::npos) slash = dir.size();
    std::string part = dir.substr(0, slash);
    pos = slash;
    if (part.empty() || part == "/" || is_directory(part)) continue;
    if (::mkdir(part.c_str(), 0700) == 0) {
      // The umask may have taken bits away; the owner still needs all three.
      ::chmod(part.c_str(), 0700);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return is_directory(dir);
}

}  // namespace hapto

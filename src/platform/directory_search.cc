#include "platform/directory_search.hh"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace hapto {

std::string folder_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool search_directory(const std::string& pattern,
                      const std::function<void(const std::string& name, bool is_dir)>& found) {
  const std::string folder = folder_part(pattern);
  std::string name_pattern = pattern.substr(folder.size());
  if (name_pattern == "*.*") name_pattern = "*";
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* e = ::readdir(dir)) {
    if (::fnmatch(name_pattern.c_str(), e->d_name, 0) != 0) continue;
    bool is_dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      // Not every filesystem names the type; a link to a folder is a folder to descend into.
      struct stat st {};
      is_dir = ::stat((folder + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    found(e->d_name, is_dir);
  }
  ::closedir(dir);
  return true;
}

}  // namespace hapto

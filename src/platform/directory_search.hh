#pragma once
#include <functional>
#include <string>

namespace hapto {

// The folder part of a pattern or name: everything up to and including its last "/" (empty
// when there is none).
std::string folder_part(const std::string& path);

// Calls found for every entry of the pattern's folder whose name matches the pattern's name
// part ("*" and "?"; "*.*" means every name). Directories, "." and ".." among them, come with
// is_dir set; names starting with a dot are listed too. False when the folder cannot be read.
bool search_directory(const std::string& pattern,
                      const std::function<void(const std::string& name, bool is_dir)>& found);

}  // namespace hapto

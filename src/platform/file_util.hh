#pragma once
#include <ctime>
#include <string>
#include <string_view>

namespace hapto {

// True when a and b are the same text, ASCII letters compared without their case.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The path of one of the editor's own files in dir (which ends with "/" or is empty for the
// current directory): dir + name when that exists; else the one entry of dir whose name equals
// name ignoring ASCII case (the smallest, should there be several); else dir + name.
std::string find_own_file(const std::string& dir, const std::string& name);

// Access and modification times of a file.
struct FileTimes {
  timespec access{};
  timespec modify{};
};

bool get_file_times(const std::string& path, FileTimes& out);
bool set_file_times(const std::string& path, const FileTimes& times);
// Gives `to` the times of `from`. Data still buffered for `to` must be flushed first, or its
// later write sets the modification time anew.
bool copy_file_times(const std::string& from, const std::string& to);

// The directory of the running program, up to and including its last "/": from the resolved
// /proc/self/exe, else from argv0; "" when neither names a directory.
std::string program_directory(const char* argv0);

}  // namespace hapto

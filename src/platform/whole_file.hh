#pragma once
#include <string>
#include <string_view>

namespace hapto {

// Reads a whole file. 0, or the errno of the failure.
int read_whole(const std::string& path, std::string& out);

// Replaces path by data whole: a temporary file beside it is written, synced and renamed into
// place, so a failure never leaves a half-written file (or spoils an old one). 0, or the errno
// of the failure (nothing is then left behind).
int replace_whole(const std::string& path, std::string_view data);

}  // namespace hapto

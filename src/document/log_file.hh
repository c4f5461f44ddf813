#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace hapto {

// The first line of the log file: the document of the last run, whether it was read-only,
// and the offset of the cursor's line in the work file.
struct LogEntry {
  std::string base_name;
  bool read_only = false;
  std::optional<int32_t> position;  // absent when the line has no ";"
};

// Reads the first line of the log file at path. False when it cannot be opened. A name is cut
// at its last blank only when the word after it is the read-only marker ("-R" or "/R", either
// case): file names may hold blanks.
bool read_log(const std::string& path, LogEntry& entry);

// Replaces the log file at path by the one line of entry ("name[ -R];position"). Nothing is
// written for an empty name. False when the file could not be written.
bool write_log(const std::string& path, const LogEntry& entry);

}  // namespace hapto

/*
 * Keeps one session record as a single text line; the reader strips fields from the right, the
 * reverse of the order in which the writer appends them.
 */
#include "document/log_file.hh"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/leading_number.hh"
#include "platform/file_util.hh"

namespace hapto {
namespace {

// The first line is read up to this many characters.
constexpr size_t kLogLineMax = 511;

bool is_marker(std::string_view word) {
  return equal_ignoring_case(word, "-R") || equal_ignoring_case(word, "/R");
}

}  // namespace

// Fields the line lacks keep their old values, so pass a fresh entry.
bool read_log(const std::string& path, LogEntry& entry) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::string line;
  int c;
  while (line.size() < kLogLineMax && (c = std::fgetc(f)) != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
  }
  std::fclose(f);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Splitting at the last semicolon keeps those in the name: "a;b -R;120" becomes "a;b -R" here,
  // then "a;b" below.
  if (size_t semi = line.rfind(';'); semi != std::string::npos) {
    entry.position = leading_number32(std::string_view(line).substr(semi + 1));
    line.resize(semi);
  }
  if (size_t blank = line.rfind(' '); blank != std::string::npos) {
    if (is_marker(std::string_view(line).substr(blank + 1))) {
      entry.read_only = true;
      line.resize(blank);
    }
  }
  entry.base_name = line;
  return true;
}

bool write_log(const std::string& path, const LogEntry& entry) {
  // Tested before the open, since "wb" would already empty an existing log.
  if (entry.base_name.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::string line = entry.base_name;
  if (entry.read_only) line += " -R";
  line += ";" + std::to_string(entry.position.value_or(514)) + "\n";
  bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  // fclose stands first so that it runs even after a short write; it also reports a failed flush.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace hapto

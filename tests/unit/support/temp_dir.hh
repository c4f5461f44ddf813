#pragma once
// A private temporary directory for one test, and the small byte and string helpers the
// fixtures share. Files are read and written as raw bytes: no newline translation.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace hapto::test {

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with exactly these bytes; false when it could not be written.
inline bool write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

// s written n times in a row.
inline std::string repeat(std::string_view s, int n) {
  std::string out;
  if (n > 0) out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A fresh directory under the system temporary directory, removed with everything in it when
// the object goes. Fixtures hold one as their first member, so it outlives the files they open,
// and check ok() in SetUp.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "hapto-") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) != nullptr) dir_ = tmpl;
  }
  ~TempDir() {
    if (dir_.empty()) return;
    std::error_code ec;  // a test that fails half-way must not throw here
    std::filesystem::remove_all(dir_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !dir_.empty(); }
  // The directory itself, without a trailing slash.
  const std::string& dir() const { return dir_; }
  // A name inside it; empty when there is no directory, so nothing lands anywhere else.
  std::string path(const std::string& name) const { return ok() ? dir_ + "/" + name : ""; }
  bool write(const std::string& name, std::string_view bytes) const {
    return write_file(path(name), bytes);
  }
  std::string read(const std::string& name) const { return read_file(path(name)); }

 private:
  std::string dir_;
};

}  // namespace hapto::test

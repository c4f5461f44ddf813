#pragma once
// Helpers the fuzz targets share: a private directory for the files a parser reads, and a
// reader that splits one fuzz input into the parts a target needs.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace hapto::fuzz {

// A directory of this process under $TMPDIR, made once; files inside it are rewritten by every
// input.
inline const std::string& scratch_dir() {
  static const std::string dir = [] {
    const char* base = getenv("TMPDIR");
    std::string tmpl =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/hapto-fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
  }();
  return dir;
}

inline std::string scratch_path(const char* name) {
  return scratch_dir() + "/" + name;
}

inline void write_file(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Takes the input apart from the front: single bytes, and parts that each start with their
// length (two bytes, low byte first; cut short where the input ends).
class Input {
 public:
  Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  uint8_t byte() {
    if (rest_.empty()) return 0;
    uint8_t b = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::string_view part() {
    size_t n = byte();
    n |= static_cast<size_t>(byte()) << 8;
    std::string_view p = rest_.substr(0, n);
    rest_.remove_prefix(p.size());
    return p;
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// Sends standard output (the tools' reports) to nowhere, so a long run does not flood the log.
inline void silence_stdout() {
  std::fflush(stdout);
  int fd = open("/dev/null", O_WRONLY);
  if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) std::abort();
  close(fd);
}

}  // namespace hapto::fuzz

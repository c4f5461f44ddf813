#pragma once
#include <cstdint>
#include <string>

#include "platform/file_stream.hh"

namespace hapto {

// A list of directory entries kept in a file (the scratch file) as fixed-size records, so any
// number of entries can be listed and sorted without holding them in memory. A record holds a
// name of up to kMaxName bytes, its 0 byte and a flag byte (1 for a directory).
class NameList {
 public:
  static constexpr size_t kMaxName = 255;
  static constexpr size_t kRecord = kMaxName + 2;

  struct Entry {
    std::string name;
    bool is_dir = false;
  };

  explicit NameList(FileStream& file) : file_(file) {}

  // Empties the file.
  void clear();
  // Appends an entry; a longer name than a record holds is refused (false).
  bool append(const std::string& name, bool is_dir);
  int64_t count() const { return count_; }
  // Entry i (0-based) of the list; false past the end.
  bool read(int64_t i, Entry& out);
  // Sorts the records in place, ascending by name byte by byte.
  void sort();

 private:
  bool read_raw(int64_t i, char* rec);
  void write_raw(int64_t i, const char* rec);
  void sift_down(int64_t root, int64_t end);

  FileStream& file_;
  int64_t count_ = 0;
};

}  // namespace hapto

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/base_header.hh"
#include "document/braille_formats.hh"

namespace hapto {

// Reads a BASE file line by line in blocks, so a tool can walk a document of any length in
// the same small memory. Lines come with their ending and their place by the counting rule;
// lines longer than the line width are kept (the format allows them).
class BaseReader {
 public:
  BaseReader() = default;
  BaseReader(const BaseReader&) = delete;
  BaseReader& operator=(const BaseReader&) = delete;
  ~BaseReader();

  // Opens path and checks its header; why not, when that fails.
  std::optional<FormatError> open(const std::string& path);
  const PageFormat& format() const { return format_; }

  // The next line of the body into out (its cells reuse out's storage); false at the end of
  // the body or at a fault, which error() then holds.
  bool next(BodyLine& out);
  // The same without a copy: the cells stay in the reader's block (or its carry for a line
  // across blocks) and are valid until the next call.
  bool next(LineView& out);
  const std::optional<FormatError>& error() const { return error_; }
  // Bytes read from the file so far.
  int64_t bytes_read() const { return bytes_read_; }

 private:
  bool fill();
  std::optional<FormatError> read_header();
  void fail(std::string what, size_t cell);
  void place(LineView& out, LineEnd end);
  bool next_slow();

  int fd_ = -1;
  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool at_end_ = false;  // the file's end or its end-of-data byte is reached
  PageFormat format_;
  int page_ = 0;
  int line_ = 0;
  int64_t bytes_read_ = 0;
  std::optional<FormatError> error_;
  std::string carry_;             // a line that is not whole in one block
  LineEnd end_ = LineEnd::kNone;  // the ending next_slow found
};

}  // namespace hapto

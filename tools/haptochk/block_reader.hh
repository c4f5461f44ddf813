#ifndef HAPTO_TOOLS_HAPTOCHK_BLOCK_READER_HH
#define HAPTO_TOOLS_HAPTOCHK_BLOCK_READER_HH

#include <cstddef>
#include <string>
#include <vector>

namespace hapto::chk {

// Reads a file descriptor a block at a time, so that walking a large body byte by byte
// costs one system call per block rather than per byte.
class BlockReader {
 public:
  explicit BlockReader(int fd, std::size_t block_size = 8192);

  // The next byte (0-255), or -1 at the end of the input or after a read error.
  int next_byte() {
    if (pos_ == end_ && fill() != 0) return -1;
    return buffer_[pos_++];
  }

  // Up to max bytes, ending after the first LF; empty only at the end of the input.
  // The bytes are kept as they stand, 0x00 included.
  std::string read_line(std::size_t max);

  bool failed() const { return failed_; }

 private:
  // 0 when the buffer holds at least one new byte, 1 at the end of the input or on error.
  int fill();

  int fd_;
  std::vector<unsigned char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool done_ = false;
  bool failed_ = false;
};

}  // namespace hapto::chk

#endif  // HAPTO_TOOLS_HAPTOCHK_BLOCK_READER_HH

#ifndef HAPTO_TOOLS_HAPTOCHK_BLOCK_WRITER_HH
#define HAPTO_TOOLS_HAPTOCHK_BLOCK_WRITER_HH

#include <cstddef>
#include <string_view>
#include <vector>

namespace hapto::chk {

// Collects bytes and writes them to a file descriptor a block at a time. After a failed
// write the rest is dropped and failed() stays true, so the caller asks once at the end.
class BlockWriter {
 public:
  explicit BlockWriter(int fd, std::size_t block_size = 8192);

  void put(unsigned char c) {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = static_cast<char>(c);
  }

  void write(std::string_view bytes);

  // 0 when everything collected so far has been written, 1 after any failed write.
  int flush();

  bool failed() const { return failed_; }

 private:
  int fd_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace hapto::chk

#endif  // HAPTO_TOOLS_HAPTOCHK_BLOCK_WRITER_HH

/*
 * Gathers output in one buffer; write and put empty it through flush when it is full, and the
 * caller flushes the remainder.
 */
#include "block_writer.hh"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hapto::chk {

BlockWriter::BlockWriter(int fd, std::size_t block_size) : fd_(fd), buffer_(block_size) {}

void BlockWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) flush();
    std::size_t take = buffer_.size() - used_;
    if (take > bytes.size()) take = bytes.size();
    std::memcpy(buffer_.data() + used_, bytes.data(), take);
    used_ += take;
    bytes.remove_prefix(take);
  }
}

int BlockWriter::flush() {
  std::size_t done = 0;
  while (!failed_ && done < used_) {
    // write may accept only part, so the loop goes on from done.
    ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Emptied even after a failure, so that put and write find room again.
  used_ = 0;
  return failed_ ? 1 : 0;
}

}  // namespace hapto::chk

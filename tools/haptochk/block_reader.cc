/*
 * Refills one buffer from the descriptor and cuts lines out of it, sharing its position with
 * next_byte.
 */
#include "block_reader.hh"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hapto::chk {

BlockReader::BlockReader(int fd, std::size_t block_size) : fd_(fd), buffer_(block_size) {}

int BlockReader::fill() {
  // The end and an error are both final: read is not called again after either.
  if (done_) return 1;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
      return 0;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed_ = true;
    done_ = true;
    return 1;
  }
}

std::string BlockReader::read_line(std::size_t max) {
  std::string line;
  while (line.size() < max) {
    if (pos_ == end_ && fill() != 0) break;
    const unsigned char* start = buffer_.data() + pos_;
    std::size_t take = end_ - pos_;
    // Limiting the search to max leaves bytes beyond it, a later LF included, in the buffer for
    // the next call.
    if (take > max - line.size()) take = max - line.size();
    const void* lf = std::memchr(start, '\n', take);
    bool ended = lf != nullptr;
    if (ended) take = static_cast<const unsigned char*>(lf) - start + 1;
    line.append(reinterpret_cast<const char*>(start), take);
    pos_ += take;
    if (ended) break;
  }
  return line;
}

}  // namespace hapto::chk

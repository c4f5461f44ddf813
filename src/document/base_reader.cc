#include "document/base_reader.hh"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hapto {

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr uint8_t kDataEnd = 0x1A;

bool is_cell(uint8_t b) {
  return b >= 0x20 && b <= 0x5F;
}

// The length of the run of cell codes at the start of p: eight bytes at a time, since this is
// where a tool spends its time on a long document. A cell code has bit 7 clear and bits 5 and
// 6 different (0x20-0x3F, 0x40-0x5F). Taken into its callers: for a line of page width the
// call cost about as much as the scan.
[[gnu::always_inline]] inline size_t cell_run(const char* p, size_t n) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  constexpr uint64_t kSix = 0x4040404040404040ull;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen at a time first: a cell code plus 0x60 is a signed byte below -64, nothing else is.
  const __m128i shift = _mm_set1_epi8(0x60);
  const __m128i limit = _mm_set1_epi8(-64);
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto good =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(limit, _mm_add_epi8(x, shift))));
    if (good != 0xFFFF) return i + static_cast<size_t>(__builtin_ctz(~good));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    const uint64_t bad = (x & kHigh) | (~(x ^ (x << 1)) & kSix);
    if (bad != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<size_t>(__builtin_ctzll(bad)) / 8;
      }
      break;
    }
  }
  while (i < n && is_cell(static_cast<uint8_t>(p[i]))) ++i;
  return i;
}

std::string hex_byte(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

}  // namespace

BaseReader::~BaseReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<FormatError> BaseReader::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return FormatError{0, 0, std::strerror(errno)};
  buf_.resize(kBlock);
  return read_header();
}

// Reads the next block; false at the end of the file (or of its data) and on a read error.
bool BaseReader::fill() {
  pos_ = len_ = 0;
  if (at_end_) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buf_.data(), buf_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ =
          FormatError{page_ + 1, line_ + 1, std::string("cannot read: ") + std::strerror(errno)};
      at_end_ = true;
      return false;
    }
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    len_ = static_cast<size_t>(n);
    bytes_read_ += n;
    return true;
  }
}

// The header line as the editor accepts it: 512 characters ending in the format digits, then
// CR LF (or the end of the file).
std::optional<FormatError> BaseReader::read_header() {
  std::string head;
  while (head.size() < kHeaderTextLength + 2) {
    if (pos_ == len_ && !fill()) break;
    const size_t take = std::min(len_ - pos_, kHeaderTextLength + 2 - head.size());
    head.append(buf_.data() + pos_, take);
    pos_ += take;
  }
  if (error_) return FormatError{0, 0, error_->what};  // the file as a whole
  if (header_text_length(head) != kHeaderTextLength ||
      !all_digits(head, kFormatAt, kHeaderTextLength)) {
    return FormatError{0, 0, "the header line is not 512 characters ending in the format digits"};
  }
  if (head.size() > kHeaderTextLength && head.compare(kHeaderTextLength, 2, "\r\n") != 0) {
    return FormatError{0, 0, "the header line does not end with CR LF"};
  }
  auto two_digits = [&](size_t at) {
    return static_cast<int16_t>((head[at] - '0') * 10 + (head[at + 1] - '0'));
  };
  format_.line_width = two_digits(kFormatAt);
  format_.lines_per_page = two_digits(kFormatAt + 2);
  return std::nullopt;
}

void BaseReader::fail(std::string what, size_t cell) {
  error_ = FormatError{page_ + 1, line_ + 1, what + " (cell " + std::to_string(cell + 1) + ")"};
}

// Gives the line its place and moves the counters on, as the counting rule does.
void BaseReader::place(LineView& out, LineEnd end) {
  out.end = end;
  out.page = page_;
  out.line = line_;
  if (end == LineEnd::kNone) return;
  if (end == LineEnd::kFormFeed ||
      (format_.lines_per_page > 0 && line_ + 1 == format_.lines_per_page)) {
    ++page_;
    line_ = 0;
  } else {
    ++line_;
  }
}

bool BaseReader::next(BodyLine& out) {
  LineView v;
  if (!next(v)) {
    out.cells.clear();
    return false;
  }
  out.cells.assign(v.cells.data(), v.cells.size());
  out.end = v.end;
  out.page = v.page;
  out.line = v.line;
  return true;
}

bool BaseReader::next(LineView& out) {
  if (error_) return false;
  // Most lines are cells and CR LF within the block: found in one pass over the cells, and
  // lent where they stand.
  if (pos_ < len_) {
    const char* p = buf_.data() + pos_;
    const size_t left = len_ - pos_;
    const size_t n = cell_run(p, left);
    if (n > 0 && n + 1 < left && p[n] == '\r' && p[n + 1] == '\n') {
      out.cells = std::string_view(p, n);
      pos_ += n + 2;
      place(out, LineEnd::kCrLf);
      return true;
    }
  }
  // The rest (a line across blocks, an empty line, a form feed, a fault) is gathered in carry_.
  carry_.clear();
  const bool got = next_slow();
  out.cells = carry_;
  if (got) place(out, end_);
  return got;
}

// A line gathered byte run by byte run into carry_, with its ending in end_.
bool BaseReader::next_slow() {
  for (;;) {
    if (pos_ == len_ && !fill()) {
      if (error_ || carry_.empty()) return false;
      end_ = LineEnd::kNone;
      return true;
    }
    const char* p = buf_.data() + pos_;
    const size_t run = cell_run(p, len_ - pos_);
    carry_.append(p, run);
    pos_ += run;
    if (pos_ == len_) continue;
    const uint8_t b = static_cast<uint8_t>(buf_[pos_++]);
    if (b == '\n' || b == '\f') {
      end_ = b == '\n' ? LineEnd::kCrLf : LineEnd::kFormFeed;
      return true;
    }
    if (b == kDataEnd) {
      // Nothing after it belongs to the document.
      at_end_ = true;
      pos_ = len_ = 0;
      continue;
    }
    if (b == '\r') {
      if (pos_ == len_ && !fill()) {
        if (!error_) fail("a CR without LF", carry_.size());
        return false;
      }
      if (buf_[pos_] == '\n') {
        ++pos_;
        end_ = LineEnd::kCrLf;
        return true;
      }
    }
    fail("the byte " + hex_byte(b) + " is no braille cell", carry_.size());
    return false;
  }
}

}  // namespace hapto

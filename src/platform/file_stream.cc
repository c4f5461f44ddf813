#include "platform/file_stream.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/crc32.hh"
#include "platform/fd_io.hh"

namespace hapto {
namespace {

// One block: big enough that a scan of a long document needs few system calls, small enough
// that the two document streams stay cheap.
constexpr size_t kBlockSize = 64 * 1024;

// Reads up to n bytes at offset; fewer only at the end of the file (or on an error).
size_t read_at(int fd, char* data, size_t n, int64_t offset) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, data + got, n - got, offset + static_cast<int64_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// The last version given to any stream.
uint64_t g_last_version = 0;

}  // namespace

void FileStream::changed() {
  version_ = ++g_last_version;
}

FileStream::~FileStream() {
  close();
}

bool FileStream::open(const std::string& path, const char* mode) {
  if (is_open()) close();
  error_ = false;
  if (mode == nullptr || mode[0] == '\0') return false;
  bool plus = std::strchr(mode, '+') != nullptr;
  int flags = O_CLOEXEC;
  switch (mode[0]) {
    case 'r':
      flags |= plus ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    default:
      // Append mode is not offered: positioned writes would ignore it.
      return false;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = path;
  changed();
  chunks_ = CrcChunks();
  writable_ = (flags & (O_RDWR | O_WRONLY)) != 0;
  buf_.resize(kBlockSize);
  dir_ = Dir::kNone;
  base_ = 0;
  pos_ = 0;
  len_ = 0;
  return true;
}

bool FileStream::close() {
  if (!is_open()) return false;
  bool ok = flush();
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  changed();
  chunks_ = CrcChunks();
  dir_ = Dir::kNone;
  base_ = 0;
  pos_ = 0;
  len_ = 0;
  // Give the block back: a closed stream holds no memory.
  BlockBuffer().swap(buf_);
  return ok && !error_;
}

int64_t FileStream::tell() const {
  switch (dir_) {
    case Dir::kRead:
      return base_ + static_cast<int64_t>(pos_);
    case Dir::kWrite:
      return base_ + static_cast<int64_t>(len_);
    case Dir::kNone:
      break;
  }
  return base_;
}

bool FileStream::drop_read_buffer() {
  if (dir_ == Dir::kRead) {
    base_ += static_cast<int64_t>(pos_);
    pos_ = 0;
    len_ = 0;
    dir_ = Dir::kNone;
  }
  return true;
}

bool FileStream::flush() {
  if (!is_open()) return false;
  if (dir_ != Dir::kWrite) return true;
  if (len_ > 0) changed();
  if (written_crcs_ != nullptr) written_crcs_->add(buf_.data(), len_);
  chunks_.note_write(base_, static_cast<int64_t>(len_));
  bool ok = len_ == 0 || pwrite_all(fd_, buf_.data(), len_, base_);
  if (!ok) {
    error_ = true;
    chunks_.forget();
  }
  base_ += static_cast<int64_t>(len_);
  len_ = 0;
  pos_ = 0;
  dir_ = Dir::kNone;
  return ok;
}

bool FileStream::fill() {
  if (!is_open()) return false;
  if (dir_ == Dir::kWrite) flush();
  int64_t at = tell();
  size_t got = read_at(fd_, buf_.data(), buf_.size(), at);
  base_ = at;
  pos_ = 0;
  len_ = got;
  dir_ = got > 0 ? Dir::kRead : Dir::kNone;
  if (got == 0) len_ = 0;
  return got > 0;
}

int FileStream::getc_refill() {
  if (dir_ != Dir::kRead || pos_ >= len_) {
    if (!fill()) return -1;
  }
  return static_cast<unsigned char>(buf_[pos_++]);
}

size_t FileStream::read(void* buf, size_t n) {
  if (!is_open()) return 0;
  char* out = static_cast<char*>(buf);
  size_t done = 0;
  if (dir_ == Dir::kWrite) flush();
  while (done < n) {
    if (dir_ == Dir::kRead && pos_ < len_) {
      size_t k = std::min(n - done, len_ - pos_);
      std::memcpy(out + done, buf_.data() + pos_, k);
      pos_ += k;
      done += k;
      continue;
    }
    if (n - done >= buf_.size()) {
      // Large reads go straight into the caller's memory.
      int64_t at = tell();
      size_t got = read_at(fd_, out + done, n - done, at);
      dir_ = Dir::kNone;
      base_ = at + static_cast<int64_t>(got);
      pos_ = 0;
      len_ = 0;
      done += got;
      break;
    }
    if (!fill()) break;
  }
  return done;
}

bool FileStream::write(const void* buf, size_t n) {
  if (!is_open() || !writable_) {
    error_ = true;
    return false;
  }
  const char* in = static_cast<const char*>(buf);
  drop_read_buffer();
  if (dir_ != Dir::kWrite) {
    dir_ = Dir::kWrite;
    len_ = 0;
    pos_ = 0;
  }
  bool ok = true;
  while (n > 0) {
    if (len_ == 0 && n >= buf_.size()) {
      // A whole block or more: no point in copying it through the buffer.
      changed();
      if (written_crcs_ != nullptr) written_crcs_->add(in, n);
      chunks_.note_write(base_, static_cast<int64_t>(n));
      if (!pwrite_all(fd_, in, n, base_)) {
        error_ = true;
        ok = false;
        chunks_.forget();
      }
      base_ += static_cast<int64_t>(n);
      break;
    }
    size_t k = std::min(n, buf_.size() - len_);
    std::memcpy(buf_.data() + len_, in, k);
    len_ += k;
    in += k;
    n -= k;
    if (len_ == buf_.size()) {
      if (!flush()) ok = false;
      dir_ = Dir::kWrite;
    }
  }
  return ok;
}

bool FileStream::putc_slow(int c) {
  char b = static_cast<char>(c);
  return write(&b, 1);
}

bool FileStream::seek(int64_t offset) {
  if (!is_open() || offset < 0) return false;
  if (dir_ == Dir::kRead && offset >= base_ && offset <= base_ + static_cast<int64_t>(len_)) {
    // Inside the block already read: keep it.
    pos_ = static_cast<size_t>(offset - base_);
    return true;
  }
  const int64_t half = static_cast<int64_t>(buf_.size() / 2);
  if (dir_ == Dir::kRead && offset < base_ && base_ - offset <= half) {
    // Just before the block read: take a block reaching half a block back from where that
    // one began, so a walk back line by line reads from memory instead of once per line, and
    // a line read on forwards from there still finds its bytes in it.
    const int64_t start = std::max<int64_t>(0, base_ - half);
    const size_t got = read_at(fd_, buf_.data(), buf_.size(), start);
    if (got > static_cast<size_t>(offset - start)) {
      base_ = start;
      pos_ = static_cast<size_t>(offset - start);
      len_ = got;
      return true;
    }
  }
  bool ok = true;
  if (dir_ == Dir::kWrite) {
    if (offset == tell()) return true;
    ok = flush();
  }
  dir_ = Dir::kNone;
  base_ = offset;
  pos_ = 0;
  len_ = 0;
  return ok;
}

bool FileStream::seek_end() {
  if (!is_open()) return false;
  return seek(length());
}

int64_t FileStream::length() {
  if (!is_open()) return 0;
  struct stat st;
  int64_t size = 0;
  if (::fstat(fd_, &st) == 0) size = static_cast<int64_t>(st.st_size);
  if (dir_ == Dir::kWrite) size = std::max(size, base_ + static_cast<int64_t>(len_));
  return size;
}

bool FileStream::sync() {
  if (!is_open()) return false;
  bool ok = flush();
  if (::fsync(fd_) != 0) ok = false;
  return ok;
}

bool FileStream::set_length(int64_t length) {
  if (!is_open() || length < 0) return false;
  bool ok = flush();
  changed();
  int r;
  do {
    r = ::ftruncate(fd_, static_cast<off_t>(length));
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    ok = false;
    error_ = true;
    chunks_.forget();
  } else {
    chunks_.note_length(length);
  }
  // The bytes read before may have changed: forget them.
  dir_ = Dir::kNone;
  base_ = length;
  pos_ = 0;
  len_ = 0;
  return ok;
}

size_t FileStream::read_through(char* buf, size_t size, char end) {
  if (buf == nullptr || size == 0) return 0;
  size_t stored = 0;
  const size_t room = size - 1;
  while (stored < room) {
    if (dir_ != Dir::kRead || pos_ >= len_) {
      if (!fill()) break;
    }
    const char* data = buf_.data() + pos_;
    const size_t avail = std::min(len_ - pos_, room - stored);
    const char* at = static_cast<const char*>(std::memchr(data, end, avail));
    const size_t take = at ? static_cast<size_t>(at - data) + 1 : avail;
    std::memcpy(buf + stored, data, take);
    stored += take;
    pos_ += take;
    if (at) break;
  }
  buf[stored] = '\0';
  return stored;
}

size_t FileStream::read_line(char* buf, size_t size) {
  if (buf == nullptr || size == 0) return 0;
  size_t stored = 0;
  size_t room = size - 1;
  while (stored < room) {
    if (dir_ != Dir::kRead || pos_ >= len_) {
      if (!fill()) break;
    }
    const char* data = buf_.data() + pos_;
    size_t avail = std::min(len_ - pos_, room - stored);
    // The line ends at the first LF or FF, whichever comes first.
    const char* end = static_cast<const char*>(std::memchr(data, '\n', avail));
    size_t limit = end ? static_cast<size_t>(end - data) : avail;
    const char* ff = static_cast<const char*>(std::memchr(data, '\f', limit));
    if (ff) end = ff;
    size_t take = end ? static_cast<size_t>(end - data) + 1 : avail;
    std::memcpy(buf + stored, data, take);
    stored += take;
    pos_ += take;
    if (end) break;
  }
  // A full piece of a long line never ends between CR and LF: the CR goes back to the stream,
  // so the line end stays whole in the next piece and deleting or moving a piece cannot leave
  // a lone LF behind.
  if (stored == room && stored > 1 && buf[stored - 1] == '\r') {
    --stored;
    --pos_;
  }
  buf[stored] = '\0';
  return stored;
}

void FileStream::forget_buffer(int64_t at) {
  dir_ = Dir::kNone;
  base_ = at;
  pos_ = 0;
  len_ = 0;
}

// Copies n bytes from from_fd at from into this file at to, in the kernel where it can (one
// copy of the data instead of two through our memory), else through the block buffer. The
// buffer holds nothing the caller still needs.
bool FileStream::move_bytes(int from_fd, int64_t from, int64_t to, int64_t n) {
  bool kernel = true;
  while (n > 0) {
    if (kernel) {
      loff_t in = from, out = to;
      const ssize_t r = ::copy_file_range(from_fd, &in, fd_, &out, static_cast<size_t>(n), 0);
      if (r > 0) {
        from += r;
        to += r;
        n -= r;
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return false;  // the source ended early
      kernel = false;            // not offered here: copy it ourselves
    }
    const size_t k = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(buf_.size())));
    if (read_at(from_fd, buf_.data(), k, from) != k) return false;
    if (!pwrite_all(fd_, buf_.data(), k, to)) return false;
    from += static_cast<int64_t>(k);
    to += static_cast<int64_t>(k);
    n -= static_cast<int64_t>(k);
  }
  return true;
}

bool FileStream::open_gap(int64_t at, int64_t n) {
  if (!is_open() || !writable_ || at < 0 || n < 0) return false;
  if (!flush()) return false;
  const int64_t len = length();
  at = std::min(at, len);
  forget_buffer(at);
  if (n == 0) return true;
  // Room first, so that a full disk stops the move before it starts; a file system that cannot
  // say in advance is simply tried.
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, len, n) != 0 && (errno == ENOSPC || errno == EFBIG)) {
    return false;
  }
  changed();
  chunks_.note_replace(at, 0, n);
  // From the end backwards, so nothing is written over before it has been moved. A kernel
  // copy needs a piece and its destination apart: pieces of at most n bytes; a short move goes
  // through the block buffer, which holds a whole piece before writing it.
  const int64_t piece =
      n >= static_cast<int64_t>(buf_.size()) ? n : static_cast<int64_t>(buf_.size());
  bool ok = true;
  for (int64_t hi = len; hi > at && ok;) {
    const int64_t lo = std::max(at, hi - piece);
    if (n >= static_cast<int64_t>(buf_.size())) {
      ok = move_bytes(fd_, lo, lo + n, hi - lo);
    } else {
      const size_t k = static_cast<size_t>(hi - lo);
      ok = read_at(fd_, buf_.data(), k, lo) == k && pwrite_all(fd_, buf_.data(), k, lo + n);
    }
    hi = lo;
  }
  if (!ok) {
    error_ = true;
    chunks_.forget();
  }
  return true;
}

bool FileStream::close_gap(int64_t at, int64_t n) {
  if (!is_open() || !writable_ || at < 0 || n < 0) return false;
  if (!flush()) return false;
  const int64_t len = length();
  at = std::min(at, len);
  n = std::min(n, len - at);
  forget_buffer(at);
  if (n == 0) return true;
  changed();
  // From the front on, so nothing is written over before it has been moved; pieces as for
  // open_gap.
  const int64_t piece =
      n >= static_cast<int64_t>(buf_.size()) ? n : static_cast<int64_t>(buf_.size());
  bool ok = true;
  for (int64_t lo = at + n; lo < len && ok;) {
    const int64_t hi = std::min(len, lo + piece);
    if (n >= static_cast<int64_t>(buf_.size())) {
      ok = move_bytes(fd_, lo, lo - n, hi - lo);
    } else {
      const size_t k = static_cast<size_t>(hi - lo);
      ok = read_at(fd_, buf_.data(), k, lo) == k && pwrite_all(fd_, buf_.data(), k, lo - n);
    }
    lo = hi;
  }
  int r;
  do {
    r = ::ftruncate(fd_, static_cast<off_t>(len - n));
  } while (r != 0 && errno == EINTR);
  chunks_.note_replace(at, n, 0);
  if (!ok || r != 0) {
    error_ = true;
    chunks_.forget();
  }
  forget_buffer(at);
  return ok && r == 0;
}

bool FileStream::copy_range_to(int64_t from, int64_t n, FileStream& dst, int64_t to) {
  if (!is_open() || !dst.is_open() || &dst == this) return false;
  if (!flush() || !dst.flush()) return false;
  forget_buffer(from + n);
  dst.forget_buffer(to + n);
  dst.changed();
  dst.chunks_.note_write(to, n);
  if (!dst.move_bytes(fd_, from, to, n)) {
    dst.chunks_.forget();
    dst.error_ = true;
    return false;
  }
  return true;
}

bool FileStream::tail_crc(int64_t from, uint32_t* crc) {
  if (!is_open() || from < 0 || !flush()) return false;
  if (!chunks_.tracking() || chunks_.from() != from) chunks_.track(from);
  std::vector<char> block(kBlockSize);
  const auto crc_of = [&](int64_t at, int64_t n, uint32_t* out) {
    uint32_t c = 0;
    for (int64_t done = 0; done < n;) {
      const size_t k = static_cast<size_t>(std::min<int64_t>(n - done, kBlockSize));
      if (read_at(fd_, block.data(), k, at + done) != k) return false;
      c = crc32(c, block.data(), k);
      done += static_cast<int64_t>(k);
    }
    *out = c;
    return true;
  };
  return chunks_.crc(length(), crc_of, crc);
}

void FileStream::begin_move(int64_t at, int64_t removed, int64_t added) {
  flush();
  chunks_.note_replace(at, removed, added);
  chunks_.hold(true);
}

void FileStream::end_move(bool ok) {
  flush();
  chunks_.hold(false);
  if (!ok) chunks_.forget();
}

bool FileStream::same_file(const FileStream& other) const {
  struct stat a, b;
  if (!is_open() || !other.is_open()) return false;
  if (::fstat(fd_, &a) != 0 || ::fstat(other.fd_, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool FileStream::copy_rest_to(FileStream& dst) {
  if (!is_open() || !dst.is_open()) return false;
  if (&dst == this) return false;
  bool ok = true;
  if (dir_ == Dir::kWrite) ok = flush();
  // What is already in the read buffer goes first, then whole blocks straight from the file.
  if (dir_ == Dir::kRead && pos_ < len_) {
    if (!dst.write(buf_.data() + pos_, len_ - pos_)) ok = false;
    pos_ = len_;
  }
  int64_t at = tell();
  dir_ = Dir::kNone;
  pos_ = 0;
  len_ = 0;
  for (;;) {
    size_t got = read_at(fd_, buf_.data(), buf_.size(), at);
    if (got == 0) break;
    if (!dst.write(buf_.data(), got)) ok = false;
    at += static_cast<int64_t>(got);
  }
  base_ = at;
  return ok;
}

}  // namespace hapto

#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/crc_chunks.hh"
#include "platform/block_buffer.hh"

namespace hapto {

// A binary update stream over a file descriptor with its own block buffer. It tracks whether
// it last read or wrote, so callers may mix reads, writes and seeks freely. Scans read whole
// blocks; nothing here reads one byte per system call.
class FileStream {
 public:
  FileStream() = default;
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // mode: "rb" (read only), "r+b" (read/write, must exist), "w+b" (create or empty).
  bool open(const std::string& path, const char* mode);
  bool close();  // flushes; false if a write failed
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Next byte or -1 at the end. Inline for a byte still in the block read, as scans take them
  // one at a time.
  int getc() {
    if (dir_ == Dir::kRead && pos_ < len_) return static_cast<unsigned char>(buf_[pos_++]);
    return getc_refill();
  }
  size_t read(void* buf, size_t n);
  bool write(const void* buf, size_t n);
  bool write(const std::string& s) { return write(s.data(), s.size()); }
  bool putc(int c) {
    // A byte into a block with room left after it; anything else goes the long way.
    if (dir_ == Dir::kWrite && len_ + 1 < buf_.size()) {
      buf_[len_++] = static_cast<char>(c);
      return true;
    }
    return putc_slow(c);
  }

  bool seek(int64_t offset);  // absolute
  bool seek_end();
  int64_t tell() const;
  int64_t length();

  bool flush();  // writes out buffered data
  bool sync();   // flush and fsync
  // Writes out buffered data, cuts or extends (with 0 bytes) the file, positions at length.
  bool set_length(int64_t length);

  // Reads until an LF or FF has been stored (kept), size - 1 bytes are stored, or the end;
  // stores a 0 byte after them; returns the count stored (0 at the end).
  size_t read_line(char* buf, size_t size);
  // Reads until the byte end has been stored (kept), size - 1 bytes are stored, or the end;
  // stores a 0 byte after them; returns the count stored (0 at the end). No other byte ends it.
  size_t read_through(char* buf, size_t size, char end);

  // Copies everything from the current position to the end into dst at dst's position.
  bool copy_rest_to(FileStream& dst);

  // Moves the bytes from offset at to the end on by n bytes, so the file grows by n and the n
  // bytes from at are free to be written over (they still hold what was there). False, with
  // nothing changed, when the file system has no room for n more bytes.
  bool open_gap(int64_t at, int64_t n);
  // The reverse: the bytes from at + n to the end move back to at and the file shrinks by n.
  bool close_gap(int64_t at, int64_t n);
  // Copies n bytes of this file from offset from into dst at offset to. Both streams are left
  // with no buffered data; dst is positioned after the copy.
  bool copy_range_to(int64_t from, int64_t n, FileStream& dst, int64_t to);
  // True when both streams are open on the same file.
  bool same_file(const FileStream& other) const;

  // The CRC-32 of the bytes from offset from to the end. The first call reads them all; from
  // then on the stream notes each of its own writes, and a later call reads only the pieces
  // written since (see CrcChunks). False when the file cannot be read.
  bool tail_crc(int64_t from, uint32_t* crc);
  // The caller is about to move the bytes from at + removed to the end by its own writes so
  // that they follow added new bytes at at: the checksum takes the writes until end_move as
  // that one change, and keeps the pieces after it (ok false: the move did not finish).
  void begin_move(int64_t at, int64_t removed, int64_t added);
  void end_move(bool ok);
  // While set, every byte written goes into pieces as well, in the order written, as the
  // buffer goes out: for a caller that writes the file once from one place on, and wants the
  // checksums of what it wrote without small pieces of its own. Null ends it.
  void take_crcs_of_writes(CrcPieces* pieces) { written_crcs_ = pieces; }
  // The bytes from offset at, just written or copied in, are these pieces with their CRCs:
  // the checksum takes them without reading them back (see CrcChunks::note_known).
  void note_known_crcs(int64_t at, const std::vector<CrcPiece>& pieces) {
    chunks_.note_known(at, pieces);
  }

  // True after a failed write; cleared by open().
  bool error() const { return error_; }

  // A number that changes with every write, cut, gap or copy into the file through this
  // stream, and with every open, and is never the same for two streams: what was learnt from
  // the bytes under one version still holds while the version is the same. Buffered writes
  // count once flushed.
  uint64_t version() const { return version_; }

  // Direct access to the block scanner: calls fn(data, size, offset) for each block from the
  // current position to the end until fn returns false. The position afterwards is where the
  // caller puts it with seek().
  template <typename Fn>
  void scan_blocks(Fn fn);

 private:
  bool fill();
  int getc_refill();
  bool putc_slow(int c);
  bool drop_read_buffer();
  void forget_buffer(int64_t at);
  bool move_bytes(int from_fd, int64_t from, int64_t to, int64_t n);
  void changed();

  int fd_ = -1;
  std::string path_;
  CrcChunks chunks_;  // the checksum of the file's tail, once asked for
  uint64_t version_ = 0;
  CrcPieces* written_crcs_ = nullptr;  // see take_crcs_of_writes
  bool writable_ = false;
  bool error_ = false;
  BlockBuffer buf_;
  // Buffer state: when reading, buf_[pos_, len_) is unread data of the file at file_pos_ - len_.
  // When writing, buf_[0, len_) waits to be written at offset base_.
  enum class Dir { kNone, kRead, kWrite } dir_ = Dir::kNone;
  int64_t base_ = 0;  // file offset of buf_[0]
  size_t pos_ = 0;
  size_t len_ = 0;
};

template <typename Fn>
void FileStream::scan_blocks(Fn fn) {
  for (;;) {
    if (dir_ != Dir::kRead || pos_ >= len_) {
      if (!fill()) return;
    }
    const char* data = buf_.data() + pos_;
    size_t n = len_ - pos_;
    int64_t off = base_ + static_cast<int64_t>(pos_);
    pos_ = len_;
    if (!fn(data, n, off)) return;
  }
}

}  // namespace hapto

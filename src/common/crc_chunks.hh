#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace hapto {

// The CRC-32 of the bytes of a file from a fixed offset to its end, kept as the CRCs of
// pieces of about 64 KiB: every change of the file is noted with its place and size, and the
// next checksum reads only the pieces a change touched since the last one, combining the rest
// from their CRCs. Until it is first asked (or after forget()), the table is unknown and the
// checksum reads every byte.
// The checksum of n bytes that were written one after another.
struct CrcPiece {
  int64_t len = 0;
  uint32_t crc = 0;
};

// The CRCs of bytes as a writer passes them on, in pieces of 64 KiB: what a file that takes
// those bytes by a copy it never reads (CrcChunks::note_known) keeps instead of reading them.
class CrcPieces {
 public:
  void add(const void* data, size_t n);
  // Every piece, the last one as far as it got.
  std::vector<CrcPiece> pieces() const;

 private:
  std::vector<CrcPiece> done_;
  CrcPiece open_;
};

class CrcChunks {
 public:
  // Reads n bytes of the file at offset at into their CRC; false when the file cannot be read.
  using CrcOf = std::function<bool(int64_t at, int64_t n, uint32_t* crc)>;

  // The bytes from offset from on; the table is unknown until the next checksum.
  void track(int64_t from);
  bool tracking() const { return tracking_; }
  int64_t from() const { return from_; }
  // Nothing known any more (the file changed in a way that was not noted, a write failed).
  void forget() { known_ = false; }
  // While held, changes are not noted: the caller has noted what they come to as a whole.
  void hold(bool on) { held_ = on; }

  // The removed bytes at offset at of the file have been replaced by added bytes (offsets
  // past the end: the file grew with 0 bytes up to at).
  void note_replace(int64_t at, int64_t removed, int64_t added);
  // n bytes written at offset at, over the bytes there and on past the end.
  void note_write(int64_t at, int64_t n);
  // The file cut or extended (with 0 bytes) to length.
  void note_length(int64_t length);
  // The bytes from offset at, already noted as written, are the given pieces, whose CRCs are
  // known: they are not read again. Nothing is kept unless one changed piece of the table holds
  // them all.
  void note_known(int64_t at, const std::vector<CrcPiece>& pieces);

  // The CRC-32 of the bytes from from() to file_length. A table whose length is not the
  // file's is rebuilt from every byte. False when a read failed.
  bool crc(int64_t file_length, const CrcOf& crc_of, uint32_t* out);

 private:
  struct Chunk {
    int64_t len = 0;
    uint32_t crc = 0;
    uint32_t shift = 0;  // crc32_shift(len)
    bool dirty = true;
  };
  void shape(size_t& i);
  bool refresh(size_t i, int64_t start, const CrcOf& crc_of);

  bool tracking_ = false;
  bool known_ = false;
  bool held_ = false;
  int64_t from_ = 0;
  int64_t total_ = 0;  // the sum of the chunks' lengths
  std::vector<Chunk> chunks_;
};

}  // namespace hapto

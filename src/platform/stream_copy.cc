/*
 * Copies and compares files block by block. Copying ends at the first 0x1A byte. Comparing reads
 * the full length, so a copy differs from a source that holds such a mark.
 */
#include "platform/stream_copy.hh"

#include <cstring>
#include <vector>

#include "platform/block_buffer.hh"

namespace hapto {
namespace {

constexpr size_t kBlock = 64 * 1024;

}  // namespace

bool copy_until_eof_mark(FileStream& src, const std::function<bool(const char*, size_t)>& write) {
  BlockBuffer buf(kBlock);
  for (;;) {
    size_t n = src.read(buf.data(), buf.size());
    if (n == 0) return true;
    const void* eof = std::memchr(buf.data(), 0x1A, n);
    size_t take = eof ? static_cast<size_t>(static_cast<const char*>(eof) - buf.data()) : n;
    // A mark at the start of a block leaves nothing to write.
    if (take && !write(buf.data(), take)) return false;
    if (eof) return true;
  }
}

int copy_file(FileStream& src, FileStream& dst) {
  src.flush();
  src.seek(0);
  dst.seek(0);
  dst.set_length(0);
  bool ok = copy_until_eof_mark(src, [&](const char* p, size_t n) { return dst.write(p, n); });
  // Flush comes first in the expression so that it runs even after a failed write.
  ok = dst.flush() && ok;
  return ok ? 0 : 1;
}

int compare_files(FileStream& a, FileStream& b) {
  if (!a.is_open() || !b.is_open()) return -1;
  a.flush();
  b.flush();
  if (a.length() != b.length()) return 1;
  // Kept so both streams can return to where the caller had them.
  int64_t pa = a.tell(), pb = b.tell();
  a.seek(0);
  b.seek(0);
  BlockBuffer ba(kBlock), bb(kBlock);
  int result = 0;
  for (;;) {
    size_t na = a.read(ba.data(), ba.size());
    size_t nb = b.read(bb.data(), na);
    if (na == 0 || nb == 0) break;
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) {
      result = 1;
      break;
    }
  }
  a.seek(pa);
  b.seek(pb);
  return result;
}

}  // namespace hapto

#include "document/recovery.hh"

namespace hapto {
namespace {

bool body_byte(unsigned char c) {
  return (c >= 0x20 && c <= 0x5F) || c == '\r' || c == '\n' || c == '\f';
}

}  // namespace

bool rejoin_left_tail(FileStream& work, FileStream& left) {
  if (!work.is_open() || !left.is_open() || left.length() == 0) return false;
  // Anything else there (a directory list) is no part of the document.
  bool clean = true;
  left.seek(0);
  left.scan_blocks([&](const char* data, size_t n, int64_t) {
    for (size_t i = 0; i < n && clean; ++i) clean = body_byte(static_cast<unsigned char>(data[i]));
    return clean;
  });
  if (!clean) return false;
  left.seek(0);
  work.seek_end();
  const bool ok = left.copy_rest_to(work) && work.flush();
  work.seek(0);
  return ok;
}

}  // namespace hapto

#pragma once
#include <cstddef>
#include <functional>

#include "platform/file_stream.hh"

namespace hapto {

// Hands src's bytes from its position to its end, or up to a 0x1A byte, to write in blocks.
// False as soon as write returns false.
bool copy_until_eof_mark(FileStream& src, const std::function<bool(const char*, size_t)>& write);

// Replaces dst's content by src's, up to (not including) a 0x1A byte. Both streams are left
// at the end of what was read and written. 0 on success, 1 when a write failed.
int copy_file(FileStream& src, FileStream& dst);

// -1 when either stream is not open, 0 when both hold the same bytes, 1 otherwise.
int compare_files(FileStream& a, FileStream& b);

}  // namespace hapto

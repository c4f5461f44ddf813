#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hapto {

// Whole writes and reads on a descriptor: short transfers and EINTR are retried, so a false
// means the descriptor failed (a full disk, a closed device, the end of the file for a read).

// Writes all of data at the descriptor's offset.
bool write_all(int fd, std::string_view data);

// Writes all n bytes at offset at.
bool pwrite_all(int fd, const void* data, size_t n, int64_t at);

// Reads exactly n bytes from offset at.
bool pread_all(int fd, void* data, size_t n, int64_t at);

}  // namespace hapto

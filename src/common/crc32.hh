#pragma once
#include <cstddef>
#include <cstdint>

namespace hapto {

// CRC-32 (the common reflected polynomial 0xEDB88320). Start with 0 and feed the previous
// result back in to checksum data that arrives in pieces.
uint32_t crc32(uint32_t crc, const void* data, size_t n);

}  // namespace hapto

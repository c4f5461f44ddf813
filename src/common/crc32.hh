#pragma once
#include <cstddef>
#include <cstdint>

namespace hapto {

// CRC-32 (the common reflected polynomial 0xEDB88320). Start with 0 and feed the previous
// result back in to checksum data that arrives in pieces.
// Carry-less multiplication where the processor has it, else eight bytes a step by tables.
uint32_t crc32(uint32_t crc, const void* data, size_t n);
// The same value by the tables alone, whatever the processor: the measure the fast path is
// held to.
uint32_t crc32_tables(uint32_t crc, const void* data, size_t n);

// The CRC of A followed by B from the CRCs of both and B's length, without the bytes: the
// checksum of a long file kept from the checksums of its pieces. The shift factor of a length
// can be kept and used again for every piece of that length.
uint32_t crc32_shift(int64_t length);
uint32_t crc32_combine_op(uint32_t crc_a, uint32_t crc_b, uint32_t shift_b);
inline uint32_t crc32_combine(uint32_t crc_a, uint32_t crc_b, int64_t length_b) {
  return crc32_combine_op(crc_a, crc_b, crc32_shift(length_b));
}

}  // namespace hapto

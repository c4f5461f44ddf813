#include "common/crc32.hh"

#include <array>
#include <cstring>

namespace hapto {
namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

// Eight tables, so that eight bytes are folded in per step: the journal checksums whole pages
// of a long document when an operation rewrites them.
constexpr Tables make_tables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
  return t;
}

constexpr Tables kTables = make_tables();

// Multiplication of two polynomials modulo the CRC's, in its reflected bit order.
constexpr uint32_t multiply_mod(uint32_t a, uint32_t b) {
  uint32_t m = 1u << 31, p = 0;
  for (;;) {
    if (a & m) {
      p ^= b;
      if ((a & (m - 1)) == 0) break;
    }
    m >>= 1;
    b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
  }
  return p;
}

// x to the power 2^k modulo the CRC's polynomial, k = 0..31.
constexpr std::array<uint32_t, 32> make_powers() {
  std::array<uint32_t, 32> t{};
  uint32_t p = 1u << 30;  // x^1
  t[0] = p;
  for (size_t k = 1; k < 32; ++k) t[k] = p = multiply_mod(p, p);
  return t;
}

constexpr std::array<uint32_t, 32> kPowers = make_powers();

}  // namespace

uint32_t crc32(uint32_t crc, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  crc = ~crc;
  while (n >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= crc;  // little-endian: the first byte is the low one
    crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
          kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
          kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t crc32_shift(int64_t length) {
  // x^(8 * length): one power of two of x for each bit of the length in bits.
  uint32_t p = 1u << 31;  // x^0
  uint64_t n = length > 0 ? static_cast<uint64_t>(length) : 0;
  for (size_t k = 3; n != 0; n >>= 1, ++k) {
    if (n & 1) p = multiply_mod(kPowers[k & 31], p);
  }
  return p;
}

uint32_t crc32_combine_op(uint32_t crc_a, uint32_t crc_b, uint32_t shift_b) {
  return multiply_mod(shift_b, crc_a) ^ crc_b;
}

}  // namespace hapto

#include "common/crc32.hh"

#include <array>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define HAPTO_CRC_FOLDING 1
#endif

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

// Eight bytes a step through the tables, on the CRC register as it stands (not inverted).
uint32_t table_crc(uint32_t crc, const unsigned char* p, size_t n) {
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
  return crc;
}

#ifdef HAPTO_CRC_FOLDING
// Carry-less multiplication folds 64 bytes a step into four 128-bit remainders that do not
// wait on each other, then folds those into one and reduces it (Barrett) to the 32-bit CRC:
// about ten times the tables' speed, the same value. The constants are powers of x modulo the
// polynomial, bit-reflected: x^(4*128+32) and x^(4*128-32) for the four-way fold, x^(128+32)
// and x^(128-32) for the single fold, x^64 for the last 64 bits, then the polynomial and its
// Barrett quotient. n is a multiple of 16, at least 64.
#define HAPTO_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

HAPTO_FOLDING_TARGET inline __m128i load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the fold constant k, plus the next 16 bytes.
HAPTO_FOLDING_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

HAPTO_FOLDING_TARGET uint32_t folded_crc(uint32_t crc, const unsigned char* p, size_t n) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, k1k2, load(p));
    x2 = fold(x2, k1k2, load(p + 16));
    x3 = fold(x3, k1k2, load(p + 32));
    x4 = fold(x4, k1k2, load(p + 48));
  }
  x1 = fold(fold(fold(x1, k3k4, x2), k3k4, x3), k3k4, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, k3k4, load(p));
  // 128 bits to 64, then to 32 by Barrett's reduction.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool can_fold() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return yes;
}
#endif

}  // namespace

uint32_t crc32(uint32_t crc, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  crc = ~crc;
#ifdef HAPTO_CRC_FOLDING
  if (n >= 64 && can_fold()) {
    const size_t whole = n & ~static_cast<size_t>(15);
    crc = folded_crc(crc, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  return ~table_crc(crc, p, n);
}

uint32_t crc32_tables(uint32_t crc, const void* data, size_t n) {
  return ~table_crc(~crc, static_cast<const unsigned char*>(data), n);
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

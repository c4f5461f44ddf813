// The CRC-32 by carry-less multiplication against the eight-table one on random bytes of every
// length, start and seed: the checksums already kept in stored histories must not change.
#include "common/crc32.hh"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace hapto {
namespace {

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc32(0, "", 0), 0u);
  const std::string zeros(4096, '\0');
  EXPECT_EQ(crc32(0, zeros.data(), zeros.size()), crc32_tables(0, zeros.data(), zeros.size()));
  // A page of a stored document, the same value by either way.
  const std::string page(32 * 18, '@');
  EXPECT_EQ(crc32(0, page.data(), page.size()), 0x1B7F64B1u);
  EXPECT_EQ(crc32_tables(0, page.data(), page.size()), 0x1B7F64B1u);
}

TEST(Crc32, EveryLengthStartAndSeedAgreesWithTheTables) {
  std::mt19937 rng(31);
  std::vector<unsigned char> data(70000);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  std::uniform_int_distribution<size_t> start(0, 63);
  for (size_t n = 0; n <= 600; ++n) {
    const size_t at = start(rng);
    const uint32_t seed = n % 3 == 0 ? 0 : static_cast<uint32_t>(rng());
    ASSERT_EQ(crc32(seed, data.data() + at, n), crc32_tables(seed, data.data() + at, n))
        << "length " << n << " at " << at;
  }
  for (size_t n : {1023u, 4096u, 65536u, 65537u, 69999u - 63u}) {
    const size_t at = start(rng);
    EXPECT_EQ(crc32(7, data.data() + at, n), crc32_tables(7, data.data() + at, n)) << n;
  }
}

TEST(Crc32, PiecesChainToTheWhole) {
  std::mt19937 rng(5);
  std::string s(200000, ' ');
  for (auto& c : s) c = static_cast<char>(0x20 + rng() % 0x40);
  const uint32_t whole = crc32_tables(0, s.data(), s.size());
  std::uniform_int_distribution<size_t> cut(0, 5000);
  uint32_t c = 0;
  for (size_t at = 0; at < s.size();) {
    const size_t n = std::min(cut(rng), s.size() - at);
    c = crc32(c, s.data() + at, n);
    at += n;
  }
  EXPECT_EQ(c, whole);
}

}  // namespace
}  // namespace hapto

#include "translate/dictionary.hh"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hapto {

namespace {

constexpr size_t kMainRecord = 4;
constexpr size_t kMainSlots = 64;  // the code lookups look at this many slots, whatever was loaded
constexpr size_t kKeyRecord = 3;
constexpr size_t kZenRecord = 8;
constexpr size_t kZenText = 4;
static_assert(kZenText == 4, "apply_fullwidth checks the four bytes of a record's text");

// Copies what fits into a table and ends it with a 0 byte; the rest of the table stays 0.
template <size_t N>
void fill_table(std::array<uint8_t, N>& table, std::string_view bytes) {
  table.fill(0);
  const size_t n = std::min(bytes.size(), N - 1);
  if (n > 0) std::memcpy(table.data(), bytes.data(), n);
}

// Byte offset of the first main record whose cell code is code, or -1.
int find_code(const Dictionaries& d, uint8_t code) {
#if defined(__SSE2__)
  // Four records at a time: every cell of a reading comes here.
  static_assert(kMainSlots * kMainRecord % 16 == 0 && kMainRecord == 4);
  const __m128i want = _mm_set1_epi8(static_cast<char>(code));
  for (size_t at = 0; at < kMainSlots * kMainRecord; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.main.data() + at));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, want))) & 0x2222u;
    if (hits != 0) return static_cast<int>(at + static_cast<size_t>(__builtin_ctz(hits)) - 1);
  }
  return -1;
#else
  for (size_t slot = 0; slot < kMainSlots; ++slot) {
    const size_t at = slot * kMainRecord;
    if (d.main[at + 1] == code) return static_cast<int>(at);
  }
  return -1;
#endif
}

}  // namespace

void load_dictionaries(Dictionaries& d, std::string_view main_bytes, std::string_view zen_bytes,
                       std::string_view key_bytes) {
  fill_table(d.main, main_bytes);
  fill_table(d.zen, zen_bytes);
  d.zen_records = 0;
  d.zen_starts = {};
  for (size_t at = 0; at + kZenRecord <= d.zen.size(); at += kZenRecord) {
    const uint8_t* rec = d.zen.data() + at;
    if (rec[0] == 0 || rec[1] == 0 || rec[2] == 0 || rec[3] == 0) break;
    const size_t i = d.zen_records++;
    d.zen_starts[zen_pair_slot(rec[0], rec[1])][i / 64] |= uint64_t{1} << (i % 64);
  }
  for (int code = 0; code < 256; ++code) {
    const std::string r = reading_of(d, static_cast<uint8_t>(code));
    auto& cell = d.cell_readings[static_cast<size_t>(code)];
    cell = {static_cast<uint8_t>(r.size()), 0, 0};
    for (size_t i = 0; i < r.size(); ++i) cell[i + 1] = static_cast<uint8_t>(r[i]);
  }

  // The count is trusted for where section 2 starts; a short file counts missing bytes as 0.
  // A count so large that the start would wrap round 16 bits must not point back into
  // section 1: the start then lies past the table and section 2 is empty.
  uint32_t n = 0;
  if (key_bytes.size() > 0) n = static_cast<uint8_t>(key_bytes[0]);
  if (key_bytes.size() > 1) n |= static_cast<uint32_t>(static_cast<uint8_t>(key_bytes[1])) << 8;
  d.section2_start = static_cast<uint16_t>(std::min<uint32_t>(3 * n + 1, 0xFFFF));
  fill_table(d.keys, key_bytes.size() > 2 ? key_bytes.substr(2) : std::string_view());
}

std::string reading_of(const Dictionaries& d, uint8_t code) {
  std::string r;
  const int at = find_code(d, code);
  if (at < 0) return r;
  for (int i = 0; i < 2 && d.main[at + 2 + i] != 0; ++i) {
    r.push_back(static_cast<char>(d.main[at + 2 + i]));
  }
  return r;
}

uint8_t cell_of_pattern(const Dictionaries& d, uint8_t pattern) {
  // Records before slot p are never looked at, so an out-of-order record may go unseen.
  for (size_t at = static_cast<size_t>(pattern) * kMainRecord; at + kMainRecord <= d.main.size();
       at += kMainRecord) {
    if (d.main[at] == 0) break;
    if (d.main[at] == pattern) return d.main[at + 1];
  }
  return 0;
}

uint8_t device_cell_byte(const Dictionaries& d, uint8_t code) {
  const int at = find_code(d, code);
  if (at < 0) return 0;
  const uint8_t p = d.main[at];
  // Dots 1-3 go to bits 7-5, dots 4-6 to bits 3-1; dots 7 and 8 stay clear.
  return static_cast<uint8_t>(((p & 0x38) << 2) | ((p & 0x07) << 1));
}

uint8_t key_lookup(const Dictionaries& d, uint8_t key, int key_entry_mode,
                   uint8_t& pending_pattern) {
  if (key == 0) return 0;
  pending_pattern = 0;
  // Mode 3 (the chord's end from the keyboard's device) has the first layout.
  const size_t start = key_entry_mode <= 1 || key_entry_mode == 3 ? 0 : d.section2_start;
  for (size_t at = start; at + kKeyRecord <= d.keys.size(); at += kKeyRecord) {
    if (d.keys[at] == 0) break;
    if (d.keys[at] != key) continue;
    if (d.keys[at + 2] == 1) {
      pending_pattern = d.keys[at + 1];
      return '0';
    }
    return d.keys[at + 1];
  }
  return key;
}

namespace {

using RecordBits = std::array<uint64_t, 3>;
static_assert(sizeof(Dictionaries::zen) / kZenRecord <= 3 * 64, "a bit for every record");

// What a reading's bytes tell about the records: which ones have a search text that starts
// with a pair of bytes side by side in it (from record `from` on), and which runs of four bytes
// it holds, as bits of a hash. A text that is not such a run cannot match.
struct ReadingPairs {
  RecordBits records{};
  std::array<uint64_t, 64> quads{};

  ReadingPairs(const Dictionaries& d, const std::string& r) { add(d, r, 0, r.size(), 0); }

  // Adds what starts at the bytes [begin, end) of r changed, for the records from `from` on.
  // What a replacement did away with stays: a record it points to is only searched for.
  void add(const Dictionaries& d, const std::string& r, size_t begin, size_t end, size_t from) {
    const auto* p = reinterpret_cast<const uint8_t*>(r.data());
    RecordBits found{};
    for (size_t k = begin == 0 ? 0 : begin - 1; k < end && k + 1 < r.size(); ++k) {
      const RecordBits& s = d.zen_starts[zen_pair_slot(p[k], p[k + 1])];
      for (size_t w = 0; w < found.size(); ++w) found[w] |= s[w];
    }
    for (size_t k = begin < 3 ? 0 : begin - 3; k < end && k + 4 <= r.size(); ++k) {
      const unsigned q = quad_slot(p + k);
      quads[q / 64] |= uint64_t{1} << (q % 64);
    }
    for (size_t w = 0; w < found.size(); ++w) {
      const size_t first = w * 64;
      if (from >= first + 64) {
        found[w] = 0;
      } else if (from > first) {
        found[w] &= ~uint64_t{0} << (from - first);
      }
      records[w] |= found[w];
    }
  }

  // The record's text may stand in the reading.
  bool may_hold(const uint8_t* text) const {
    const unsigned q = quad_slot(text);
    return ((quads[q / 64] >> (q % 64)) & 1u) != 0;
  }

 private:
  static unsigned quad_slot(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 0x9E3779B1u) >> 20;  // 4096 slots
  }
};

// The first place of the four bytes of text in r from `from` on, or npos: all four bytes
// compared at every place, where a search by the first byte would stop at nearly every other
// byte (the lead byte of most Shift-JIS characters).
size_t find_text(const std::string& r, const uint8_t* text, size_t from) {
  size_t k = from;
#if defined(__SSE2__)
  // Sixteen places at a time: each of the four bytes compared where it would stand.
  auto at = [&](size_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.data() + i));
  };
  auto byte = [&](int i) { return _mm_set1_epi8(static_cast<char>(text[i])); };
  const __m128i b0 = byte(0), b1 = byte(1), b2 = byte(2), b3 = byte(3);
  for (; k + 19 <= r.size(); k += 16) {
    const __m128i hit =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(at(k), b0), _mm_cmpeq_epi8(at(k + 1), b1)),
                      _mm_and_si128(_mm_cmpeq_epi8(at(k + 2), b2), _mm_cmpeq_epi8(at(k + 3), b3)));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (bits != 0) return k + static_cast<size_t>(__builtin_ctz(bits));
  }
#endif
  uint32_t want;
  std::memcpy(&want, text, 4);
  for (; k + 4 <= r.size(); ++k) {
    uint32_t have;
    std::memcpy(&have, r.data() + k, 4);
    if (have == want) return k;
  }
  return std::string::npos;
}

// Replaces every place of the record's text from the start, telling pairs what the new bytes
// hold (for the records after record i).
void replace_all(const Dictionaries& d, std::string& reading, const uint8_t* rec, size_t i,
                 ReadingPairs& pairs) {
  const uint8_t* repl = rec + kZenText;
  size_t from = 0;
  for (;;) {
    const size_t m = find_text(reading, rec, from);
    if (m == std::string::npos) return;
    size_t j = 0;
    while (j < kZenText && repl[j] != 0) {
      reading[m + j] = static_cast<char>(repl[j]);
      ++j;
    }
    if (j < kZenText) reading.resize(m + j);  // a shorter replacement ends the text there
    pairs.add(d, reading, m, m + j, i + 1);
    if (j < kZenText) return;
    from = m + kZenText;
  }
}

}  // namespace

// The records in their order, each replacing every place of its text; a record whose text
// the reading cannot hold is passed over. What a replacement writes is added as it writes.
void apply_fullwidth(const Dictionaries& d, std::string& reading) {
  if (reading.empty()) return;
  ReadingPairs pairs(d, reading);
  for (size_t w = 0; w < pairs.records.size(); ++w) {
    while (pairs.records[w] != 0) {
      const size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(pairs.records[w]));
      pairs.records[w] &= pairs.records[w] - 1;
      if (i >= d.zen_records) return;
      const uint8_t* rec = d.zen.data() + i * kZenRecord;
      if (!pairs.may_hold(rec)) continue;
      replace_all(d, reading, rec, i, pairs);
      if (reading.empty()) return;
    }
  }
}

}  // namespace hapto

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

void apply_fullwidth(const Dictionaries& d, std::string& reading) {
  if (reading.empty()) return;
  // The bytes the reading holds: a record with a byte it lacks cannot match, which passes over
  // nearly every record on an ordinary line without a search. Renewed after a replacement.
  std::array<bool, 256> holds{};
  auto note_bytes = [&] {
    holds.fill(false);
    for (const char ch : reading) holds[static_cast<uint8_t>(ch)] = true;
  };
  note_bytes();
  for (size_t at = 0; at + kZenRecord <= d.zen.size(); at += kZenRecord) {
    const uint8_t* rec = d.zen.data() + at;
    if (rec[0] == 0) break;
    if (rec[1] == 0 || rec[2] == 0 || rec[3] == 0) return;  // a search text shorter than four
    if (!(holds[rec[0]] && holds[rec[1]] && holds[rec[2]] && holds[rec[3]])) continue;
    const std::string_view search(reinterpret_cast<const char*>(rec), kZenText);
    const uint8_t* repl = rec + kZenText;
    size_t from = 0;
    bool replaced = false;
    for (;;) {
      const size_t m = reading.find(search, from);
      if (m == std::string::npos) break;
      replaced = true;
      size_t j = 0;
      while (j < kZenText && repl[j] != 0) {
        reading[m + j] = static_cast<char>(repl[j]);
        ++j;
      }
      if (j < kZenText) {
        // A shorter replacement ends the text there.
        reading.resize(m + j);
        break;
      }
      from = m + kZenText;
    }
    if (reading.empty()) return;
    if (replaced) note_bytes();
  }
}

}  // namespace hapto

#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hapto {

// The three dictionary tables, filled once at start-up and read-only afterwards.
struct Dictionaries {
  std::array<uint8_t, 512> main{};  // 4-byte records: pattern, cell code, 2-byte reading
  std::array<uint8_t, 512> keys{};  // key records of both sections, after the count
  std::array<uint8_t, 1280> zen{};  // 8-byte records: search text, replacement
  uint16_t section2_start = 0;      // byte index of section 2 in keys: 3 * N + 1
  // The reading of each cell code as reading_of gives it (its length first, then up to two
  // bytes), made from main when it is loaded: the reading of a line looks up every cell.
  std::array<std::array<uint8_t, 3>, 256> cell_readings{};
  // Made from zen when it is loaded: the records the replacements go through (those before the
  // end byte and before a search text shorter than four), and for each pair of bytes, by
  // zen_pair_slot, the records whose search text starts with such a pair, as bits. A reading
  // is then searched only for the records its own pairs of bytes point to.
  size_t zen_records = 0;
  std::array<std::array<uint64_t, 3>, 1024> zen_starts{};
};

// The slot of zen_starts for two bytes side by side.
inline size_t zen_pair_slot(uint8_t a, uint8_t b) {
  return ((static_cast<size_t>(a) << 3) ^ b) & 1023u;
}

// Fills the tables from the three files' bytes. Each table keeps what fits and its end byte.
void load_dictionaries(Dictionaries& d, std::string_view main_bytes, std::string_view zen_bytes,
                       std::string_view key_bytes);

// Reading of a cell code: at most 2 Shift-JIS bytes, empty when the code has no record.
std::string reading_of(const Dictionaries& d, uint8_t code);

// Cell code of a six-dot pattern, 0 for none.
uint8_t cell_of_pattern(const Dictionaries& d, uint8_t pattern);

// 8-dot device byte of a cell code, 0 when the code has no record.
uint8_t device_cell_byte(const Dictionaries& d, uint8_t code);

// Key lookup in the section of the key entry mode. Sets pending_pattern for a dot key (result
// '0'), clears it for any other non-zero key.
uint8_t key_lookup(const Dictionaries& d, uint8_t key, int key_entry_mode,
                   uint8_t& pending_pattern);

// Applies the full-width replacements to a reading in place.
void apply_fullwidth(const Dictionaries& d, std::string& reading);

}  // namespace hapto

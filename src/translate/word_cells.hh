#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace hapto {

// The cells of one written word (kana as braille writes them, digits, Latin letters and
// punctuation, with no blank inside): the number sign before a run of digits, the thousands
// separator and decimal point inside it, the foreign-letter sign and the capital signs before
// letters, the connector after a number before a kana of the あ or ら row and after letters
// before any kana.
struct WordCells {
  std::string cells;
  // One byte per cell: 1 where a too long word may be broken before that cell (never between
  // a sign and what it changes).
  std::string breaks;
  // The characters with no braille form, in the order met; they leave no cell.
  std::u32string missing;
};

WordCells cells_of_word(std::u32string_view word);
// The same into out, whose strings keep their room.
void cells_of_word(std::u32string_view word, WordCells& out);

// These run for every character of a text: they are inline.

// The character with full-width ASCII forms (Ａ, １, ？) made ASCII; others stay.
inline char32_t narrow(char32_t c) {
  return c >= U'！' && c <= U'～' ? c - (U'！' - U'!') : c;
}

// Whether c closes something (」 ）) or is punctuation that stays joined to what is before it.
inline bool is_closing(char32_t c) {
  c = narrow(c);
  return c == U'」' || c == U')' || c == U'、' || c == U'。' || c == U',' || c == U'.' ||
         c == U'?' || c == U'!' || c == U'』' || c == U'”';
}

// The blanks that must follow c inside a line: 2 after a sentence's end (。？！), 1 after 、.
inline int blanks_after(char32_t c) {
  if (c == U'、') return 1;
  return c == U'。' || c == U'?' || c == U'!' || c == U'？' || c == U'！' ? 2 : 0;
}

}  // namespace hapto

#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace hapto {

// Kana as braille writes it: one sound (a kana, or a kana with the small kana after it) to its
// cell codes, with the sound signs before the kana they change.

// These run for every character of a text: they are inline.

// The hiragana of a katakana (ヴ becomes ゔ); other characters stay.
inline char32_t to_hiragana(char32_t c) {
  return c >= U'ァ' && c <= U'ヴ' ? c - (U'ァ' - U'ぁ') : c;
}
// Whether c is a hiragana or katakana letter, or the long vowel mark ー.
inline bool is_kana(char32_t c) {
  return (c >= U'ぁ' && c <= U'ゔ') || (c >= U'ァ' && c <= U'ヴ') || c == U'ー';
}
// Whether c is a small kana that joins the kana before it into one sound (ゃ ゅ ょ ぁ ぃ ぅ ぇ ぉ).
inline bool is_small_kana(char32_t c) {
  c = to_hiragana(c);
  if (c < U'ぁ' || c > U'ょ') return false;
  // ぁ ぃ ぅ ぇ ぉ are U+3041, 3043, 3045, 3047, 3049; ゃ ゅ ょ U+3083, 3085, 3087.
  return (c <= U'ぉ' && (c - U'ぁ') % 2 == 0) || c == U'ゃ' || c == U'ゅ' || c == U'ょ';
}

// Appends the cells of the sound that starts at text[i] and returns how many characters it
// took (1 or 2); 0 when text[i] is no kana with a braille form.
size_t append_kana_sound(std::u32string_view text, size_t i, std::string& cells);

// Appends the cells of the kana from text[i] on, as far as they go, and for each cell a byte
// to breaks: 1 where a sound starts, 0 inside it (breaks as long as cells throughout). Returns
// where it stopped: at the first character that is no kana, or a kana with no braille form.
size_t append_kana_run(std::u32string_view text, size_t i, std::string& cells, std::string& breaks);

// The morae of a kana word: every kana but the small ones that join the one before.
int mora_count(std::u32string_view kana);

// Whether the kana is of the あ row or the ら row (after a number they need the connector).
bool is_a_or_ra_row(char32_t c);

}  // namespace hapto

#include "translate/written_kana.hh"

#include "translate/kana_cells.hh"
#include "translate/print_text.hh"
#include "translate/word_cells.hh"

namespace hapto {

namespace {

bool is_u_or_o_row(char32_t c) {
  static constexpr std::u32string_view kRows =
      U"うくぐすずつづぬふぶぷむゆゅるおこごそぞとどのほぼぽもよょろぉ";
  return kRows.find(to_hiragana(c)) != std::u32string_view::npos;
}

// Whether the print is katakana alone (ァ to ヴ and ー, U+30A1-30F4 and U+30FC), from its bytes.
bool all_katakana(std::string_view s) {
  if (s.size() % 3 != 0 || s.empty()) return false;
  for (size_t i = 0; i < s.size(); i += 3) {
    const auto c0 = static_cast<unsigned char>(s[i]);
    const auto c1 = static_cast<unsigned char>(s[i + 1]);
    const auto c2 = static_cast<unsigned char>(s[i + 2]);
    if (c0 != 0xE3) return false;
    const bool from_a = c1 == 0x82 && c2 >= 0xA1 && c2 <= 0xBF;                   // ァ-タ
    const bool to_vu = c1 == 0x83 && ((c2 >= 0x80 && c2 <= 0xB4) || c2 == 0xBC);  // ダ-ヴ, ー
    if (!from_a && !to_vu) return false;
  }
  return true;
}

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool ends_with_u(std::string_view s) {
  return ends_with(s, "う");
}

bool is_verb(WordClass c) {
  return c == WordClass::kVerb || c == WordClass::kHelperVerb || c == WordClass::kVerbSuffix;
}

// Whether the print has a digit or a Latin letter, ASCII or full-width (U+FF10-FF19,
// U+FF21-FF3A, U+FF41-FF5A), read from its bytes.
bool has_digit_or_letter(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) return true;
      continue;
    }
    if (c != 0xEF || i + 2 >= s.size()) continue;  // kana and kanji: E3 to E9
    const auto c1 = static_cast<unsigned char>(s[i + 1]);
    const auto c2 = static_cast<unsigned char>(s[i + 2]);
    if (c1 == 0xBC && ((c2 >= 0x90 && c2 <= 0x99) || (c2 >= 0xA1 && c2 <= 0xBA))) return true;
    if (c1 == 0xBD && c2 >= 0x81 && c2 <= 0x9A) return true;
  }
  return false;
}

// The print form stands for itself: digits, letters, punctuation, words without a reading.
bool keeps_print_form(const Morpheme& m) {
  return m.reading.empty() || m.word_class == WordClass::kSymbol || has_digit_or_letter(m.surface);
}

void lengthen(const Morpheme& m, std::u32string& k, char32_t previous) {
  // A verb's own ending (思う, 言う) is not a long vowel; 行こう as one word of the dictionary is.
  const bool own_ending = is_verb(m.word_class) && ends_with_u(m.surface) && ends_with_u(m.base);
  for (size_t i = 0; i < k.size(); ++i) {
    if (k[i] != U'う') continue;
    const char32_t before = i > 0 ? k[i - 1] : previous;
    if (i == 0 && m.word_class != WordClass::kAuxiliary) continue;
    if (own_ending && i + 1 == k.size()) continue;
    if (before != 0 && is_u_or_o_row(before)) k[i] = U'ー';
  }
}

}  // namespace

std::u32string written_kana(const Morpheme& m, char32_t previous) {
  std::u32string k;
  written_kana(m, previous, k);
  return k;
}

void written_kana(const Morpheme& m, char32_t previous, std::u32string& k) {
  if (keeps_print_form(m)) {
    decode_utf8(m.surface, k);
    return;
  }
  // The reader made the hiragana once for the word's feature text.
  if (!m.kana.empty()) {
    k.assign(m.kana);
  } else {
    decode_utf8(m.reading, k);
    for (char32_t& c : k) c = to_hiragana(c);
  }
  if (m.as_written) return;
  const std::string_view surface = m.surface;  // compared by size first
  if (m.word_class == WordClass::kParticle && (surface == "は" || surface == "へ")) {
    k.assign(surface == "は" ? U"わ" : U"え");
    return;
  }
  // こんにちは: the dictionary reads a final は as ワ (only its last kana matters).
  if (!k.empty() && (k.back() == U'は' || k.back() == U'へ') && !m.pronunciation.empty()) {
    const std::string_view p = m.pronunciation;
    if (k.back() == U'は' && ends_with(p, "ワ")) k.back() = U'わ';
    if (k.back() == U'へ' && ends_with(p, "エ")) k.back() = U'え';
  }
  if (!all_katakana(m.surface)) lengthen(m, k, previous);
}

}  // namespace hapto

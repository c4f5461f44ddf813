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

bool all_katakana(std::u32string_view s) {
  for (char32_t c : s) {
    if (!(c >= U'ァ' && c <= U'ヴ') && c != U'ー') return false;
  }
  return !s.empty();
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

// The print form stands for itself: digits, letters, punctuation, words without a reading.
bool keeps_print_form(const Morpheme& m, std::u32string_view surface) {
  if (m.reading.empty() || m.word_class == WordClass::kSymbol) return true;
  for (char32_t c : surface) {
    const char32_t n = narrow(c);
    if ((n >= U'0' && n <= U'9') || (n >= U'A' && n <= U'Z') || (n >= U'a' && n <= U'z')) {
      return true;
    }
  }
  return false;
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
  // Kept from word to word so that the print form is decoded without an allocation.
  thread_local std::u32string surface;
  decode_utf8(m.surface, surface);
  if (keeps_print_form(m, surface)) {
    k.assign(surface);
    return;
  }
  decode_utf8(m.reading, k);
  for (char32_t& c : k) c = to_hiragana(c);
  if (m.as_written) return;
  if (m.word_class == WordClass::kParticle && (m.surface == "は" || m.surface == "へ")) {
    k.assign(m.surface == "は" ? U"わ" : U"え");
    return;
  }
  // こんにちは: the dictionary reads a final は as ワ (only its last kana matters).
  if (!k.empty() && (k.back() == U'は' || k.back() == U'へ') && !m.pronunciation.empty()) {
    const std::string_view p = m.pronunciation;
    if (k.back() == U'は' && ends_with(p, "ワ")) k.back() = U'わ';
    if (k.back() == U'へ' && ends_with(p, "エ")) k.back() = U'え';
  }
  if (!all_katakana(surface)) lengthen(m, k, previous);
}

}  // namespace hapto

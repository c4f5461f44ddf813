/*
 * Turns an analyser's comma-separated feature text into a Morpheme: a word class, a reading and,
 * for some words, a pronunciation and dictionary form. morpheme_of() splits the text, tells the
 * dictionary's layout by the number of fields and picks the class and strings from that layout's
 * positions. MorphemeReader puts a table in front of this, with slots chosen by the text's
 * address: known() finds or makes the entry, and fill() copies it into the caller's Morpheme with
 * the surface of this occurrence. The table and the scratch Morpheme change during reads, so one
 * reader must not be used by two threads at once.
 */
#include "translate/morpheme.hh"

#include <array>
#include <cstdint>
#include <cstring>

#include "translate/kana_cells.hh"
#include "translate/print_text.hh"

namespace hapto {

namespace {

// Up to the first 32 fields of a feature line, split at its commas; a field in double quotes
// keeps its commas. No allocation: this runs for every word of the text.
struct Fields {
  std::array<std::string_view, 21> at;  // UniDic's kana is field 20
  size_t n = 0;
  size_t size() const { return n; }
  bool empty() const { return n == 0; }
  std::string_view operator[](size_t i) const { return at[i]; }
};

// The fields are views into f, so its text must outlive the result. Splitting stops once the array
// is full, and the rest of the line is not looked at.
Fields split_feature(std::string_view f) {
  Fields out;
  size_t i = 0;
  // i may equal f.size(), so that a comma at the end still yields its empty last field: "a,b,"
  // gives a, b and an empty one.
  while (i <= f.size() && out.n < out.at.size()) {
    if (i < f.size() && f[i] == '"') {
      const size_t close = f.find('"', i + 1);
      // A quote that is never closed takes the rest of the line as its field.
      const size_t end = close == std::string_view::npos ? f.size() : close;
      out.at[out.n++] = f.substr(i + 1, end - i - 1);
      // The search starts at the closing quote, so commas inside are passed over: "1,2",x gives
      // 1,2 and x.
      i = f.find(',', end);
      if (i == std::string_view::npos) break;
      ++i;
      continue;
    }
    const size_t comma = f.find(',', i);
    const size_t end = comma == std::string_view::npos ? f.size() : comma;
    out.at[out.n++] = f.substr(i, end - i);
    if (comma == std::string_view::npos) break;
    i = comma + 1;
  }
  return out;
}

// A missing field or "*", the dictionaries' mark for no value, leaves the target as it was; the
// caller has to clear it first.
void assign_field(std::string& to, const Fields& f, size_t i) {
  if (i >= f.size() || f[i] == "*") return;
  to.assign(f[i]);
}

WordClass ipadic_noun(std::string_view pos1, std::string_view base) {
  if (pos1 == "数") return WordClass::kNumber;
  if (pos1 == "接尾" || pos1 == "特殊") return WordClass::kSuffix;
  if (pos1 == "非自立") {
    // The base form decides here, since the dictionary files の and ん under the same subclass as こと
    // and もの, which are written apart.
    return base == "の" || base == "ん" ? WordClass::kNominaliser : WordClass::kFormalNoun;
  }
  if (pos1 == "サ変接続") return WordClass::kSahenNoun;
  return WordClass::kNoun;
}

// Needs at least one field. Missing later fields count as empty and fall through to the general
// class of their part of speech.
WordClass ipadic_class(const Fields& f) {
  const std::string_view pos = f[0];
  const std::string_view pos1 = f.size() > 1 ? f[1] : std::string_view();
  if (pos == "名詞") return ipadic_noun(pos1, f.size() > 6 ? f[6] : std::string_view());
  if (pos == "接頭詞") return WordClass::kPrefix;
  if (pos == "動詞") {
    if (pos1 == "非自立") return WordClass::kHelperVerb;
    return pos1 == "接尾" ? WordClass::kVerbSuffix : WordClass::kVerb;
  }
  if (pos == "形容詞") {
    if (pos1 == "非自立") return WordClass::kHelperAdjective;
    return pos1 == "接尾" ? WordClass::kVerbSuffix : WordClass::kAdjective;
  }
  if (pos == "助詞") {
    return pos1 == "接続助詞" ? WordClass::kConjunctiveParticle : WordClass::kParticle;
  }
  if (pos == "助動詞") return WordClass::kAuxiliary;
  if (pos == "記号") return WordClass::kSymbol;
  return WordClass::kOther;
}

// The number and stem tests on pos2 come before pos3, so they win where both would match.
WordClass unidic_noun(std::string_view pos2, std::string_view pos3) {
  if (pos2 == "数詞") return WordClass::kNumber;
  if (pos2 == "助動詞語幹") return WordClass::kSuffix;
  if (pos3 == "サ変可能" || pos3 == "サ変形状詞可能") return WordClass::kSahenNoun;
  return WordClass::kNoun;
}

// Gives the same classes from UniDic's names, with two differences from IPADIC: the nominaliser is
// found among the particles, not the nouns, and kFormalNoun is never given, so such nouns come out
// as kNoun.
WordClass unidic_class(const Fields& f) {
  const std::string_view pos = f[0];
  const std::string_view pos2 = f.size() > 1 ? f[1] : std::string_view();
  const std::string_view pos3 = f.size() > 2 ? f[2] : std::string_view();
  if (pos == "名詞") return unidic_noun(pos2, pos3);
  if (pos == "代名詞" || pos == "形状詞") return WordClass::kNoun;
  if (pos == "接頭辞") return WordClass::kPrefix;
  if (pos == "接尾辞") {
    return pos2 == "動詞的" || pos2 == "形容詞的" ? WordClass::kVerbSuffix : WordClass::kSuffix;
  }
  if (pos == "動詞") return pos2 == "非自立可能" ? WordClass::kHelperVerb : WordClass::kVerb;
  if (pos == "形容詞") {
    return pos2 == "非自立可能" ? WordClass::kHelperAdjective : WordClass::kAdjective;
  }
  if (pos == "助詞") {
    if (pos2 == "準体助詞") return WordClass::kNominaliser;
    return pos2 == "接続助詞" ? WordClass::kConjunctiveParticle : WordClass::kParticle;
  }
  if (pos == "助動詞") return WordClass::kAuxiliary;
  if (pos == "補助記号" || pos == "記号" || pos == "空白") return WordClass::kSymbol;
  return WordClass::kOther;
}

// Comparing bytes is enough for whole kana: in valid UTF-8 a character's bytes cannot match from
// the middle of another.
bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool is_verb_class(WordClass c) {
  return c == WordClass::kVerb || c == WordClass::kHelperVerb || c == WordClass::kVerbSuffix;
}

}  // namespace

// Only what the translator reads is kept: the pronunciation of a reading that ends in ハ or ヘ
// (こんにちは), the dictionary form of a verb (する, 思う).
Morpheme morpheme_of(std::string_view surface, std::string_view feature) {
  Morpheme m;
  morpheme_of(surface, feature, m);
  return m;
}

void morpheme_of(std::string_view surface, std::string_view feature, Morpheme& m) {
  m.surface.assign(surface);
  // m may still hold the word before, and assign_field() skips absent values, so everything is
  // reset first. clear() keeps the strings' room for reuse.
  m.reading.clear();
  m.pronunciation.clear();
  m.base.clear();
  m.word_class = WordClass::kUnknown;
  m.blank_before = false;
  m.as_written = false;
  m.kana.clear();
  const Fields f = split_feature(feature);
  if (f.empty()) return;
  // A full UniDic line fills all 21 slots, while IPADIC's has 9. Unknown words of either
  // dictionary have fewer and take the IPADIC branch; with 7 fields or less there is no field 7,
  // so their reading stays empty.
  const bool unidic = f.size() >= 21;
  m.word_class = unidic ? unidic_class(f) : ipadic_class(f);
  assign_field(m.reading, f, unidic ? 20 : 7);
  // For こんにちは the reading コンニチハ ends in ハ, so the pronunciation コンニチワ is kept too; a reading with
  // another ending leaves it empty.
  if (ends_with(m.reading, "ハ") || ends_with(m.reading, "ヘ")) {
    assign_field(m.pronunciation, f, unidic ? 9 : 8);
  }
  if (is_verb_class(m.word_class)) assign_field(m.base, f, unidic ? 10 : 6);
}

namespace {
constexpr unsigned kKnownBits = 12;  // 4096 feature texts remembered
}  // namespace

MorphemeReader::MorphemeReader() : known_(size_t{1} << kKnownBits) {}

// A dictionary's feature text stays at one address, so the address places it; unless it is
// known to last, the text itself decides whether it is the one kept there.
MorphemeReader::Known& MorphemeReader::known(const char* feature, bool lasting) {
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(feature));
  // Multiplying spreads the address over the high bits, and the top 12 of the 64 give a slot from
  // 0 to 4095, which must match the table's size. Two addresses that share a slot replace each
  // other.
  const size_t slot = static_cast<size_t>((address * 0x9E3779B97F4A7C15ull) >> (64 - kKnownBits));
  Known& k = known_[slot];
  // A buffer that is reused can bring another text at the same address; the comparison catches
  // that. With lasting set it is skipped, so the caller's promise is all that guards against a
  // stale entry.
  if (k.address == feature && (lasting || std::strcmp(k.feature.c_str(), feature) == 0)) {
    return k;
  }
  k.feature.assign(feature);
  Morpheme& m = scratch_;
  // The surface is left empty because it belongs to the occurrence, not the feature text; fill()
  // sets it.
  morpheme_of(std::string_view(), k.feature, m);
  k.word_class = m.word_class;
  k.reading_size = static_cast<uint32_t>(m.reading.size());
  k.pronunciation_size = static_cast<uint32_t>(m.pronunciation.size());
  k.text.assign(m.reading);
  k.text += m.pronunciation;
  k.text += m.base;
  decode_utf8(m.reading, k.kana);
  for (char32_t& c : k.kana) c = to_hiragana(c);
  k.address = feature;
  return k;
}

void MorphemeReader::fill(std::string_view surface, const Known& k, Morpheme& m) {
  const std::string_view text = k.text;
  // For する the text is スル, no pronunciation, then する: sizes 6 and 0, so the base starts at byte 6
  // and runs to byte 12.
  const size_t base = k.reading_size + k.pronunciation_size;
  m.surface.assign(surface);
  m.reading.assign(text.substr(0, k.reading_size));
  m.word_class = k.word_class;
  // Most words have neither: nothing is copied then.
  if (k.pronunciation_size != 0 || !m.pronunciation.empty()) {
    m.pronunciation.assign(text.substr(k.reading_size, k.pronunciation_size));
  }
  if (text.size() != base || !m.base.empty()) m.base.assign(text.substr(base));
  m.blank_before = false;
  m.as_written = false;
  m.kana.assign(k.kana);
}

void MorphemeReader::read(std::string_view surface, const char* feature, Morpheme& m) {
  fill(surface, known(feature, false), m);
}

void MorphemeReader::read_lasting(std::string_view surface, const char* feature, Morpheme& m) {
  fill(surface, known(feature, true), m);
}

}  // namespace hapto

#include "translate/morpheme.hh"

#include <vector>

namespace hapto {

namespace {

// Splits a feature line at its commas; a field in double quotes keeps its commas.
std::vector<std::string_view> split_feature(std::string_view f) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= f.size()) {
    if (i < f.size() && f[i] == '"') {
      const size_t close = f.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? f.size() : close;
      out.push_back(f.substr(i + 1, end - i - 1));
      i = f.find(',', end);
      if (i == std::string_view::npos) break;
      ++i;
      continue;
    }
    const size_t comma = f.find(',', i);
    const size_t end = comma == std::string_view::npos ? f.size() : comma;
    out.push_back(f.substr(i, end - i));
    if (comma == std::string_view::npos) break;
    i = comma + 1;
  }
  return out;
}

std::string field(const std::vector<std::string_view>& f, size_t i) {
  if (i >= f.size() || f[i] == "*") return std::string();
  return std::string(f[i]);
}

WordClass ipadic_noun(std::string_view pos1, std::string_view base) {
  if (pos1 == "数") return WordClass::kNumber;
  if (pos1 == "接尾" || pos1 == "特殊") return WordClass::kSuffix;
  if (pos1 == "非自立") {
    return base == "の" || base == "ん" ? WordClass::kNominaliser : WordClass::kFormalNoun;
  }
  if (pos1 == "サ変接続") return WordClass::kSahenNoun;
  return WordClass::kNoun;
}

WordClass ipadic_class(const std::vector<std::string_view>& f) {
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

WordClass unidic_noun(std::string_view pos2, std::string_view pos3) {
  if (pos2 == "数詞") return WordClass::kNumber;
  if (pos2 == "助動詞語幹") return WordClass::kSuffix;
  if (pos3 == "サ変可能" || pos3 == "サ変形状詞可能") return WordClass::kSahenNoun;
  return WordClass::kNoun;
}

WordClass unidic_class(const std::vector<std::string_view>& f) {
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

}  // namespace

Morpheme morpheme_of(std::string_view surface, std::string_view feature) {
  Morpheme m;
  m.surface = std::string(surface);
  const std::vector<std::string_view> f = split_feature(feature);
  if (f.empty()) return m;
  if (f.size() >= 20) {  // UniDic: the kana of the print form is field 20, pronunciation 9
    m.word_class = unidic_class(f);
    m.reading = field(f, 20);
    m.pronunciation = field(f, 9);
    m.base = field(f, 10);
  } else {
    m.word_class = ipadic_class(f);
    m.base = field(f, 6);
    m.reading = field(f, 7);
    m.pronunciation = field(f, 8);
  }
  return m;
}

}  // namespace hapto

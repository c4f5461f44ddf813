#include "translate/word_corrections.hh"

#include <string_view>

namespace hapto {

namespace {

// What comes down from the sky: the subject that makes 降り a form of 降る.
constexpr std::string_view kFalling[] = {"雨",       "雪",     "雹",     "霰",    "霙",
                                         "大雨",     "小雨",   "大雪",   "小雪",  "初雪",
                                         "にわか雨", "みぞれ", "あられ", "ひょう"};

// Loanwords that are one word where they come from, which the dictionary cuts in two.
constexpr std::string_view kOneWordLoans[] = {
    "ティーカップ",     "ティーバッグ",     "ベッドルーム", "バスルーム",
    "ヘッドライン",     "ブックマーク",     "ラップトップ", "カップケーキ",
    "ファイアウォール", "ファイアワークス", "ワードローブ", "スマートフォン",
};

bool is_falling(std::string_view noun) {
  for (std::string_view f : kFalling) {
    if (noun == f) return true;
  }
  return false;
}

// 雨が降り, 雪も降り, 雨の降り: the word before the particle before the verb (an adverb
// between them allowed, as in 雨がまた降り) is rain or snow.
bool falls_from_the_sky(const std::vector<Morpheme>& ms, size_t verb) {
  size_t i = verb;
  if (i > 0 && ms[i - 1].word_class == WordClass::kOther) --i;
  if (i < 2 || ms[i - 1].word_class != WordClass::kParticle) return false;
  const std::string_view particle = ms[i - 1].surface;
  if (particle != "が" && particle != "も" && particle != "は" && particle != "の") return false;
  return is_falling(ms[i - 2].surface);
}

void read_as_falling(Morpheme& m) {
  m.reading = "フリ";
  m.kana = U"ふり";
  m.base = "降る";
  m.pronunciation.clear();
}

// Katakana is U+30A0 to U+30FF: E3 82 A0 to E3 83 BF.
bool starts_with_katakana(std::string_view s) {
  if (s.size() < 3 || static_cast<unsigned char>(s[0]) != 0xE3) return false;
  const auto c1 = static_cast<unsigned char>(s[1]);
  return c1 == 0x83 || (c1 == 0x82 && static_cast<unsigned char>(s[2]) >= 0xA0);
}

// Where the words from first on spell one of the loanwords, how many they are (0 for none).
size_t loan_length(const std::vector<Morpheme>& ms, size_t first, size_t count) {
  const std::string& start = ms[first].surface;
  for (std::string_view loan : kOneWordLoans) {
    if (!loan.starts_with(start) || loan.size() == start.size()) continue;
    size_t at = start.size();
    for (size_t j = first + 1; j < count && at < loan.size(); ++j) {
      const Morpheme& m = ms[j];
      if (m.blank_before || m.as_written || m.reading.empty() ||
          !loan.substr(at).starts_with(m.surface)) {
        break;
      }
      at += m.surface.size();
      if (at == loan.size()) return j - first + 1;
    }
  }
  return 0;
}

// The words after first joined into it: one noun, their readings one after another.
void join_loan(std::vector<Morpheme>& ms, size_t first, size_t n) {
  Morpheme& m = ms[first];
  m.word_class = WordClass::kNoun;
  bool kana = !m.kana.empty();  // else the kana is made from the reading
  for (size_t j = first + 1; j < first + n; ++j) {
    Morpheme& part = ms[j];
    kana = kana && !part.kana.empty();
    m.surface += part.surface;
    m.reading += part.reading;
    m.kana += part.kana;
    part.surface.clear();
    part.reading.clear();
    part.kana.clear();
    part.word_class = WordClass::kSymbol;
  }
  if (!kana) m.kana.clear();
  m.pronunciation.clear();
  m.base.clear();
}

}  // namespace

void correct_words(std::vector<Morpheme>& ms, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    Morpheme& m = ms[i];
    if (m.as_written || m.surface.empty()) continue;
    const std::string_view surface = m.surface;  // compared by size first
    if (surface == "降り" && std::string_view(m.base) == "降りる" && falls_from_the_sky(ms, i)) {
      read_as_falling(m);
      continue;
    }
    if (m.word_class != WordClass::kNoun || m.reading.empty() || !starts_with_katakana(surface)) {
      continue;
    }
    if (const size_t n = loan_length(ms, i, count); n > 1) {
      join_loan(ms, i, n);
      i += n - 1;
    }
  }
}

}  // namespace hapto

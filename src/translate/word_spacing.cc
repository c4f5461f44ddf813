#include "translate/word_spacing.hh"

#include <algorithm>

#include "translate/kana_cells.hh"
#include "translate/word_cells.hh"
#include "translate/written_kana.hh"

namespace hapto {

namespace {

using C = WordClass;

// The ASCII form of a digit, comma or full stop at s[i] (ASCII or full-width), 0 for any other
// character; len gets its length in bytes. Read from the bytes: this runs for every word.
char number_char(std::string_view s, size_t i, size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  len = 1;
  if ((c >= '0' && c <= '9') || c == ',' || c == '.') return static_cast<char>(c);
  // Full-width ０-９ (EF BC 90-99), ， (EF BC 8C) and ． (EF BC 8E).
  if (c != 0xEF || i + 2 >= s.size() || static_cast<unsigned char>(s[i + 1]) != 0xBC) return 0;
  const auto c2 = static_cast<unsigned char>(s[i + 2]);
  len = 3;
  if (c2 >= 0x90 && c2 <= 0x99) return static_cast<char>('0' + (c2 - 0x90));
  return c2 == 0x8C ? ',' : c2 == 0x8E ? '.' : 0;
}

// Digits, with , or . between digits (12,345 and 3.14 as one word of the analyser).
bool is_digits(std::string_view s) {
  for (size_t i = 0, len = 0; i < s.size(); i += len) {
    const char n = number_char(s, i, len);
    const bool inner = i > 0 && i + len < s.size();
    if ((n < '0' || n > '9') && !(inner && (n == ',' || n == '.'))) return false;
  }
  return !s.empty();
}

// A number is written as printed: no reading.
void set_number(Morpheme& m) {
  m.word_class = C::kNumber;
  m.reading.clear();
  m.kana.clear();
}

// A morpheme joined into the number before it: nothing is left of it to write, so the spacing
// passes over it as over no word. Its strings keep their room.
void absorb(Morpheme& m) {
  m.surface.clear();
  m.reading.clear();
  m.kana.clear();
  m.word_class = C::kSymbol;
}

bool is_separator(std::string_view s) {
  if (s.size() == 1) return s[0] == ',' || s[0] == '.';
  return s == "，" || s == "．";
}

// The analyser cuts 12,345 and 3.14 at the separator; the number is one word. Works on the
// first count morphemes in place: those joined into the number before them are left empty.
void join_numbers(std::vector<Morpheme>& ms, size_t count) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t last = kNone;  // the last morpheme kept, and whether it is a number
  bool last_digits = false;
  for (size_t i = 0; i < count; ++i) {
    const std::string& s = ms[i].surface;
    const bool digits = is_digits(s);
    if (last_digits && !digits && is_separator(s) && i + 1 < count &&
        is_digits(ms[i + 1].surface) && !ms[i].blank_before && !ms[i + 1].blank_before) {
      ms[last].surface += s;
      ms[last].surface += ms[i + 1].surface;
      absorb(ms[i]);
      absorb(ms[++i]);
      continue;
    }
    // Some dictionaries give each digit a word of its own.
    if (last_digits && digits && !ms[i].blank_before) {
      ms[last].surface += s;
      absorb(ms[i]);
      continue;
    }
    if (last_digits) set_number(ms[last]);
    last = i;
    last_digits = digits;
  }
  if (last_digits) set_number(ms[last]);
}

bool is_opening(std::u32string_view t) {
  return !t.empty() && (t[0] == U'「' || t[0] == U'（' || t[0] == U'(' || t[0] == U'『');
}

bool is_nounish(C c) {
  return c == C::kNoun || c == C::kSahenNoun || c == C::kNumber;
}

bool is_verbish(C c) {
  return c == C::kVerb || c == C::kHelperVerb || c == C::kVerbSuffix || c == C::kAdjective ||
         c == C::kHelperAdjective || c == C::kAuxiliary;
}

// Morae for the compound rule; a word that is not kana counts as long.
int morae(std::u32string_view t) {
  for (char32_t c : t) {
    if (!is_kana(c)) return 2;
  }
  return mora_count(t);
}

struct Side {
  const Morpheme* m;
  std::u32string_view text;
};

bool joins_symbol(const Side& cur) {
  return !is_opening(cur.text);
}

// Whether the word cur is written joined to the word before it.
bool joins(const Side& prev, const Side& cur) {
  const C p = prev.m->word_class;
  const C c = cur.m->word_class;
  if (cur.m->blank_before) return false;
  if (p == C::kPrefix || is_opening(prev.text) || prev.text.back() == U'・') return true;
  if (c == C::kSymbol) return joins_symbol(cur);
  switch (c) {
    case C::kSuffix:
    case C::kVerbSuffix:
    case C::kParticle:
    case C::kConjunctiveParticle:
    case C::kAuxiliary:
    case C::kNominaliser:
      return true;
    default:
      break;
  }
  const bool after_te = p == C::kConjunctiveParticle && (prev.text == U"て" || prev.text == U"で");
  const std::string_view base = cur.m->base;
  const bool suru = base == "する" || base == "為る";
  if ((c == C::kVerb || c == C::kHelperVerb) && suru && p == C::kSahenNoun) return true;
  if (c == C::kHelperVerb) return !after_te && is_verbish(p);
  if (c == C::kHelperAdjective) return !after_te && p != C::kParticle;
  if (p == C::kNumber && (c == C::kNoun || c == C::kSahenNoun)) return true;  // 5えん, 3にん
  if (is_nounish(c) && is_nounish(p) && c != C::kNumber && p != C::kNumber) {
    return morae(prev.text) < 2 || morae(cur.text) < 2;
  }
  return false;
}

char32_t last_kana(std::u32string_view t) {
  return !t.empty() && is_kana(t.back()) ? t.back() : 0;
}

// The words of the first n morphemes, numbers already joined, into out; returns how many.
// The words of out after them are spare, kept for their room.
size_t space_words(const std::vector<Morpheme>& all, size_t n, std::vector<SpacedWord>& out) {
  // The words already in out are written over, not made again: their text keeps its room.
  size_t used = 0;
  const Morpheme* prev = nullptr;
  size_t prev_size = 0;  // the kana of prev: the end of the last word, so long
  for (size_t i = 0; i < n; ++i) {
    const Morpheme& m = all[i];
    // The kana is written where a new word would start, and moved only when it joins.
    if (used == out.size()) out.emplace_back();
    std::u32string& text = out[used].text;
    written_kana(m, used == 0 ? 0 : last_kana(out[used - 1].text), text);
    if (text.empty()) continue;
    if (prev != nullptr) {
      std::u32string& word = out[used - 1].text;
      const std::u32string_view before = std::u32string_view(word).substr(word.size() - prev_size);
      if (joins({prev, before}, {&m, text})) {
        word += text;
        prev = &m;
        prev_size = text.size();
        continue;
      }
    }
    out[used].blanks_before = used == 0 ? 0 : 1;
    ++used;
    prev = &m;
    prev_size = text.size();
  }
  return space_punctuation(out, used);
}

}  // namespace

std::vector<SpacedWord> spaced_words(std::vector<Morpheme> ms) {
  std::vector<SpacedWord> out;
  spaced_words(ms, out);
  return out;
}

void spaced_words(std::vector<Morpheme>& ms, std::vector<SpacedWord>& out) {
  join_numbers(ms, ms.size());
  out.resize(space_words(ms, ms.size(), out));
  std::erase_if(ms, [](const Morpheme& m) { return m.surface.empty(); });
}

size_t spaced_words(std::vector<Morpheme>& ms, size_t count, std::vector<SpacedWord>& out) {
  join_numbers(ms, count);
  return space_words(ms, count, out);
}

std::vector<SpacedWord> kana_words(std::u32string_view line) {
  std::vector<SpacedWord> out;
  int blanks = 0;
  bool in_word = false;
  for (char32_t c : line) {
    if (c == U' ' || c == U'　' || c == U'\t') {
      ++blanks;
      in_word = false;
      continue;
    }
    if (!in_word) {
      out.push_back({std::u32string(), out.empty() ? 0 : blanks});
      in_word = true;
      blanks = 0;
    }
    out.back().text += c;
  }
  space_punctuation(out);
  return out;
}

void space_punctuation(std::vector<SpacedWord>& words) {
  words.resize(space_punctuation(words, words.size()));
}

size_t space_punctuation(std::vector<SpacedWord>& words, size_t count) {
  for (size_t w = 0; w < count; ++w) {
    std::u32string& t = words[w].text;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      if (blanks_after(t[i]) > 0 && !is_closing(t[i + 1])) {
        // The rest goes into a spare word moved up behind this one, or a new one.
        const auto next = words.begin() + static_cast<std::ptrdiff_t>(w + 1);
        if (count == words.size()) {
          words.insert(next, SpacedWord{});
        } else {
          const auto spare = words.begin() + static_cast<std::ptrdiff_t>(count);
          std::rotate(next, spare, spare + 1);
        }
        ++count;
        std::u32string& now = words[w].text;  // the words may have moved
        words[w + 1].text.assign(now, i + 1);
        words[w + 1].blanks_before = 0;
        now.resize(i + 1);
        break;
      }
    }
    const std::u32string& now = words[w].text;
    if (w + 1 < count && !now.empty()) {
      words[w + 1].blanks_before = std::max(words[w + 1].blanks_before, blanks_after(now.back()));
    }
  }
  return count;
}

}  // namespace hapto

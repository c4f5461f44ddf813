/*
 * Turns Japanese text into braille cells, either as a whole text laid out in pages or as one
 * sentence on a single line. Each line is first cut into words: braille kana directly, print
 * through the analyser, with the user dictionary's words taken out beforehand and corrections made
 * afterwards. The words then become cells, which the layout places on lines. The morpheme and word
 * buffers are members overwritten by every line, so the counts kept beside them, not their sizes,
 * say what is current. Print needs the analyser loaded before any line is analysed.
 */
#include "translate/print_translator.hh"

#include <algorithm>

#include "translate/print_text.hh"
#include "translate/word_corrections.hh"
#include "translate/word_spacing.hh"

namespace hapto {

PrintTranslator::PrintTranslator(std::vector<std::string> analyser_options)
    : options_(std::move(analyser_options)) {}

PrintTranslator::~PrintTranslator() = default;

bool PrintTranslator::load_analyser() {
  if (!tried_) {
    // Set before the attempt, so a failed load is not tried again: later calls return false and
    // the first error text stays.
    tried_ = true;
    analyser_ = Analyser::load(options_, analyser_error_);
  }
  return analyser_ != nullptr;
}

// The analyser's words of a line into morphemes_ (the first morpheme_count_ of them), with
// the user dictionary's words cut out first so that they keep their own reading whatever the
// analyser would make of them.
void PrintTranslator::analyse(std::string_view line) {
  std::vector<Morpheme>& out = morphemes_;
  if (user_.empty()) {
    morpheme_count_ = analyser_->analyse(line, out, 0);
    correct_words(out, morpheme_count_);
    return;
  }
  size_t used = 0;
  size_t start = 0;
  size_t pos = 0;
  while (pos < line.size()) {
    const std::string* reading = nullptr;
    const size_t n = user_.match(line, pos, reading);
    if (n == 0) {
      // Steps over a whole UTF-8 character, continuation bytes (10xxxxxx) included, so an entry is
      // matched only where a character starts.
      ++pos;
      while (pos < line.size() && (static_cast<unsigned char>(line[pos]) & 0xC0) == 0x80) ++pos;
      continue;
    }
    // The text since the last entry is analysed by itself and stored from index used on, which
    // keeps the morphemes in line order.
    used = analyser_->analyse(line.substr(start, pos - start), out, used);
    if (used == out.size()) out.emplace_back();
    Morpheme& m = out[used++];
    morpheme_of(std::string_view(), std::string_view(), m);
    m.surface.assign(line.substr(pos, n));
    m.reading.assign(*reading);
    m.word_class = WordClass::kNoun;
    m.as_written = true;
    // Taken from the whole line, because the pieces around the entry are analysed apart from it.
    m.blank_before = pos > 0 && (line[pos - 1] == ' ' || line[pos - 1] == '\t');
    pos += n;
    start = pos;
  }
  morpheme_count_ = analyser_->analyse(line.substr(start), out, used);
  correct_words(out, morpheme_count_);
}

void PrintTranslator::translate(std::string_view utf8, bool kana, const LayoutFormat& f,
                                Translation& out) {
  out = Translation();
  LineLayout layout(f);
  // At least 1, as the page and line of a missing character are found by dividing by it.
  const int lpp = std::max(1, f.lines_per_page);
  std::vector<LaidWord> laid;
  std::vector<int> word_lines;
  int text_line = 0;
  size_t pos = 0;
  // An empty text still goes round once and lays out one empty paragraph. A final LF adds no
  // paragraph, while an empty line in between does: "a\n\nb" gives three.
  while (pos < utf8.size() || (pos == 0 && utf8.empty())) {
    size_t end = utf8.find('\n', pos);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    ++text_line;
    size_t n = 0;
    if (kana) {
      words_ = kana_words(decode_utf8(line));
      n = words_.size();
    } else {
      analyse(line);
      n = spaced_words(morphemes_, morpheme_count_, words_);
    }
    // The laid words of the lines before are written over, and those after the line's own
    // kept: their cells keep their room.
    if (laid.size() < n) laid.resize(n);
    for (size_t i = 0; i < n; ++i) {
      cells_of_word(words_[i].text, laid[i].cells);
      laid[i].blanks_before = words_[i].blanks_before;
    }
    word_lines.clear();
    // Only the first n words belong to this line; laid may still hold more from a longer one.
    layout.paragraph(std::span<const LaidWord>(laid.data(), n), word_lines);
    for (size_t i = 0; i < n; ++i) {
      for (char32_t c : laid[i].cells.missing) {
        const int l = word_lines[i];
        out.missing.push_back({l / lpp + 1, l % lpp + 1, text_line, c});
      }
    }
    if (utf8.empty()) break;
  }
  out.pages = layout.take_pages();
}

bool PrintTranslator::translate_print(std::string_view utf8, const LayoutFormat& f,
                                      Translation& out) {
  if (!load_analyser()) return false;
  translate(utf8, false, f, out);
  return true;
}

void PrintTranslator::translate_kana(std::string_view utf8, const LayoutFormat& f,
                                     Translation& out) {
  translate(utf8, true, f, out);
}

bool PrintTranslator::translate_sentence(std::string_view utf8, bool kana, std::string& cells,
                                         std::u32string& missing) {
  cells.clear();
  missing.clear();
  if (!kana && !load_analyser()) return false;
  size_t n = 0;
  if (kana) {
    words_ = kana_words(decode_utf8(utf8));
    n = words_.size();
  } else {
    analyse(utf8);
    n = spaced_words(morphemes_, morpheme_count_, words_);
  }
  for (size_t i = 0; i < n; ++i) {
    const SpacedWord& w = words_[i];
    WordCells c = cells_of_word(w.text);
    // Blanks go only between cells already written and a word that has cells, so the sentence
    // never starts with a word's blanks, and a word without cells leaves no gap.
    if (!cells.empty() && !c.cells.empty()) cells.append(static_cast<size_t>(w.blanks_before), ' ');
    cells += c.cells;
    missing += c.missing;
  }
  return true;
}

}  // namespace hapto

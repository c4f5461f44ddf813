/*
 * Writes one word as ASCII braille cells, with a parallel string that marks the cells a line may
 * break before. A writer goes through the word once, choosing by the current character whether a
 * number, a letter run, a kana run or a symbol follows, and each of these moves the shared
 * position past what it used. Characters without a braille form are collected as they stood in the
 * word.
 */
#include "translate/word_cells.hh"

#include "translate/kana_cells.hh"

namespace hapto {

namespace {

bool is_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

bool is_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool is_upper(char32_t c) {
  return c >= U'A' && c <= U'Z';
}

// Needs a digit: 1 to 9 give A to I, and 0 gives J.
char digit_cell(char32_t c) {
  return c == U'0' ? 'J' : static_cast<char>('A' + (c - U'1'));
}

// The cell of a punctuation mark or bracket, 0 for none.
const char* symbol_cells(char32_t c) {
  switch (c) {
    case U'。':
    case U'.':
      return "4";
    case U'、':
    case U',':
      return ";";
    case U'?':
      return "5";
    case U'!':
      return "6";
    case U'・':
      return "\"";
    case U'「':
    case U'」':
      return "-";
    case U'(':
    case U')':
      return "7";
    case U'…':
      return "111";
    case U'‥':
      return "11";
    default:
      return nullptr;
  }
}

class WordWriter {
 public:
  WordWriter(std::u32string_view w, WordCells& out) : w_(w), out_(out) {
    out_.cells.clear();
    out_.breaks.clear();
    out_.missing.clear();
  }

  void run() {
    while (i_ < w_.size()) {
      const char32_t c = narrow(w_[i_]);
      if (is_digit(c)) {
        number();
      } else if (is_letter(c)) {
        letters();
      } else if (is_kana(c)) {
        kana();
      } else if (const char* s = symbol_cells(c)) {
        unit(s);
        ++i_;
      } else {
        out_.missing += w_[i_];
        ++i_;
      }
    }
  }

 private:
  // Cells that a line may not split, put after a break.
  void unit(std::string_view cells) {
    // "111" gets the break marks 1, 0, 0: a line may end before the three cells but not among
    // them.
    for (size_t k = 0; k < cells.size(); ++k) {
      out_.cells += cells[k];
      out_.breaks += k == 0 ? '\1' : '\0';
    }
  }

  // "1,234.5" becomes #A'BCD1E. A separator counts only with a digit after it and shares that
  // digit's unit, so no line break parts the two; otherwise it ends the number and is written as
  // punctuation.
  void number() {
    const char first[2] = {'#', digit_cell(narrow(w_[i_++]))};
    unit(std::string_view(first, 2));
    while (i_ < w_.size()) {
      const char32_t c = narrow(w_[i_]);
      if (is_digit(c)) {
        const char d = digit_cell(c);
        unit(std::string_view(&d, 1));
        ++i_;
      } else if ((c == U',' || c == U'.') && i_ + 1 < w_.size() && is_digit(narrow(w_[i_ + 1]))) {
        const char pair[2] = {c == U',' ? '\'' : '1', digit_cell(narrow(w_[i_ + 1]))};
        unit(std::string_view(pair, 2));
        i_ += 2;
      } else {
        break;
      }
    }
    // The kana of these two rows have the same cells as the digits and would read on as part of
    // the number.
    if (i_ < w_.size() && is_kana(w_[i_]) && is_a_or_ra_row(w_[i_])) connector();
  }

  // "AB" becomes ;,,AB with one double sign for the run, while "Ab" becomes ;,AB and "aB" becomes
  // ;A,B, each capital with its own sign. A lone "A" is ;,A. The signs share a unit with their
  // letter, so a line never ends on one.
  void letters() {
    size_t end = i_;
    bool all_upper = true;
    while (end < w_.size() && is_letter(narrow(w_[end]))) {
      all_upper = all_upper && is_upper(narrow(w_[end]));
      ++end;
    }
    const bool whole_run = all_upper && end - i_ >= 2;  // two capital signs: all capitals
    const std::string head = whole_run ? ";,," : ";";
    for (bool first = true; i_ < end; ++i_, first = false) {
      const char32_t c = narrow(w_[i_]);
      std::string cells = first ? head : std::string();
      if (is_upper(c) && !whole_run) cells += ',';
      cells += static_cast<char>(is_upper(c) ? c : c - U'a' + U'A');
      unit(cells);
    }
    // Unlike after a number, any kana needs the connector here, or its cells would read as more
    // letters.
    if (i_ < w_.size() && is_kana(w_[i_])) connector();
  }

  // The connector stays with the cell before it: a line never starts with it.
  void connector() {
    out_.cells += '-';
    out_.breaks += '\0';
  }

  void kana() {
    const size_t end = append_kana_run(w_, i_, out_.cells, out_.breaks);
    // Nothing was taken at this character, so it is recorded and stepped over here; without that
    // step run would never end.
    if (end == i_) {
      out_.missing += w_[i_++];
      return;
    }
    i_ = end;
  }

  std::u32string_view w_;
  size_t i_ = 0;
  WordCells& out_;
};

}  // namespace

WordCells cells_of_word(std::u32string_view word) {
  WordCells out;
  WordWriter(word, out).run();
  return out;
}

void cells_of_word(std::u32string_view word, WordCells& out) {
  WordWriter(word, out).run();
}

}  // namespace hapto

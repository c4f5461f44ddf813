#pragma once
#include <span>
#include <string>
#include <vector>

#include "translate/word_cells.hh"

namespace hapto {

// The page a translation is laid out for.
struct LayoutFormat {
  int line_width = 32;
  int lines_per_page = 18;
  int indent = 2;  // blank cells at the start of a paragraph
};

// A word ready for the layout: its cells and the blanks before it inside a line.
struct LaidWord {
  WordCells cells;
  int blanks_before = 0;
};

// Lays paragraphs out into lines of cells: a paragraph starts a new line with its indent;
// a line breaks between words, at the last word that fits, and the blanks there go; a word
// longer than a line alone starts a line and is broken where its cells allow. Keeps, for each
// word, the line (0-based, over the whole text) its first cell went to.
class LineLayout {
 public:
  explicit LineLayout(const LayoutFormat& f);

  // Appends one paragraph; word_lines gets the line of each of its words.
  void paragraph(std::span<const LaidWord> words, std::vector<int>& word_lines);
  // The lines so far grouped into pages of lines_per_page lines (at least one page).
  std::vector<std::vector<std::string>> pages() const;
  // The same, the lines moved out rather than copied: the layout is empty after.
  std::vector<std::vector<std::string>> take_pages();
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void put_long_word(const WordCells& w, std::string& line);
  void end_line(std::string& line);

  LayoutFormat format_;
  std::vector<std::string> lines_;
};

}  // namespace hapto

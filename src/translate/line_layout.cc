/*
 * Fills lines of cells word by word and cuts the finished lines into pages. paragraph() builds one
 * line at a time in a local string, end_line() moves each full one into lines_, and
 * put_long_word() breaks up a word too wide for a line. lines_ grows over successive paragraphs,
 * so the line numbers handed out count from the start of the text until take_pages() empties it.
 */
#include "translate/line_layout.hh"

#include <algorithm>

namespace hapto {

LineLayout::LineLayout(const LayoutFormat& f) : format_(f) {
  // The width is settled first because the indent's upper bound depends on it: a width of 0
  // becomes 1, and the indent then 0. At least one cell of every line stays free for text, and
  // take_pages() can divide by lines_per_page.
  format_.line_width = std::max(1, format_.line_width);
  format_.lines_per_page = std::max(1, format_.lines_per_page);
  format_.indent = std::clamp(format_.indent, 0, format_.line_width - 1);
}

void LineLayout::end_line(std::string& line) {
  // No blank at a line's end.
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // The move takes the line's buffer along; the clear makes the string certainly empty for the
  // next line.
  lines_.push_back(std::move(line));
  line.clear();
}

// Called with a line that holds at most the indent. Each turn takes at least one cell, so the loop
// ends, and the last piece stays in line for the next word to follow.
void LineLayout::put_long_word(const WordCells& w, std::string& line) {
  const size_t width = static_cast<size_t>(format_.line_width);
  size_t i = 0;
  while (i < w.cells.size()) {
    // With width 32 and an indent of 2 the first piece has room for 30 cells, later ones for 32.
    const size_t room = width - std::min(width - 1, line.size());
    size_t end = std::min(w.cells.size(), i + room);
    if (end < w.cells.size()) {
      // Back to a cell the word may break before; a unit wider than a line is cut anyway.
      size_t b = end;
      while (b > i + 1 && w.breaks[b] == '\0') --b;
      if (w.breaks[b] != '\0') end = b;
    }
    line.append(w.cells, i, end - i);
    i = end;
    if (i < w.cells.size()) end_line(line);
  }
}

void LineLayout::paragraph(std::span<const LaidWord> words, std::vector<int>& word_lines) {
  const size_t width = static_cast<size_t>(format_.line_width);
  std::string line(static_cast<size_t>(format_.indent), ' ');
  bool line_has_word = false;
  for (const LaidWord& w : words) {
    const size_t n = w.cells.cells.size();
    if (n == 0) {  // nothing but characters without a braille form
      // Such a word gets the line being filled and leaves no trace in it: its blanks are dropped,
      // and line_has_word stays as it was.
      word_lines.push_back(static_cast<int>(lines_.size()));
      continue;
    }
    if (line_has_word) {
      const size_t gap = static_cast<size_t>(std::max(0, w.blanks_before));
      if (line.size() + gap + n <= width) {
        line.append(gap, ' ');
      } else {
        end_line(line);
      }
    }
    // Taken after a possible end_line(), so that it names the line of the word's first cell even
    // when the word runs on over several.
    word_lines.push_back(static_cast<int>(lines_.size()));
    if (line.capacity() < width) line.reserve(width);  // one allocation a line
    if (line.size() + n <= width) {
      line += w.cells.cells;
    } else {
      put_long_word(w.cells, line);
    }
    line_has_word = true;
  }
  end_line(line);  // an empty paragraph is an empty line
}

std::vector<std::vector<std::string>> LineLayout::pages() const {
  std::vector<std::vector<std::string>> out(1);
  for (const std::string& l : lines_) {
    // A page is opened only when a line needs it: 36 lines at 18 a page give two pages, with no
    // empty third.
    if (out.back().size() == static_cast<size_t>(format_.lines_per_page)) out.emplace_back();
    out.back().push_back(l);
  }
  return out;
}

std::vector<std::vector<std::string>> LineLayout::take_pages() {
  std::vector<std::vector<std::string>> out(1);
  const size_t lpp = static_cast<size_t>(format_.lines_per_page);
  out.reserve(lines_.size() / lpp + 1);
  for (std::string& l : lines_) {
    if (out.back().size() == lpp) out.emplace_back();
    if (out.back().empty()) out.back().reserve(lpp);
    out.back().push_back(std::move(l));
  }
  lines_.clear();
  return out;
}

}  // namespace hapto

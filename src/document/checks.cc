#include "document/checks.hh"

#include <cstring>
#include <string>

#include "document/page_counter.hh"
#include "document/whole_line.hh"

namespace hapto {
namespace {

// Page count as the list reports it: a last line without an ending is not counted.
int counted_pages(Document& doc, const DocRules& rules) {
  locate_position(doc, rules, -1);
  return doc.cur.line > 0 ? doc.cur.page + 1 : doc.cur.page;
}

// Removes the blank before each occurrence of end in line, one blank at a time.
int32_t drop_blanks_before(std::string& line, char end) {
  const char pair[2] = {' ', end};
  int32_t n = 0;
  for (size_t at; (at = line.find(std::string_view(pair, 2))) != std::string::npos;) {
    line.erase(at, 1);
    ++n;
  }
  return n;
}

}  // namespace

WidePages list_wide_pages(Document& doc, const DocRules& rules) {
  FileStream& work = doc.work;
  const int64_t p = work.tell();
  WidePages out;
  out.page_count = counted_pages(doc, rules);
  work.seek(kBodyStart);
  int64_t page = 0, line = 0, reported = -1;
  std::string text;
  while (read_whole_line(work, text)) {
    // The line's cells: up to its ending; a line ended by a form feed counts for the next page.
    size_t end = text.find('\f');
    if (end != std::string::npos) {
      ++page;
      line = 0;
    } else {
      end = text.find('\n');
      if (end != std::string::npos) ++line;
    }
    if (end != std::string::npos) text.resize(end);
    if (size_t cr = text.find('\r'); cr != std::string::npos) text.resize(cr);
    if (rules.lines_per_page > 0 && rules.lines_per_page < line) {
      ++page;
      line = 1;
    }
    const size_t cells = static_cast<size_t>(cell_count(text.c_str()));
    const size_t width = rules.line_width < 0 ? 0 : static_cast<size_t>(rules.line_width);
    if (cells > width) {
      size_t i = width;
      while (i < cells && text[i] == ' ') ++i;
      // Only an overflow of something other than blanks makes the line wide.
      if (i<cells&& static_cast<unsigned char>(text[i])> 0x20 && page != reported) {
        out.pages.push_back(static_cast<int>(page + 1));
        reported = page;
      }
    }
  }
  locate_position(doc, rules, static_cast<int32_t>(p));
  return out;
}

BlanksRemoved remove_line_end_blanks(Document& doc, const DocRules& rules) {
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  CursorState& cur = doc.cur;
  const int16_t P = cur.page, L = cur.line;
  scratch.set_length(0);
  work.seek(kBodyStart);
  BlanksRemoved out;
  std::string line;
  while (read_whole_line(work, line)) {
    out.removed += drop_blanks_before(line, '\r');
    out.removed += drop_blanks_before(line, '\n');
    scratch.write(line);
  }
  scratch.flush();
  if (out.removed > 0 && !rules.read_only) {
    rejoin_tail(doc, rules, kBodyStart);
    out.changed = true;
  }
  scratch.set_length(0);

  // Back to the old page and line, each compared on its own.
  PageCounter at;
  bool hit = false;
  const int64_t offset = count_until(
      work, rules.lines_per_page, at,
      [&](const PageCounter& c) { return c.page >= P && c.line >= L; }, &hit);
  cur.page = static_cast<int16_t>(at.page);
  cur.line = static_cast<int16_t>(at.line);
  cur.column = 0;
  cur.line_start = static_cast<int32_t>(offset - at.column);
  work.seek(cur.line_start);
  return out;
}

}  // namespace hapto

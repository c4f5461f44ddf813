#include "document/marks.hh"

#include "document/page_counter.hh"

namespace hapto {

PositionMark mark_of(const CursorState& cur) {
  return {cur.page, cur.line, cur.column};
}

bool go_to_mark(Document& doc, const DocRules& rules, const PositionMark& mark) {
  FileStream& work = doc.work;
  CursorState& cur = doc.cur;
  PageCounter at;
  bool hit = false;
  const int64_t offset = count_until(
      work, rules.lines_per_page, at,
      [&](const PageCounter& c) {
        return c.page >= mark.page && c.line >= mark.line && c.column >= mark.column;
      },
      &hit);
  cur.page = static_cast<int16_t>(at.page);
  cur.line = static_cast<int16_t>(at.line);
  cur.column = static_cast<int16_t>(at.column);
  // The edit screen loads the line at the file position: even past the end it must be a line
  // start, or a last line without an ending would be taken up from its middle.
  cur.line_start = static_cast<int32_t>(offset - at.column);
  work.seek(cur.line_start);
  return hit;
}

}  // namespace hapto

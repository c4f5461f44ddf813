#include "document/marks.hh"

namespace hapto {

PositionMark mark_of(const CursorState& cur) {
  return {cur.page, cur.line, cur.column};
}

bool go_to_mark(Document& doc, const DocRules& rules, const PositionMark& mark) {
  FileStream& work = doc.work;
  CursorState& cur = doc.cur;
  BodyPlace at;
  const bool hit = find_place(work, rules.lines_per_page, {mark.page, mark.line, mark.column}, &at);
  cur.page = static_cast<int16_t>(at.page);
  cur.line = static_cast<int16_t>(at.line);
  cur.column = static_cast<int16_t>(at.column);
  // The edit screen loads the line at the file position: even past the end it must be a line
  // start, or a last line without an ending would be taken up from its middle.
  cur.line_start = static_cast<int32_t>(at.offset - at.column);
  work.seek(cur.line_start);
  return hit;
}

}  // namespace hapto

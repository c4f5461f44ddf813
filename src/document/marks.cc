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
  int64_t offset = kBodyStart;
  auto reached = [&] {
    return at.page >= mark.page && at.line >= mark.line && at.column >= mark.column;
  };
  bool hit = reached();
  work.seek(kBodyStart);
  if (!hit) {
    work.scan_blocks([&](const char* data, size_t n, int64_t off) {
      for (size_t i = 0; i < n; ++i) {
        at.count(static_cast<unsigned char>(data[i]), rules.lines_per_page);
        if (reached()) {
          hit = true;
          offset = off + static_cast<int64_t>(i) + 1;
          return false;
        }
      }
      offset = off + static_cast<int64_t>(n);
      return true;
    });
  }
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

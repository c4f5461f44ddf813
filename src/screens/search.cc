#include "screens/search.hh"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/editor.hh"
#include "common/constants.hh"
#include "document/document.hh"

namespace hapto {
namespace {

// A search line: the bytes up to and including the next LF, at most size - 1 of them, then a
// 0 byte. An FF does not end it, so a line that ends a page is searched with the next one.
int read_search_line(FileStream& f, char* buf, int size) {
  return static_cast<int>(f.read_through(buf, static_cast<size_t>(size), '\n'));
}

struct Pattern {
  const char* text;
  int length;
};

Pattern search_pattern_of(const Editor& ed) {
  const char* p = ed.search_pattern.data();
  return {p, static_cast<int>(strnlen(p, kPatternSize - 1))};
}

bool matches_at(const char* line, const Pattern& pat, int at) {
  return std::memcmp(line + at, pat.text, static_cast<size_t>(pat.length)) == 0;
}

// First occurrence starting at or after from; -1 for none.
int first_occurrence(const char* line, int len, const Pattern& pat, int from) {
  // The library's search looks for the first byte with memchr: one pass over a line that
  // holds nothing, instead of a comparison at every place.
  const std::string_view text(line, static_cast<size_t>(std::max(len, 0)));
  const size_t at = text.find(std::string_view(pat.text, static_cast<size_t>(pat.length)),
                              static_cast<size_t>(std::max(from, 0)));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Last occurrence starting at or before b; -1 for none.
int last_occurrence(const char* line, int len, const Pattern& pat, int b) {
  for (int at = std::min(b, len - pat.length); at >= 0; --at) {
    if (matches_at(line, pat, at)) return at;
  }
  return -1;
}

void report_hit(Editor& ed) {
  if (ed.device_active()) ed.show_reading(1, 0);
  ed.position_report();
}

}  // namespace

void search_forward(Editor& ed) {
  const Pattern pat = search_pattern_of(ed);
  if (pat.length == 0) return;
  CursorState& cur = ed.doc.cur;
  FileStream& work = ed.doc.work;
  char* line = cur.line_buffer;
  const int32_t s = static_cast<int32_t>(work.tell());
  // The cursor's own place, for a failure: a skipped hit below resets the column.
  const int16_t cursor_column = cur.column;
  bool first = true;
  for (;;) {
    const int32_t q = static_cast<int32_t>(work.tell());
    const int len = read_search_line(work, line, kLineBufferSize);
    if (len == 0) break;
    const int from = first && cur.column != 0 ? cur.column : 0;
    const int i = first_occurrence(line, len, pat, from);
    if (i < 0) {
      first = false;
      continue;
    }
    const int32_t m = q + i;
    work.seek(m);
    locate_position(ed.doc, ed.rules(), m);
    const int16_t restriction = ed.settings.search_restriction;
    if ((restriction == 1 && cur.line == 0) || (restriction == 2 && cur.line != 0)) {
      // The rest of this search line is not searched.
      read_search_line(work, line, kLineBufferSize);
      cur.column = 0;
      first = true;
      continue;
    }
    report_hit(ed);
    return;
  }
  const int32_t m = s + cursor_column;
  ed.show_message(msg::kNotFound);
  work.seek(m);
  locate_position(ed.doc, ed.rules(), m);
}

void search_backward(Editor& ed) {
  const Pattern pat = search_pattern_of(ed);
  if (pat.length == 0) return;
  CursorState& cur = ed.doc.cur;
  FileStream& work = ed.doc.work;
  char* line = cur.line_buffer;
  const int32_t s = static_cast<int32_t>(work.tell());
  int32_t m = -1;
  // Start of the part of the document searched so far. A search line read from the line
  // before an FF runs on into that part; occurrences there were already passed over.
  int32_t searched_from = s;
  int32_t q = s;
  {
    const int len = read_search_line(work, line, kLineBufferSize);
    work.seek(q);
    const int i = last_occurrence(line, len, pat, std::min<int>(cur.column, len));
    if (i >= 0) m = q + i;
  }
  while (m < 0 && q > kBodyStart) {
    if (previous_line(ed.doc, q) == 1) break;
    const int32_t before = q;
    q = static_cast<int32_t>(work.tell());
    if (q >= before) break;  // not at a line start: nothing earlier can be reached safely
    const int len = read_search_line(work, line, kLineBufferSize);
    if (len == 0) break;
    work.seek(q);
    const int i = last_occurrence(line, len, pat, std::min(len, searched_from - q - 1));
    if (i >= 0) m = q + i;
    searched_from = q;
  }
  const bool found = m >= 0;
  if (!found) {
    m = s + cur.column;
    ed.show_message(msg::kNotFound);
  }
  cur.saved_column = cur.column;
  work.seek(m);
  locate_position(ed.doc, ed.rules(), m);
  if (!found) {
    cur.column = cur.saved_column;
    return;
  }
  report_hit(ed);
}

ScreenPass search_screen(Editor& ed) {
  LoopState& lp = ed.loop;
  if (lp.help_request != 0) return ScreenPass::kDone;
  if (lp.search_pass == 0) {
    lp.search_pass = 1;
    lp.screen_mode = mode::kLineEditor;
    return ScreenPass::kAgain;
  }
  if (ed.search_pattern[0] == 0) lp.ext_code = 0;
  if (lp.ext_code == scan::kCtrlDown) {
    search_forward(ed);
  } else if (lp.ext_code == scan::kCtrlUp) {
    search_backward(ed);
  }
  lp.search_pass = 0;
  lp.previous_mode = -1;
  lp.screen_mode = mode::kEdit;
  return ScreenPass::kDone;
}

}  // namespace hapto

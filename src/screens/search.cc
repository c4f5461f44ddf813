#include "screens/search.hh"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/constants.hh"
#include "context/editor.hh"
#include "document/document.hh"
#include "document/text_search.hh"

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

// The search line that holds a hit goes into the line buffer, as a line-by-line reading
// leaves it there; the reading shown with a display comes from it.
void read_hit_line(FileStream& work, char* line, int64_t at) {
  work.seek(at);
  read_search_line(work, line, kLineBufferSize);
}

// After a failed search the cursor goes back to its own place m, s + column. The counting rule
// would walk the whole body to find page and line again; they are still those of the line at s
// when nothing moved them (moved) and the bytes before m are cells of that one line.
void back_to_cursor(Editor& ed, int32_t s, int16_t column, bool moved) {
  CursorState& cur = ed.doc.cur;
  FileStream& work = ed.doc.work;
  const int32_t m = s + column;
  if (!moved && s == cur.line_start && column >= 0 && column < kLineBufferSize) {
    char before[kLineBufferSize];
    work.seek(s);
    const size_t n = work.read(before, static_cast<size_t>(column));
    const auto in_line = [&] {
      for (size_t i = 0; i < n; ++i) {
        if (before[i] == '\r' || before[i] == '\n' || before[i] == '\f') return false;
      }
      return n == static_cast<size_t>(column);
    };
    if (in_line()) {
      cur.column = column;
      work.seek(m);
      return;
    }
  }
  work.seek(m);
  locate_position(ed.doc, ed.rules(), m);
}

}  // namespace

void search_forward(Editor& ed) {
  const Pattern pat = search_pattern_of(ed);
  if (pat.length == 0) return;
  const std::string_view text(pat.text, static_cast<size_t>(pat.length));
  CursorState& cur = ed.doc.cur;
  FileStream& work = ed.doc.work;
  char* line = cur.line_buffer;
  const int32_t s = static_cast<int32_t>(work.tell());
  // The cursor's own place, for a failure: a skipped hit below resets the column.
  const int16_t cursor_column = cur.column;
  int64_t origin = s;
  int64_t from = std::max<int>(cur.column, 0);
  bool moved = false;  // a skipped hit was located
  for (;;) {
    const SearchHit hit = find_in_search_lines(work, origin, from, text);
    if (hit.at < 0) break;
    const int32_t m = static_cast<int32_t>(hit.at);
    read_hit_line(work, line, hit.line);
    work.seek(m);
    locate_position(ed.doc, ed.rules(), m);
    moved = true;
    const int16_t restriction = ed.settings.search_restriction;
    if ((restriction == 1 && cur.line == 0) || (restriction == 2 && cur.line != 0)) {
      // The rest of this search line is not searched.
      const int len = read_search_line(work, line, kLineBufferSize);
      cur.column = 0;
      if (len == 0) break;
      origin = m + len;
      from = 0;
      continue;
    }
    report_hit(ed);
    return;
  }
  // Every search line was read: the last read met the end.
  line[0] = 0;
  ed.show_message(msg::kNotFound);
  back_to_cursor(ed, s, cursor_column, moved);
}

void search_backward(Editor& ed) {
  const Pattern pat = search_pattern_of(ed);
  if (pat.length == 0) return;
  CursorState& cur = ed.doc.cur;
  FileStream& work = ed.doc.work;
  char* line = cur.line_buffer;
  const int32_t s = static_cast<int32_t>(work.tell());
  int32_t m = -1;
  {
    const int len = read_search_line(work, line, kLineBufferSize);
    work.seek(s);
    const int i = last_occurrence(line, len, pat, std::min<int>(cur.column, len));
    if (i >= 0) m = s + i;
  }
  // The lines before are searched only from a line start: nothing earlier can be reached
  // safely from inside a line.
  if (m < 0 && s > kBodyStart && previous_line(ed.doc, s) == 0 && work.tell() < s) {
    const SearchHit hit = find_before_line_start(
        work, s, std::string_view(pat.text, static_cast<size_t>(pat.length)));
    if (hit.at >= 0) m = static_cast<int32_t>(hit.at);
    // The last search line read is the hit's, or the first line of the body.
    read_hit_line(work, line, hit.at >= 0 ? hit.line : kBodyStart);
  }
  cur.saved_column = cur.column;
  if (m < 0) {
    ed.show_message(msg::kNotFound);
    back_to_cursor(ed, s, cur.column, false);
    cur.column = cur.saved_column;
    return;
  }
  work.seek(m);
  locate_position(ed.doc, ed.rules(), m);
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
  // An empty pattern searches for nothing.
  const SearchDirection direction =
      ed.search_pattern[0] == 0 ? SearchDirection::kNone : lp.search_direction;
  lp.search_direction = SearchDirection::kNone;
  if (direction == SearchDirection::kForward) {
    search_forward(ed);
  } else if (direction == SearchDirection::kBackward) {
    search_backward(ed);
  }
  lp.search_pass = 0;
  lp.previous_mode = -1;
  lp.screen_mode = mode::kEdit;
  return ScreenPass::kDone;
}

}  // namespace hapto

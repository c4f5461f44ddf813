#include "screens/pattern_entry.hh"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/constants.hh"
#include "context/editor.hh"
#include "screens/line_editor.hh"

namespace hapto {
namespace {

// The search pattern never holds more cells than this.
constexpr int kMaxPatternCells = kPatternSize - 1;

// How many cells the pattern may hold: the line width, within the pattern buffer. A line
// width of 0 (or below) sets no width, as for the width warning, so the pattern is not cut to
// nothing.
int pattern_limit(const Editor& ed) {
  int w = ed.settings.line_width;
  if (w <= 0 || w > kMaxPatternCells) return kMaxPatternCells;
  return w;
}

std::string_view pattern_text(const Editor& ed) {
  return {ed.search_pattern.data(), strnlen(ed.search_pattern.data(), kMaxPatternCells)};
}

}  // namespace

bool pattern_mode(const Editor& ed) {
  return ed.loop.search_pass != 0;
}

int16_t begin_pattern_entry(Editor& ed) {
  CursorState& cur = ed.doc.cur;
  const int16_t entry_column = cur.column;
  ed.loop.screen_mode = mode::kSearch;
  ed.loop.search_direction = SearchDirection::kNone;  // until Up or Down ends the pattern
  set_line_buffer(cur, pattern_text(ed));
  cur.saved_column = entry_column;
  cur.column = 0;
  return entry_column;
}

void end_pattern_entry(Editor& ed, int16_t entry_column) {
  CursorState& cur = ed.doc.cur;
  cur.line_buffer[0] = 0;
  cur.cell_count = 0;
  if (ed.loop.screen_mode != mode::kSearch) ed.loop.search_pass = 0;
  cur.column = entry_column;
  cur.saved_column = entry_column;
}

Key put_into_pattern(Editor& ed) {
  CursorState& cur = ed.doc.cur;
  char* p = ed.search_pattern.data();
  const int limit = pattern_limit(ed);
  // Typed cells overwrite; at the pattern's end it grows by one. A cell past the limit is
  // dropped, and the cursor goes one place past the pattern so that the width warning shows.
  auto put = [&](char b) {
    int c = std::max<int>(cur.column, 0);
    if (c < limit) {
      if (p[c] == 0) p[c + 1] = 0;
      p[c] = b;
      cur.column = static_cast<int16_t>(c + 1);
    } else {
      cur.column = static_cast<int16_t>(limit + 1);
    }
  };
  if (ed.keys.entered_cell > 0x20) put(static_cast<char>(ed.keys.entered_cell));
  if (ed.keys.end_key == ' ') put(' ');
  p[limit] = 0;
  set_line_buffer(cur, pattern_text(ed));
  // A line end ends the pattern as Down does: the search goes forward.
  const bool line_end = ed.keys.end_key == '\r' || ed.keys.end_key == '\n';
  return line_end ? Key::named(KeyName::kDown) : Key();
}

void clear_pattern(Editor& ed) {
  ed.doc.cur.column = 0;
  ed.search_pattern[0] = 0;
  set_line_buffer(ed.doc.cur, "");
}

void pattern_from_line(Editor& ed) {
  const char* text = ed.doc.cur.line_buffer;
  size_t n = strnlen(text, kMaxPatternCells);
  std::memcpy(ed.search_pattern.data(), text, n);
  ed.search_pattern[n] = 0;
}

}  // namespace hapto

/*
 * Puts text on the braille display and takes events back from it. Both output paths go through
 * display_cells, which makes exactly one device byte per display cell. On the input side,
 * read_device_key leaves its event in ed.last_display_input, where device_routing_event looks for
 * it until it is forgotten or the next read replaces it.
 */
#include "app/device_link.hh"

#include <vector>

#include "app/editor.hh"

namespace hapto {
namespace {

// Cells of the display line as device cell bytes: text padded with blanks or cut to n cells.
std::vector<uint8_t> display_cells(const Editor& ed, std::string_view text, size_t n) {
  std::vector<uint8_t> out(n, device_cell_byte(ed.dict, ' '));
  for (size_t i = 0; i < n && i < text.size(); ++i) {
    out[i] = device_cell_byte(ed.dict, static_cast<uint8_t>(text[i]));
  }
  return out;
}

}  // namespace

void device_line_refresh(Editor& ed, int column) {
  if (!ed.device_active()) return;
  const int cells = ed.display().cells();
  if (cells <= 0 || column < 0) return;
  const CursorState& cur = ed.doc.cur;
  // Integer division picks the display-wide window that holds the column: with 40 cells, column 45
  // gives start 40 and the cursor on cell 5.
  const int start = column / cells * cells;
  const int count = cell_count(cur.line_buffer);
  std::string_view line(cur.line_buffer, static_cast<size_t>(count));
  // substr throws when its start lies beyond the text, so a column far past the line's end gets an
  // empty window, shown as blanks.
  std::string_view window =
      start < count ? line.substr(static_cast<size_t>(start)) : std::string_view();
  ed.display().write_line(display_cells(ed, window, static_cast<size_t>(cells)), column - start,
                          column >= ed.settings.line_width);
}

void device_text_line(Editor& ed, std::string_view cells) {
  if (!ed.device_active()) return;
  const int n = ed.display().cells();
  if (n <= 0) return;
  ed.display().show_guide(display_cells(ed, cells, static_cast<size_t>(n)));
}

bool device_input_waiting(Editor& ed) {
  return ed.device_active() && ed.display().input_waiting();
}

int read_device_key(Editor& ed, bool* complete, int* braille_pattern) {
  *complete = false;
  *braille_pattern = -1;
  // Cleared before the early returns, so an old routing event cannot pass for a new one.
  ed.last_display_input.reset();
  if (!ed.device_active()) return 0;
  if (!ed.settings.device_input) {
    ed.display().drain_input();
    return 0;
  }
  ed.last_display_input = ed.display().read_input();
  *complete = ed.last_display_input.has_value();
  // The events' meaning as editor keys comes with the display backends.
  return 0;
}

bool device_routing_event(const Editor& ed) {
  return ed.last_display_input && ed.last_display_input->kind == DisplayInput::Kind::kRouting;
}

void device_forget_event(Editor& ed) {
  ed.last_display_input.reset();
}

void close_device_link(Editor& ed) {
  if (!ed.device_active()) return;
  // This wipes the current line's buffer, so its text must no longer be needed here.
  ed.doc.cur.line_buffer[0] = 0;
  ed.doc.cur.column = 0;
  ed.show_reading(1, 0);
  ed.show_guide(guide::kLinkClosing);
  ed.pause(1);
  ed.display().close();
}

}  // namespace hapto

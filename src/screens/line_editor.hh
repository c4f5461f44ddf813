#pragma once
#include <string_view>

#include "common/key.hh"

namespace hapto {

struct CursorState;
struct Editor;

// Screen modes 3 (braille writing) and 4 (search pattern entry, see pattern_entry.hh).
void line_editor(Editor& ed);

// The line editor's way out by Tab under the screen loop: its move is recorded (a kill from
// then on is finished by the next start) and the edit screen draws its frame from the line
// editor's cursor and line; this then moves the rest of the document and ends the stay's step.
// Nothing when no way out waits. False when the move could not be made: the document is as
// before the held lines, not as the frame shows it.
bool finish_way_out(Editor& ed);

// Copies text into the line buffer, cut to what the buffer holds.
void set_line_buffer(CursorState& cur, std::string_view text);

// The steps of the line editor, exposed for tests.
void put_into_line(Editor& ed);
int delete_in_line(Editor& ed, int key);  // key: scan::kBackspace, kDel or kCtrlDel
int cursor_key_in_line(Editor& ed, int key);
void adjust_timeout(Editor& ed, const Key& key);  // PgUp or PgDn

}  // namespace hapto

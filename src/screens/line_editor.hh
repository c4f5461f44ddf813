#pragma once

namespace hapto {

struct Editor;

// Screen modes 3 (braille writing) and 4 (search pattern entry).
void line_editor(Editor& ed);

// The steps of the line editor, exposed for tests.
void put_into_line(Editor& ed);
void put_into_pattern(Editor& ed);
int delete_in_line(Editor& ed, int key);  // key: scan::kBackspace, kDel or kCtrlDel
int cursor_key_in_line(Editor& ed, int key);
void adjust_timeout(Editor& ed);

}  // namespace hapto

#pragma once
#include <cstdint>

#include "common/key.hh"

namespace hapto {

struct Editor;

// Screen mode 2: reads and moves through the document and starts every change.
void edit_screen(Editor& ed);

// The edit screen's single-key aliases; '-' also makes named the Del key.
int key_translation(Editor& ed, int key, Key& named);

// Shows the reading of the cell under the cursor again and puts the screen cursor on it.
void show_cursor_cell(Editor& ed, int column);

// Ctrl+Left / Ctrl+Right (the key): previous or next word start in buf.
void word_move(const Key& key, const char* buf, int16_t& column);

// Shows the current page on rows 1 to n and moves to its first line.
void page_view(Editor& ed);

}  // namespace hapto

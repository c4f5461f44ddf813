#pragma once

#include "screens/screen_pass.hh"

namespace hapto {

struct Editor;

// Searches the document for ed.search_pattern from the cursor; message 124 on failure.
void search_forward(Editor& ed);
void search_backward(Editor& ed);

// Screen mode 4: the first pass enters the pattern in the line editor, the second searches in
// the direction of the key that asked for it (Ctrl+Down forwards, Ctrl+Up backwards).
ScreenPass search_screen(Editor& ed);

}  // namespace hapto

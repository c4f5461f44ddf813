#pragma once
#include <cstdint>

namespace hapto {

struct Editor;

// The document's insertion at x, then the notice of what was written; the next screen entry
// shows the title of a changed document.
void insert_with_notice(Editor& ed, int32_t x, uint8_t key, uint8_t under);

// The document's deletion at x (see delete_at_cursor), announced when the settings ask for
// it. 0 when something was deleted, 1 when nothing was.
int delete_with_notice(Editor& ed, int32_t x, int target);

}  // namespace hapto

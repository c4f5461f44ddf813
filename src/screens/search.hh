#pragma once

namespace hapto {

struct Editor;

// Searches the document for ed.search_pattern from the cursor; message 124 on failure.
void search_forward(Editor& ed);
void search_backward(Editor& ed);

}  // namespace hapto

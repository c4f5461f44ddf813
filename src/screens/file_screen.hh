#pragma once
#include <string>

namespace hapto {

struct Editor;

// Screen mode 7: switches to another BASE file, typed by name (a last word "/R" or "-R" opens
// it read-only) or chosen from a directory list when the name holds "*" or "?". 1 when nothing
// was chosen, 0 when the new document is being edited or could not be opened (the previous one
// stays), -1 when the new document failed its checks.
int file_screen(Editor& ed);

// The directory list of the pattern in input, kept in the scratch file. On return input holds
// the chosen name (with the pattern's folder), is empty after Esc, or still holds the pattern
// when nothing matched.
void directory_list(Editor& ed, std::string& input);

}  // namespace hapto

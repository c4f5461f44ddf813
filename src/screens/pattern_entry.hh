#pragma once
#include <cstdint>

#include "common/key.hh"

namespace hapto {

struct Editor;

// Search pattern entry: screen mode 4, the line editor holding the search pattern instead of a
// document line while the search pass flag is set. Typing changes the pattern only; the
// document is never touched.

// The line editor is entering the search pattern.
bool pattern_mode(const Editor& ed);

// The pattern goes into the line buffer with the cursor on its first cell; returns the column
// to go back to.
int16_t begin_pattern_entry(Editor& ed);
// The line buffer is given back empty, the cursor on its column again; the search pass ends
// unless the search screen is next.
void end_pattern_entry(Editor& ed, int16_t entry_column);

// The cell or blank the last key entered goes into the pattern, within the pattern's limit; a
// line or page break key ends the pattern as Down does (Down searches forward, Up backward).
Key put_into_pattern(Editor& ed);
// Ctrl+Del: the pattern is emptied.
void clear_pattern(Editor& ed);
// The pattern becomes what the line buffer holds after a deletion.
void pattern_from_line(Editor& ed);

}  // namespace hapto

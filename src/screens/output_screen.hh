#pragma once

namespace hapto {

struct Editor;

// Screen mode 6: whole-document work, one key per operation: page transfers, copying and
// listing the saved BASE file through the command interpreter, the page format, go to page,
// page numbering, the two document checks, the braille checker's list of findings and the four
// position marks. Returns when the screen mode has changed or help was asked for.
void output_screen(Editor& ed);

}  // namespace hapto

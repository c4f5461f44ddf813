#pragma once

namespace hapto {

struct Editor;

// The help page of the current screen mode (the command line's help in mode 0): its lines,
// stopped early by Tab; then the end notice and a key.
void show_help(Editor& ed);

}  // namespace hapto

#pragma once

namespace hapto {

struct Editor;

enum class HelpEnd {
  kKey,     // the end notice, then a key
  kNoWait,  // the lines only: nobody is at a keyboard (keys from a file or a pipe)
};

// The help page of the current screen mode (the command line's help in mode 0): its lines,
// stopped early by Tab; then the end notice and a key.
void show_help(Editor& ed, HelpEnd end = HelpEnd::kKey);

}  // namespace hapto

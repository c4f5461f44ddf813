#pragma once
#include <cstdint>

#include "screens/screen_pass.hh"

namespace hapto {

struct Editor;

// One pass of the screen-mode loop over the table of screens: each screen whose mode is the
// current one runs, in the order of the modes, so a screen that switches to a later mode hands
// over within the same pass.
ScreenPass run_screen_pass(Editor& ed);

}  // namespace hapto

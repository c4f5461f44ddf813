#pragma once

#include "braille/display.hh"
#include "common/constants.hh"
#include "platform/clock.hh"
#include "platform/console.hh"
#include "platform/keyboard.hh"

namespace hapto {

struct Editor;

// The editor's entry point: start-up, the screen-mode loop, the end of the run and shutdown.
// Returns the exit code.
// display is the braille display backend the device edition opens when the settings ask.
int run_editor(Edition edition, int argc, char** argv, Keyboard& kbd, Console& con, Clock& clock,
               BrailleDisplay& display);

// Screen mode 8: writes the document into the BASE file now.
void save_now(Editor& ed);

// One run of the screen-mode loop until the mode is 0 (exposed for tests). False when a screen
// ended the run without the save question.
bool screen_mode_loop(Editor& ed);

}  // namespace hapto

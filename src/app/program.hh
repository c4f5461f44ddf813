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

// Start-up checks of the work file. 0 when it may be edited; 1 after the refusal's message,
// with the work file closed and the screen mode 0. The header's format becomes the settings'.
int check_header(Editor& ed);
int check_document_bytes(Editor& ed);

// Screen mode 8: writes the document into the BASE file now.
void save_now(Editor& ed);

// One run of the screen-mode loop until the mode is 0 (exposed for tests). False when a screen
// ended the run without the save question.
bool screen_mode_loop(Editor& ed);

}  // namespace hapto

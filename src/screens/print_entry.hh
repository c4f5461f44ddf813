#pragma once
#include <cstdint>
#include <string>

#include "screens/transfer_dialogs.hh"

namespace hapto {

struct Editor;

// The line editor's key that opens the print prompt: Ctrl+T. Letters are dot keys or cells
// there, function keys change screens, and Ctrl+T is taken by no other screen, by the
// terminal or by the screen reader.
inline constexpr uint8_t kPrintPromptKey = 0x14;

// The output screen's T: a print text file (UTF-8, or Shift-JIS) translated into braille and
// inserted before the current line as one step of the history, as insert pages does. The
// translation follows the page format and the indent setting.
TransferOutcome insert_print_text_dialog(Editor& ed);

// The line editor's print prompt on row 24: a sentence typed in print (UTF-8 from the
// terminal's input method, or Shift-JIS) translated into the cells of one line. False when
// nothing is to go into the line: Esc or an empty line, or no translation.
bool print_prompt(Editor& ed, std::string& cells);

}  // namespace hapto

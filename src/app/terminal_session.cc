#include "app/terminal_session.hh"

#include <clocale>

#include "app/program.hh"
#include "braille/null_display.hh"
#include "braille/selected_display.hh"
#include "platform/system_clock.hh"
#include "platform/terminal.hh"
#include "platform/terminal_console.hh"
#include "platform/terminal_keyboard.hh"

namespace hapto {

int editor_main(Edition edition, int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  Terminal terminal;
  terminal.enter_raw();
  TerminalConsole console(terminal.out_fd());
  TerminalKeyboard keyboard(terminal, &console);
  SystemClock clock;
  // No automatic wrap: a reading longer than the row stops at the margin instead of running
  // over the rows below and scrolling the screen.
  console.write("\x1b[?7l");
  // The device edition drives the display its settings name (a serial line or the braille
  // server); the screen-only edition has none.
  SelectedDisplay device;
  NullDisplay none;
  BrailleDisplay& display = edition == Edition::kDevice ? static_cast<BrailleDisplay&>(device)
                                                        : static_cast<BrailleDisplay&>(none);
  int code = run_editor(edition, argc, argv, keyboard, console, clock, display);
  console.write("\x1b[?7h");
  console.flush();
  terminal.restore();
  // A signal may end the process below: the server's tty mode is left here, not by the kernel.
  device.close();
  // A hang-up signal ended the run: the work is kept, and the parent learns why it ended.
  die_of_hangup();
  return code;
}

}  // namespace hapto

#include "screens/help.hh"

#include "common/constants.hh"
#include "context/device_link.hh"
#include "context/editor.hh"

namespace hapto {

namespace {

// Waits for the key that closes the page and drops the keys behind it (up to the end of the
// input, where a key always seems to wait). True when a resize of the terminal came instead:
// the page is then drawn again.
bool resized_before_closing_key(Editor& ed) {
  ed.con.flush();
  if (ed.device_active() && ed.settings.device_input) {
    // A display user ends the page from the display as well.
    if (ed.wait_for_key().is(KeyName::kRedraw)) return true;
    ed.flush_keys(false);
    return false;
  }
  if (ed.kbd.read_byte() == 0 && ed.kbd.read_byte() == scan::kRedraw) {
    ed.watch.forget_screen();
    return true;
  }
  while (!ed.kbd.at_end() && ed.kbd.key_waiting()) ed.kbd.read_byte();
  return false;
}

}  // namespace

void show_help(Editor& ed, HelpEnd end) {
  int mode = ed.loop.screen_mode;
  do {
    if (mode > 0) {
      ed.clear_rows(2, 20);
      ed.show_message(msg::kHelpHeading);
    }
    show_device_help(ed, 0);
    if (ed.msg.start_help(mode)) {
      std::string line;
      while (ed.msg.next_help_line(line)) {
        ed.con.write(line);
        if (end == HelpEnd::kKey && ed.kbd.key_waiting()) {
          const Key k = ed.read_loop_key();
          show_device_help(ed, 2);
          if (k.character() == keys::kTab) break;
        }
      }
    }
    if (end == HelpEnd::kNoWait) return;
    show_device_help(ed, 1);
    ed.show_guide(guide::kHelpEnd);
    ed.show_message(msg::kHelpEnd);
  } while (resized_before_closing_key(ed));
  ed.clear_rows(2, 20);
  ed.show_message(msg::kHelpClosed);
}

}  // namespace hapto

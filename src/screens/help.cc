#include "screens/help.hh"

#include "app/device_link.hh"
#include "app/editor.hh"

namespace hapto {

void show_help(Editor& ed) {
  int mode = ed.loop.screen_mode;
  if (mode > 0) {
    ed.clear_rows(2, 20);
    ed.show_message(msg::kHelpHeading);
  }
  show_device_help(ed, 0);
  if (ed.msg.start_help(mode)) {
    std::string line;
    while (ed.msg.next_help_line(line)) {
      ed.con.write(line);
      if (ed.kbd.key_waiting()) {
        int k = ed.keyboard_reader();
        show_device_help(ed, 2);
        if (k == 0x09) break;
      }
    }
  }
  show_device_help(ed, 1);
  ed.show_guide(guide::kHelpEnd);
  ed.show_message(msg::kHelpEnd);
  if (ed.device_active() && ed.settings.device_input) {
    // A display user ends the page from the display as well.
    ed.wait_for_key();
    ed.flush_keys(false);
  } else {
    ed.flush_keys(true);
  }
  ed.clear_rows(2, 20);
  ed.show_message(msg::kHelpClosed);
}

}  // namespace hapto

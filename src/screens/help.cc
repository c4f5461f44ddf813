#include "screens/help.hh"

#include "app/editor.hh"

namespace hapto {

void show_help(Editor& ed, HelpEnd end) {
  int mode = ed.loop.screen_mode;
  if (mode > 0) {
    ed.clear_rows(2, 20);
    ed.show_message(msg::kHelpHeading);
  }
  if (ed.msg.start_help(mode)) {
    std::string line;
    while (ed.msg.next_help_line(line)) {
      ed.con.write(line);
      if (end == HelpEnd::kKey && ed.kbd.key_waiting()) {
        int k = ed.keyboard_reader();
        if (k == 0x09) break;
      }
    }
  }
  if (end == HelpEnd::kNoWait) return;
  ed.show_guide(guide::kHelpEnd);
  ed.show_message(msg::kHelpEnd);
  ed.flush_keys(true);
  ed.clear_rows(2, 20);
  ed.show_message(msg::kHelpClosed);
}

}  // namespace hapto

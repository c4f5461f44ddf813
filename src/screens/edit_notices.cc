/*
 * Pairs each change of the document with its notice. Both functions change the document first and
 * return without a notice if nothing changed. notice_shown makes the edit screen clear the notice
 * at the next key.
 */
#include "screens/edit_notices.hh"

#include <string>

#include "context/editor.hh"

namespace hapto {

// previous_mode = -1 makes the next edit screen entry show its return title; after a deletion the
// edit screen sets this itself.
void insert_with_notice(Editor& ed, int32_t x, uint8_t key, uint8_t under) {
  int notice;
  switch (insert_at_cursor(ed.doc, ed.rules(), x, key, under)) {
    case Inserted::kNothing:
      return;
    case Inserted::kLineBreak:
      notice = msg::kBreak;
      break;
    case Inserted::kLineBreakPage:
      notice = msg::kBreakNewPage;
      break;
    case Inserted::kPageBreak:
      notice = msg::kPageBreak;
      break;
    case Inserted::kCell:
    default:
      notice = msg::kBlankInserted;
      break;
  }
  ed.show_message(notice);
  ed.loop.previous_mode = -1;
  ed.loop.notice_shown = true;
}

int delete_with_notice(Editor& ed, int32_t x, int target) {
  if (delete_at_cursor(ed.doc, ed.rules(), x, target) != 0) return 1;
  if (ed.settings.announce_deletions) {
    // Target 1 stands for the whole line; other values are the byte under the cursor.
    if (target == 1) {
      ed.show_message(msg::kLineDeleted);
    } else if (target >= 0x20) {
      std::string reading = reading_of(ed.dict, static_cast<uint8_t>(target));
      ed.show_message_format(msg::kCellDeletedAnnounced, {FmtArg::sjis(reading)});
    } else if (target == '\f') {
      ed.show_message(msg::kPageBreakDeleted);
    } else if (target == '\r') {
      ed.show_message(msg::kLineEndDeleted);
    }
    ed.loop.notice_shown = true;
  }
  return 0;
}

}  // namespace hapto

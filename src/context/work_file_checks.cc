/*
 * Refuses unfit work files; the header check reads from the current position, so it precedes the
 * byte scan, which ends at the file's end.
 */
#include "context/work_file_checks.hh"

#include "context/editor.hh"
#include "document/base_header.hh"

namespace hapto {

int check_header(Editor& ed) {
  // An empty work file gets its new header from these values.
  PageFormat format = ed.page_format();
  if (check_or_create_header(ed.doc.work, format) == HeaderCheck::kInvalid) {
    ed.show_message(msg::kBadHeader);
    ed.loop.screen_mode = mode::kEnd;
    ed.doc.work.close();
    return 1;
  }
  ed.set_page_format(format);
  return 0;
}

int check_document_bytes(Editor& ed) {
  const int bad = first_foreign_byte(ed.doc.work);
  // A 0 byte is foreign too, so only -1 passes.
  if (bad < 0) return 0;
  ed.show_message_format(msg::kForeignByte, {bad});
  ed.loop.screen_mode = mode::kEnd;
  ed.doc.work.close();
  return 1;
}

}  // namespace hapto

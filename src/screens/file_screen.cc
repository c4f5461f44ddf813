#include "screens/file_screen.hh"

#include "common/key.hh"
#include "context/editor.hh"
#include "context/work_file_checks.hh"
#include "document/name_list.hh"
#include "document/work_owner.hh"
#include "platform/directory_search.hh"
#include "platform/file_util.hh"
#include "platform/stream_copy.hh"

namespace hapto {
namespace {

bool is_marker(std::string_view word) {
  return equal_ignoring_case(word, "/R") || equal_ignoring_case(word, "-R");
}

// A key straight from the keyboard; an extended key gives its second code.
int list_key(Editor& ed) {
  ed.con.flush();
  int k = ed.kbd.read_byte();
  if (k == 0) k = ed.kbd.read_byte();
  return k;
}

// Fills the list from the pattern; the number of entries.
int64_t build_list(Editor& ed, NameList& list, const std::string& pattern) {
  list.clear();
  search_directory(pattern,
                   [&](const std::string& name, bool is_dir) { list.append(name, is_dir); });
  ed.doc.scratch.flush();
  ed.doc.scratch.set_length(list.count() * static_cast<int64_t>(NameList::kRecord));
  return list.count();
}

// Shows entries one at a time until Enter or Esc; the key, with the entry it stood on.
int browse(Editor& ed, NameList& list, NameList::Entry& chosen) {
  int64_t shown = 0;
  for (;;) {
    if (!list.read(shown, chosen)) {
      shown = 0;  // past the last entry: round to the first
      list.read(shown, chosen);
    }
    ++shown;
    ed.show_message_format(chosen.is_dir ? msg::kListDirectory : msg::kListFile,
                           {static_cast<long>(shown), FmtArg::native(chosen.name)});
    const int k = list_key(ed);
    if (k == keys::kEnter || k == keys::kEsc) return k;
    if (k == scan::kUp || k == scan::kLeft)
      shown = 0;  // also the letters H and K
    else if (k == scan::kRedraw)
      --shown;  // a resize shows the same entry again
  }
}

}  // namespace

void directory_list(Editor& ed, std::string& input) {
  NameList list(ed.doc.scratch);
  for (;;) {
    const int64_t count = build_list(ed, list, input);
    ed.show_message_format(msg::kMatches, {static_cast<long>(count)});
    if (count == 0) break;
    ed.show_message(msg::kListKeys);
    if (count > 1) list.sort();
    NameList::Entry chosen;
    const int k = browse(ed, list, chosen);
    if (k == keys::kEsc) {
      input.clear();
      break;
    }
    const std::string folder = folder_part(input);
    if (!chosen.is_dir) {
      input = folder + chosen.name;
      break;
    }
    // A folder lists everything in it; "." lists the same folder again.
    if (chosen.name != ".") input = folder + chosen.name + "/*";
    ed.show_message_format(msg::kFileNamePrompt, {FmtArg::native(input)});
  }
  ed.show_message(msg::kListClosed);
  list.clear();
}

int file_screen(Editor& ed) {
  std::string input;
  ed.show_guide(guide::kFileScreen);
  ed.show_message(mode::kFile);  // the screen's title has its mode's number
  ed.show_message_format(msg::kFileNamePrompt, {FmtArg::native(input)});
  ed.read_text_line(input);
  if (input.find_first_of("*?") != std::string::npos) directory_list(ed, input);
  if (input.empty()) return 1;

  // File names may hold blanks: only a last word that is the marker is taken from the name.
  std::string name = input;
  bool read_only = false;
  if (const size_t blank = input.rfind(' '); blank != std::string::npos) {
    if (is_marker(std::string_view(input).substr(blank + 1))) {
      name = input.substr(0, blank);
      read_only = true;
    }
  }

  // The probe: a name that can be neither read nor created leaves everything as it was. A
  // pattern that matched nothing is no name either: it would create a file named "*.bse".
  {
    FileStream probe;
    const bool pattern = name.find_first_of("*?") != std::string::npos;
    if (pattern || (!probe.open(name, "rb") && !probe.open(name, "w+b"))) {
      ed.show_message(msg::kCannotOpen);
      ed.show_message(msg::kPressAKey);
      ed.read_loop_key();
      return 0;
    }
  }
  ed.settings.read_only = read_only;
  ed.base.close();
  ed.base_name = name;
  ed.show_message(msg::kOpening);
  if (!ed.base.open(ed.base_name, "rb") && !ed.settings.read_only) {
    ed.base.open(ed.base_name, "w+b");
  }
  // The record names the new document before the work file holds it (see the start-up).
  record_owner(ed.prefix + "own", OwnerState::kCopying, ed.base_name);
  copy_file(ed.base, ed.doc.work);
  ed.journal.clear();  // the history was that of the other document
  ed.doc.work.seek(0);
  if (check_header(ed) != 0) return -1;
  ed.show_message_format(msg::kDocumentName, {FmtArg::native(ed.base_name)});
  ed.show_message(ed.settings.read_only ? msg::kReadOnly : msg::kEditable);
  if (check_document_bytes(ed) != 0) return -1;
  ed.doc.work.flush();
  record_owner(ed.prefix + "own", OwnerState::kReady, ed.base_name);
  ed.doc.work.seek(kBodyStart);
  ed.doc.cur.page = ed.doc.cur.line = ed.doc.cur.column = 0;
  ed.clear_rows(1, 20);
  return 0;
}

}  // namespace hapto

#include "screens/output_screen.hh"

#include <unistd.h>

#include <string>

#include "common/key.hh"
#include "context/editor.hh"
#include "document/checks.hh"
#include "document/go_to_page.hh"
#include "document/marks.hh"
#include "document/numbering.hh"
#include "screens/check_list.hh"
#include "screens/export_dialog.hh"
#include "screens/history.hh"
#include "screens/print_entry.hh"
#include "screens/transfer_dialogs.hh"

namespace hapto {
namespace {

// "None" for the list of wide pages, in Shift-JIS like every screen text.
constexpr const char* kNoneSjis = "\x82\xc8\x82\xb5";

// Where the screen goes after a key.
enum class After {
  kNextKey,  // read the next key (after running the command text, if a key set one)
  kResult,   // a page transfer: the result step, then the edit screen
  kEdit,     // the edit screen
  kRestart,  // the screen from its title again
  kLeave,    // return to the loop as the mode stands (help, or a mode changed by a key)
};

struct OutputKey {
  Editor& ed;
  int key = 0;
  bool help_key = false;  // F1
  std::string command;    // a command for the interpreter, emptied after every key
  TransferOutcome transfer = TransferOutcome::kNothing;  // what the last page transfer came to
  std::string spool;  // a temporary file the command prints, removed after it ran
};

int upper(int k) {
  return k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k;
}

void screen_entry(Editor& ed) {
  ed.show_guide(guide::kOutput);
  ed.show_message(msg::kTitleOutput);
  ed.clear_rows(1, 20);
  ed.show_message(msg::kScreenMenu);
}

// The four page transfers end here: what happened, a key, and back to the current line.
void result_step(Editor& ed, TransferOutcome outcome) {
  if (outcome == TransferOutcome::kNothing) ed.show_guide(guide::kTransferNothing);
  ed.show_message(msg::kPressAKey);
  ed.read_loop_key();
  ed.doc.work.seek(ed.doc.cur.line_start);
}

void page_format_entry(Editor& ed) {
  auto suffix = [&] {
    return format_text(" #%02d%02d", {ed.settings.line_width, ed.settings.lines_per_page});
  };
  ed.show_guide_with(guide::kPageFormat, suffix());
  ed.show_message_format(msg::kFormatPrompt, {ed.settings.line_width, ed.settings.lines_per_page});
  std::string typed;
  ed.read_text_line(typed);
  PageFormat format = ed.page_format();
  const bool set = recorded_step(ed, StepKind::kFormat, ed.doc.cur.line_start, kFormatAt, 4,
                                 [&] { return set_format(ed.doc.work, format, typed); });
  if (set) ed.set_page_format(format);
  report_lost_history(ed);
  ed.show_guide_with(guide::kPageFormat, suffix());
  ed.show_message_format(msg::kFormatSet, {ed.settings.line_width, ed.settings.lines_per_page});
}

After go_to_page_entry(Editor& ed) {
  ed.show_guide(guide::kGoToPage);
  ed.show_message(msg::kGoToPagePrompt);
  std::string typed;
  ed.read_text_line(typed);
  go_to_page(ed.doc, ed.rules(), page_target(typed, ed.doc.cur.page + 1));
  // The screen-only edition stays here, for the next whole-document operation.
  return ed.lite() ? After::kRestart : After::kEdit;
}

After page_numbering_entry(Editor& ed) {
  CursorState& cur = ed.doc.cur;
  if (cur.line != 0) {
    ed.show_message(msg::kNumberingRefused);
    ed.show_guide(guide::kNumberingRefused);
    return After::kNextKey;
  }
  ed.show_guide(guide::kNumbering);
  ed.show_message(msg::kNumberingPrompt);
  std::string typed;
  ed.read_text_line(typed);
  const NumberingRequest request = numbering_request(typed, cur.page + 1);
  if (request.from_current) ed.show_message_format(msg::kNumberingFrom, {request.number});
  ed.show_guide_with(guide::kNumbering, format_text(" #%d", {request.number}));
  FileStream& work = ed.doc.work;
  work.seek(cur.line_start);
  // Every page from the current one may change: the numbering records the lines it changes.
  ed.journal.begin(StepKind::kNumbering, cur.line_start);
  const Numbered done =
      number_pages(ed.doc, ed.rules(), request, ed.settings.output_width, &ed.journal);
  ed.journal.commit(work, work.tell());
  report_lost_history(ed);
  if (!done.ran) return After::kEdit;
  if (done.last > 0) {
    if (done.first < done.last) {
      ed.show_guide_with(guide::kNumbering, format_text(" #%d--#%d", {done.first, done.last}));
    }
    ed.show_message_format(msg::kNumberingDone, {done.last});
  } else {
    ed.show_message(msg::kNumbersRemoved);
  }
  ed.show_message(msg::kNumberingEnd);
  ed.read_loop_key();
  return After::kEdit;
}

void wide_pages_entry(Editor& ed) {
  ed.show_guide(guide::kWidePages);
  const WidePages wide = list_wide_pages(ed.doc, ed.rules());
  ed.show_message_format(msg::kWidePages, {FmtArg::native(ed.base_name), ed.settings.line_width,
                                           ed.settings.lines_per_page, wide.page_count});
  for (int page : wide.pages) ed.print(format_text("%d, ", {page}));
  if (wide.pages.empty()) ed.print(kNoneSjis);
  // The message saved the cursor before it drew the list.
  ed.con.restore_cursor();
}

void line_end_blanks_entry(Editor& ed) {
  FileStream& work = ed.doc.work;
  // The step records the runs of blanks that go, not the document.
  ed.journal.begin(StepKind::kBlanks, ed.doc.cur.line_start);
  const BlanksRemoved r = remove_line_end_blanks(ed.doc, ed.rules(), &ed.journal);
  ed.journal.commit(work, work.tell());
  report_lost_history(ed);
  ed.show_message_format(msg::kBlanksRemoved, {static_cast<long>(r.removed)});
  ed.show_guide_with(guide::kBlanksRemoved, format_text("#%ld[", {static_cast<long>(r.removed)}));
}

After set_mark(Editor& ed, int k) {
  static constexpr int kMessages[] = {msg::kMark0Set, msg::kMark1Set, msg::kMark2Set,
                                      msg::kMark3Set};
  const CursorState& cur = ed.doc.cur;
  ed.position_marks[static_cast<size_t>(k)] = mark_of(cur);
  ed.show_message_format(kMessages[k], {cur.page + 1, cur.line + 1, cur.column + 1});
  ed.loop.previous_mode = -1;
  return After::kEdit;
}

After act(OutputKey& o) {
  Editor& ed = o.ed;
  if (o.key == 'H' || o.help_key) {
    ed.loop.help_request = 1;
    return After::kLeave;
  }
  switch (o.key) {
    case ' ':
      ed.show_guide(guide::kOutputKeys);
      ed.show_message(msg::kOutputKeys);
      return After::kNextKey;
    case '<':
      o.transfer = insert_pages_dialog(ed);
      return After::kResult;
    case '>':
      o.transfer = write_pages_dialog(ed);
      return After::kResult;
    case '(':
      o.transfer = write_block_dialog(ed);
      return After::kResult;
    case 'B':
      o.transfer = split_document_dialog(ed);
      return After::kResult;
    case 'T':
      o.transfer = insert_print_text_dialog(ed);
      return After::kResult;
    case 'C': {
      ed.show_guide(guide::kCopy);
      ed.show_message_format(msg::kCopySource, {FmtArg::native(ed.base_name)});
      ed.show_message(msg::kCopyDestinationPrompt);
      std::string destination;
      ed.read_text_line(destination);
      if (!is_printer_name(destination)) {
        o.command = copy_command(ed.base_name, destination);  // a file or folder: byte for byte
      } else {
        o.spool = printer_copy_file(ed);
        if (!o.spool.empty()) o.command = copy_command(o.spool, destination);
      }
      return After::kNextKey;
    }
    case 'D':
      ed.show_guide(guide::kList);
      o.command = list_command(ed.base_name);
      return After::kNextKey;
    case 'F':
      page_format_entry(ed);
      return After::kNextKey;
    case 'M':
      return go_to_page_entry(ed);
    case 'P':
      return page_numbering_entry(ed);
    case 'V':
      wide_pages_entry(ed);
      return After::kNextKey;
    case 'X':
      line_end_blanks_entry(ed);
      return After::kNextKey;
    case 'K':
      return check_list(ed) ? After::kEdit : After::kNextKey;
    case 'E':
      export_dialog(ed);
      return After::kNextKey;
    case '[':
      return set_mark(ed, 0);
    case ']':
      return set_mark(ed, 1);
    case '{':
      return set_mark(ed, 2);
    case '}':
      return set_mark(ed, 3);
    case keys::kTab:
    case '0':
      return After::kEdit;
    default:
      ed.show_guide(guide::kOutput);
      return After::kNextKey;
  }
}

}  // namespace

void output_screen(Editor& ed) {
  LoopState& lp = ed.loop;
  OutputKey o{ed, 0, false, {}, TransferOutcome::kNothing, {}};
  screen_entry(ed);
  for (;;) {
    // The keys of this screen come from the keyboard; the display's function, cursor and
    // editing keys, Enter, Esc and Tab answer as the keyboard's would, its others are dropped.
    const Key key = ed.command_key();
    o.key = upper(key.character());
    o.help_key = key.is(KeyName::kF1);
    ed.clear_rows(2, 20);
    ed.show_message(msg::kScreenKeyRead);
    o.command.clear();
    const After next = lp.screen_mode == mode::kOutput ? act(o) : After::kLeave;
    if (next == After::kLeave) break;
    if (next == After::kResult) {
      result_step(ed, o.transfer);
      if (lp.screen_mode == mode::kOutput) lp.screen_mode = mode::kEdit;
      break;
    }
    if (next == After::kEdit) {
      if (lp.screen_mode == mode::kOutput) lp.screen_mode = mode::kEdit;
      break;
    }
    if (lp.screen_mode != mode::kOutput) break;
    if (next == After::kRestart) {
      screen_entry(ed);
      continue;
    }
    if (!o.command.empty()) {
      ed.commands().run(o.command);
      ed.watch.forget_screen();  // the command wrote over the screen
    }
    if (!o.spool.empty()) {
      ::unlink(o.spool.c_str());
      o.spool.clear();
    }
  }
  if (!o.spool.empty()) ::unlink(o.spool.c_str());  // a key that left before the copy ran
  o.command.clear();
}

}  // namespace hapto

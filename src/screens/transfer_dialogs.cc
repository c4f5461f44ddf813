#include "screens/transfer_dialogs.hh"

#include <cstdio>
#include <string>

#include "common/key.hh"
#include "context/editor.hh"
#include "document/base_header.hh"
#include "document/block_copy.hh"
#include "document/transfers.hh"
#include "screens/history.hh"

namespace hapto {
namespace {

TransferOutcome failed(Editor& ed) {
  ed.show_guide(guide::kTransferFailed);
  ed.show_message(msg::kTransferFailed);
  ed.doc.work.seek(ed.doc.cur.line_start);
  return TransferOutcome::kFailed;
}

// A write of the new file failed (a full disk): what it holds is no copy of anything, so it
// goes, and the failure is shown.
TransferOutcome discard(Editor& ed, const std::string& name) {
  std::remove(name.c_str());
  return failed(ed);
}

TransferOutcome succeeded(Editor& ed, int guide_number, int message, int64_t bytes) {
  ed.doc.work.seek(ed.doc.cur.line_start);
  ed.show_guide_with(guide_number, format_text(" #%ld", {static_cast<long>(bytes)}));
  ed.show_message_format(message, {static_cast<long>(bytes)});
  ed.show_message(msg::kTransferDone);
  return TransferOutcome::kDone;
}

// The output file's name: typed, numbered when it holds "?", and emptied (so that it cannot
// be created) when it names an existing file and the user does not confirm with Enter.
std::string output_name(Editor& ed, int numbered_message, int guide_again) {
  std::string name;
  ed.read_text_line(name);
  if (name.find('?') != std::string::npos) {
    name = numbered_name(name);
    ed.show_message_format(numbered_message, {FmtArg::native(name)});
  }
  if (!name.empty() && file_missing(name) == 0) {
    if (guide_again != 0) ed.show_guide(guide::kFileExists);
    ed.show_message(msg::kOverwriteQuestion);
    if (ed.read_loop_key().character() != keys::kEnter) {
      name.clear();
    } else if (guide_again != 0) {
      ed.show_guide(guide_again);
    }
  }
  return name;
}

// Reads a first page number; 0 is taken as 1 with the given message.
FirstPage read_first_page(Editor& ed, int prompt, int zero_message) {
  ed.show_message(prompt);
  int16_t typed = 0;
  ed.read_number(typed);
  FirstPage first = first_page(typed);
  if (first.was_zero) ed.show_message(zero_message);
  return first;
}

int read_last_page(Editor& ed, int first) {
  ed.show_message(msg::kLastPagePrompt);
  int16_t typed = 0;
  ed.read_number(typed);
  const int last = last_page(typed, first);
  ed.show_message_format(msg::kLastPage, {last});
  return last;
}

}  // namespace

TransferOutcome insert_pages_dialog(Editor& ed) {
  const int32_t at = ed.doc.cur.line_start;
  ed.show_guide(guide::kInsertPages);
  ed.show_message(msg::kTitleInsertPages);
  ed.show_message(msg::kSourceNamePrompt);
  std::string name;
  ed.read_text_line(name);
  FileStream source;
  if (name.empty() || !source.open(name, "rb")) return failed(ed);
  const FirstPage first = read_first_page(ed, msg::kFirstPagePrompt, msg::kFirstPageZero);
  if (first.refused) return failed(ed);
  const int last = read_last_page(ed, first.page);
  const int64_t bytes = recorded_step(ed, StepKind::kInsertPages, at, at, 0, [&] {
    return insert_pages(ed.doc, ed.rules(), source, first.page, last, at);
  });
  report_lost_history(ed);
  source.close();
  return succeeded(ed, guide::kPagesInserted, msg::kPagesInserted, bytes);
}

TransferOutcome write_pages_dialog(Editor& ed) {
  ed.show_guide(guide::kWritePages);
  ed.show_message(msg::kTitleWritePages);
  ed.show_message(msg::kOutputNamePrompt);
  const std::string name = output_name(ed, msg::kOutputName, guide::kWritePages);
  FileStream out;
  if (name.empty() || !out.open(name, "w+b")) return failed(ed);
  const FirstPage first = read_first_page(ed, msg::kFirstPagePrompt, msg::kFirstPageZero);
  if (first.refused) {
    out.close();
    std::remove(name.c_str());
    return failed(ed);
  }
  const int last = read_last_page(ed, first.page);
  const int64_t bytes = write_pages(ed.doc, ed.rules(), out, first.page, last);
  if (!out.close() || bytes < 0) return discard(ed, name);
  return succeeded(ed, guide::kBytesWritten, msg::kBytesWritten, bytes);
}

TransferOutcome write_block_dialog(Editor& ed) {
  if (!block_marked(ed.doc.cur)) return TransferOutcome::kNothing;
  ed.show_guide(guide::kWritePages);
  ed.show_message(msg::kTitleWriteBlock);
  ed.show_message(msg::kOutputNamePrompt);
  const std::string name = output_name(ed, msg::kOutputName, guide::kWritePages);
  FileStream out;
  if (name.empty() || !out.open(name, "w+b")) return failed(ed);
  const int64_t bytes = write_block(ed.doc, out);
  if (!out.close() || bytes < 0) return discard(ed, name);
  return succeeded(ed, guide::kBytesWritten, msg::kBytesWritten, bytes);
}

TransferOutcome split_document_dialog(Editor& ed) {
  ed.show_guide(guide::kSplit);
  ed.show_message(msg::kTitleSplit);
  ed.show_message(msg::kSplitNamePrompt);
  const std::string name = output_name(ed, msg::kSplitName, 0);
  FileStream out;
  if (name.empty() || !out.open(name, "w+b")) return failed(ed);
  // A refused page number leaves the new file there, empty.
  const FirstPage n = read_first_page(ed, msg::kSplitPagePrompt, msg::kSplitPageZero);
  if (n.refused) return failed(ed);
  // The pages that go are only known once they have: the history keeps what changed of the
  // whole body, and the header's page count as a second edit, so that an undo puts it back.
  FileStream& work = ed.doc.work;
  char count[4] = {};
  work.seek(kPageCountAt);
  work.read(count, sizeof count);
  Journal& j = ed.journal;
  j.begin(StepKind::kSplit, ed.doc.cur.line_start);
  j.open_edit(work, kBodyStart);
  j.add_old(work, kBodyStart, work.length() - kBodyStart);
  const int64_t bytes = split_document(ed.doc, ed.rules(), out, n.page);
  const bool written = out.close() && bytes >= 0;
  if (!written) {
    j.cancel();
    return discard(ed, name);
  }
  j.close_edit(work);
  j.open_edit(work, kPageCountAt);
  j.add_old(count, sizeof count);
  j.commit(work, work.tell());
  report_lost_history(ed);
  return succeeded(ed, guide::kBytesWritten, msg::kBytesWritten, bytes);
}

}  // namespace hapto

/*
 * Replays whole steps of the journal on the work file, then brings the editor's page format and
 * cursor back in line with the changed bytes. The line editor writes its held line back and
 * commits its own step before it asks for a replay, then takes up the line at the position left
 * here. The braille guide waits in the loop state until that line has been shown.
 */
#include "screens/history.hh"

#include <algorithm>
#include <cstring>
#include <string>

#include "document/base_header.hh"

namespace hapto {
namespace {

void notice(Editor& ed, int n) {
  ed.show_message(n);
  // The line editor's key loop clears the notice at the next key when this is set.
  ed.loop.notice_shown = true;
}

}  // namespace

std::string step_name(Editor& ed, StepKind kind) {
  auto text = ed.message_text(msg::kStepNames + static_cast<int>(kind));
  return text ? *text : std::string();
}

int64_t rest_of_line(const Editor& ed, int64_t x) {
  const CursorState& cur = ed.doc.cur;
  // The count is bounded, so a buffer without a 0 byte is not overrun. With line_start 1000, 34
  // bytes and x 1010, 24 remain; an x past the end gives 0.
  const auto n = static_cast<int64_t>(strnlen(cur.line_buffer, kLineBufferSize));
  return std::max<int64_t>(0, cur.line_start + n - x);
}

void show_pending_guide(Editor& ed) {
  if (ed.loop.pending_guide == 0) return;
  ed.show_guide_with(ed.loop.pending_guide, ed.loop.pending_guide_suffix);
  ed.loop.pending_guide = 0;
  ed.loop.pending_guide_suffix.clear();
}

void report_lost_history(Editor& ed) {
  if (ed.journal.take_lost()) notice(ed, msg::kHistoryLost);
}

bool take_back_step(Editor& ed, bool redo) {
  Journal& history = ed.journal;
  // Read-only mode changes nothing, so it has nothing to take back either.
  if (ed.settings.read_only || !(redo ? history.can_redo() : history.can_undo())) {
    ed.show_guide(redo ? guide::kNothingToRedo : guide::kNothingToUndo);
    notice(ed, redo ? msg::kNothingToRedo : msg::kNothingToUndo);
    return false;
  }
  const Replayed r = redo ? history.redo(ed.doc) : history.undo(ed.doc);
  FileStream& work = ed.doc.work;
  CursorState& cur = ed.doc.cur;
  switch (r.result) {
    case Replayed::Result::kNothing:
      notice(ed, redo ? msg::kNothingToRedo : msg::kNothingToUndo);
      return false;
    case Replayed::Result::kMismatch:
      notice(ed, msg::kHistorySetAside);
      work.seek(cur.line_start);
      return false;
    case Replayed::Result::kFailed:
      // A step may have been taken back in part: the line is read again where it stands.
      notice(ed, msg::kHistoryLost);
      // Takes the lost mark here, so that report_lost_history does not repeat the notice.
      history.take_lost();
      work.seek(std::min<int64_t>(cur.line_start, work.length()));
      return true;
    case Replayed::Result::kDone:
      break;
  }
  if (r.header_changed) {
    PageFormat format = ed.page_format();
    work.seek(0);
    if (check_or_create_header(work, format) == HeaderCheck::kValid) ed.set_page_format(format);
  }
  const int64_t at = std::clamp<int64_t>(r.cursor, kBodyStart, work.length());
  locate_position(ed.doc, ed.rules(), static_cast<int32_t>(at));
  // locate_position has set the column: at 1037 with column 5, the line starts at 1032.
  cur.line_start = static_cast<int32_t>(at - cur.column);
  work.seek(cur.line_start);
  const int page = cur.page + 1, line = cur.line + 1;
  ed.show_message_format(redo ? msg::kRedone : msg::kUndone,
                         {FmtArg::sjis(step_name(ed, r.kind)), page, line});
  ed.loop.notice_shown = true;
  ed.loop.pending_guide = static_cast<int16_t>(redo ? guide::kRedone : guide::kUndone);
  ed.loop.pending_guide_suffix = format_text(" #%d-#%d", {page, line});
  return true;
}

}  // namespace hapto

#include "screens/line_editor.hh"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "common/constants.hh"
#include "common/format.hh"
#include "common/key.hh"
#include "context/catalogue.hh"
#include "context/device_link.hh"
#include "context/editor.hh"
#include "document/document.hh"
#include "document/in_place_move.hh"
#include "platform/print_format.hh"
#include "screens/edit_screen.hh"
#include "screens/history.hh"
#include "screens/pattern_entry.hh"
#include "screens/print_entry.hh"
#include "translate/dictionary.hh"
#include "translate/key_entry.hh"

namespace hapto {
namespace {

// Longest line the line buffer holds: its cells and ending, without the 0 byte.
constexpr size_t kMaxLineBytes = kLineBufferSize - 1;

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kFf = '\f';

// The line editor's own history of the line it holds, in memory: Ctrl+Z first takes back the
// changes of the current line one by one, then the history of whole steps goes on. A break
// or a move to another line starts the line's history afresh: the lines finished before it
// are whole again only as part of the stay's step.
struct LineState {
  std::string buffer;
  int16_t column = 0;
  int16_t page = 0;
  int16_t line = 0;
  int32_t line_start = 0;
  int64_t rest_at = 0;  // where the lines after the current one go on in the work file
};

struct LineHistory {
  int32_t line_start = -1;  // the line the states are of
  std::deque<LineState> undo;
  std::deque<LineState> redo;
  // Set when Ctrl+Z (1) or Ctrl+Y (2) found nothing more in the line: the stay ends as a step,
  // and the history of steps is asked.
  int step_request = 0;
  // A change of the stay that the line's states no longer hold: on a line before the current
  // one, a line break, or states dropped for room.
  bool earlier_change = false;
};

// More changes than this to one line drop their oldest.
constexpr size_t kLineStates = 256;

bool is_cell(char b) {
  return static_cast<uint8_t>(b) >= 0x20;
}
bool is_ending(char b) {
  return b == kCr || b == kLf || b == kFf;
}

size_t buffer_length(const char* buf) {
  return strnlen(buf, kMaxLineBytes);
}

void notice(Editor& ed, int n) {
  ed.show_message(n);
  ed.loop.notice_shown = true;
}

void place_screen_cursor(Editor& ed, int column) {
  ed.con.move(1, ed.cursor_column(column));
}

// Text mode entry: the current line goes into the line buffer; the work file stays whole, and
// typing touches only the buffer.
void take_line(Editor& ed) {
  CursorState& cur = ed.doc.cur;
  FileStream& work = ed.doc.work;
  int16_t saved = cur.column;
  cur.saved_column = saved;
  int32_t e = static_cast<int32_t>(work.tell());
  locate_position(ed.doc, ed.rules(), e);
  cur.line_start = e - cur.column;
  cur.column = saved;
  work.seek(cur.line_start);
  read_line(cur.line_buffer, kLineBufferSize, work);
  cur.cell_count = cell_count(cur.line_buffer);
  int32_t t = static_cast<int32_t>(work.tell());
  // Everything the stay writes is one step; each line taken up is an edit of it, whose old
  // bytes are this line and the lines the editor takes after it.
  if (!ed.journal.recording()) {
    ed.journal.begin(StepKind::kLineEditor,
                     cur.line_start + std::clamp<int>(saved, 0, cur.cell_count));
  }
  ed.journal.open_edit(work, cur.line_start);
  ed.journal.add_old(work, cur.line_start, t - cur.line_start);
  // The scratch file is empty between operations; make sure nothing stale is taken for the
  // lines the stay finishes.
  if (ed.doc.scratch.length() != 0) set_length(ed.doc.scratch, 0);
  // The rest of the document stays where it is: only the way out moves it, by the difference.
  ed.doc.rest_at = t;
  ed.doc.held = HeldLines{};
  ed.doc.held.from = cur.line_start;
  ed.doc.held.taken = t;
  ed.doc.held.recorded.pos = cur.line_start;
  work.seek(cur.line_start);
  // The cursor stands on a cell or on the line ending's first byte, never between CR and LF,
  // where a typed cell would split the line ending.
  cur.column = std::clamp<int16_t>(cur.column, 0, cur.cell_count);
}

// The held bytes (the finished lines and the line buffer) take the place of the work file's
// bytes from the first changed line to the rest: the rest moves in place by the difference,
// and not at all when the length is the same; nothing is written when nothing differs.
// Crash-safe through the move's record (see in_place_move.hh): the record of the whole
// change is written before the work file changes, so a kill leaves the document as it was at
// the last record (the stay's last line change) or finishes the move at the next start.
// The stay is over: what it wrote becomes one step.
void end_stay(Editor& ed) {
  const CursorState& cur = ed.doc.cur;
  ed.journal.commit(ed.doc.work, cur.line_start + std::max<int>(cur.column, 0));
  report_lost_history(ed);
}

// The held bytes, and whether they differ from the work file's in their place (the history's
// old bytes of them are then taken, before anything moves).
bool held_differs(Editor& ed, std::string* bytes) {
  Document& d = ed.doc;
  const HeldLines& h = d.held;
  *bytes = h.done;
  bytes->append(d.cur.line_buffer, buffer_length(d.cur.line_buffer));
  if (!h.changed) return false;
  if (h.recorded.added == 0 && d.rest_at - h.from == static_cast<int64_t>(bytes->size())) {
    std::string old(bytes->size(), '\0');
    d.work.seek(h.from);
    if (d.work.read(old.data(), old.size()) == old.size() && old == *bytes) return false;
  }
  // The history's old bytes of the edit: the lines taken after the first one.
  ed.journal.add_old(d.work, h.taken, d.rest_at - h.taken);
  return true;
}

// The record of the whole way out; without it, none at all, so that no older one is finished
// later over a work file that has changed meanwhile.
bool record_way_out(Document& d, const std::string& bytes) {
  ScratchRole::Move& m = d.held.recorded;
  const auto more = std::string_view(bytes).substr(static_cast<size_t>(m.added));
  if (record_move(d, &m, d.rest_at - d.held.from, more)) return true;
  d.role.none();
  set_length(d.scratch, 0);
  return false;
}

// The held lines are given up: the line editor holds nothing, the work file is the document.
void let_go(Editor& ed) {
  Document& d = ed.doc;
  d.rest_at = -1;
  d.held = HeldLines{};
  d.work.seek(d.cur.line_start);
  ed.journal.close_edit(d.work);
}

// Every way out of text mode: the held lines go back into the work file.
void write_back(Editor& ed) {
  std::string bytes;
  if (held_differs(ed, &bytes) &&
      !(record_way_out(ed.doc, bytes) && finish_move(ed.doc, ed.doc.held.recorded))) {
    notice(ed, msg::kLineNotWritten);
  }
  let_go(ed);
}

// Tab under the screen loop: the way out is recorded and left to finish_way_out (or, when the
// record cannot be written, ended here without the change). False when nothing is to move.
bool defer_way_out(Editor& ed) {
  std::string bytes;
  if (!held_differs(ed, &bytes)) return false;
  if (!record_way_out(ed.doc, bytes)) {
    notice(ed, msg::kLineNotWritten);
    let_go(ed);
    end_stay(ed);
    return true;
  }
  const CursorState& cur = ed.doc.cur;
  ed.doc.held.cursor_after = cur.line_start + std::max<int>(cur.column, 0);
  ed.loop.way_out_pending = true;
  return true;
}

LineState snapshot(const Editor& ed) {
  const CursorState& cur = ed.doc.cur;
  return {std::string(cur.line_buffer, buffer_length(cur.line_buffer)),
          cur.column,
          cur.page,
          cur.line,
          cur.line_start,
          ed.doc.rest_at};
}

// The finished lines before the current one stay as they are (the states are of one line,
// whose start stays); the line and where the rest goes on in the work file restore the text.
void restore(Editor& ed, const LineState& s) {
  CursorState& cur = ed.doc.cur;
  ed.doc.rest_at = s.rest_at;
  set_line_buffer(cur, s.buffer);
  cur.column = s.column;
  cur.page = s.page;
  cur.line = s.line;
  cur.line_start = s.line_start;
}

// The line history is of the current line only.
void follow_line(const Editor& ed, LineHistory& h) {
  if (h.line_start == ed.doc.cur.line_start) return;
  if (!h.undo.empty()) h.earlier_change = true;
  h.line_start = ed.doc.cur.line_start;
  h.undo.clear();
  h.redo.clear();
}

// A key that may have changed the line: its state before goes on the line history when it did.
void remember(Editor& ed, LineHistory& h, LineState before) {
  const LineState now = snapshot(ed);
  if (now.buffer == before.buffer && now.line_start == before.line_start &&
      now.rest_at == before.rest_at) {
    return;
  }
  follow_line(ed, h);
  if (now.line_start != before.line_start) {
    h.earlier_change = true;  // a break: another line now
    return;
  }
  h.undo.push_back(std::move(before));
  if (h.undo.size() > kLineStates) {
    h.undo.pop_front();
    h.earlier_change = true;
  }
  h.redo.clear();
}

// Ctrl+Z / Ctrl+Y in the line: false when the line history has nothing in that direction.
bool line_step(Editor& ed, LineHistory& h, bool redo) {
  std::deque<LineState>& from = redo ? h.redo : h.undo;
  std::deque<LineState>& to = redo ? h.undo : h.redo;
  if (from.empty()) return false;
  to.push_back(snapshot(ed));
  restore(ed, from.back());
  from.pop_back();
  const CursorState& cur = ed.doc.cur;
  ed.show_message_format(
      redo ? msg::kRedone : msg::kUndone,
      {FmtArg::sjis(step_name(ed, StepKind::kLineEditor)), cur.page + 1, cur.line + 1});
  ed.loop.notice_shown = true;
  return true;
}

// Down in text mode: the current line is finished and the next one comes out of the work
// file. Returns false on the last line (no line ending).
bool next_line(Editor& ed) {
  CursorState& cur = ed.doc.cur;
  if (std::strchr(cur.line_buffer, kLf) != nullptr) {
    ed.pass_line_end(kLf);
  } else if (std::strchr(cur.line_buffer, kFf) != nullptr) {
    ed.pass_line_end(kFf);
  } else {
    return false;
  }
  FileStream& work = ed.doc.work;
  if (!ed.doc.held.changed) {
    // Nothing written yet: the next line is read where it stands, as the next edit.
    cur.line_start = static_cast<int32_t>(ed.doc.rest_at);
    ed.journal.close_edit(work);
    ed.journal.open_edit(work, cur.line_start);
    work.seek(cur.line_start);
    read_line(cur.line_buffer, kLineBufferSize, work);
    ed.doc.rest_at = work.tell();
    ed.doc.held.from = cur.line_start;
    ed.doc.held.taken = ed.doc.rest_at;
    ed.doc.held.recorded.pos = cur.line_start;
    ed.journal.add_old(work, cur.line_start, ed.doc.rest_at - cur.line_start);
    work.seek(cur.line_start);
    cur.cell_count = cell_count(cur.line_buffer);
    if (cur.column > cur.cell_count) cur.column = cur.cell_count;
    return true;
  }
  HeldLines& h = ed.doc.held;
  h.done.append(cur.line_buffer, buffer_length(cur.line_buffer));
  cur.line_start = static_cast<int32_t>(h.from + static_cast<int64_t>(h.done.size()));
  // The finished lines go into the scratch file under the record of their move, with the next
  // line still where it is: a kill from the record on keeps them, one before it gives the
  // document of the record before. A failed write keeps that record (the lines are then kept
  // only by the way out).
  ScratchRole::Move m = h.recorded;
  const auto more = std::string_view(h.done).substr(static_cast<size_t>(m.added));
  if (record_move(ed.doc, &m, ed.doc.rest_at - h.from, more)) h.recorded = m;
  work.seek(ed.doc.rest_at);
  read_line(cur.line_buffer, kLineBufferSize, work);
  ed.doc.rest_at = work.tell();
  cur.cell_count = cell_count(cur.line_buffer);
  if (cur.column > cur.cell_count) cur.column = cur.cell_count;
  return true;
}

// The line is about to change. Nothing is written: the cells typed since the last line
// change are in memory only, and a kill takes them (the document is then as the last record
// left it).
void take_rest(Editor& ed) {
  if (ed.doc.rest_at >= 0) ed.doc.held.changed = true;
}

// The terminal changed its size: the title, the blank rows and the line are drawn again.
void redraw(Editor& ed, bool pattern) {
  ed.show_message(pattern ? msg::kTitleSearch : msg::kTitleLineEditor);
  ed.clear_rows(2, 20);
  ed.show_reading(1, 0);
  if (pattern) {
    place_screen_cursor(ed, ed.doc.cur.column);
  } else {
    show_cursor_cell(ed, ed.doc.cur.column);
  }
}

// What a step of the key loop leaves to do with the key.
enum class Step { kOn, kNextKey, kLeave };

// Ctrl+Z and Ctrl+Y: the line's own changes first, then, when the line has nothing more, the
// history of whole steps.
Step line_undo_keys(Editor& ed, LineHistory& history, bool redo) {
  CursorState& cur = ed.doc.cur;
  follow_line(ed, history);
  if (!line_step(ed, history, redo)) {
    // The stay ends only when the history of steps has something for the key: ending it
    // would drop what the line could still redo. A stay that changed something leaves
    // nothing to redo, since its own step comes first.
    const bool stay_changed =
        history.earlier_change || !history.undo.empty() || ed.journal.step_has_edits();
    const bool nothing =
        redo ? stay_changed || !ed.journal.can_redo() : !stay_changed && !ed.journal.can_undo();
    if (nothing) {
      ed.show_guide(redo ? guide::kNothingToRedo : guide::kNothingToUndo);
      notice(ed, redo ? msg::kNothingToRedo : msg::kNothingToUndo);
      place_screen_cursor(ed, cur.column);
      return Step::kNextKey;
    }
    history.step_request = redo ? 2 : 1;
    return Step::kLeave;
  }
  ed.show_reading(1, 0);
  show_cursor_cell(ed, cur.column);
  device_line_refresh(ed, cur.column);
  return Step::kNextKey;
}

// A cell, a blank or a break the key entered goes into the line or into the pattern.
Step entered_keys(Editor& ed, bool pattern, LineHistory& history, int16_t mode, Key& key) {
  CursorState& cur = ed.doc.cur;
  const uint8_t end_key = ed.keys.end_key;
  if (ed.keys.entered_cell <= 0x20 && end_key == 0) return Step::kOn;
  if (pattern) {
    if (const Key k = put_into_pattern(ed); !k.none()) key = k;
    ed.show_reading(1, 0);
    place_screen_cursor(ed, cur.column);
    // A chord ended by ESC or Ctrl+Q has also changed the screen mode: leave then.
    if (key.scan_code() == 0 && ed.loop.screen_mode == mode) return Step::kNextKey;
    return Step::kOn;
  }
  follow_line(ed, history);
  LineState before = snapshot(ed);
  put_into_line(ed);
  remember(ed, history, std::move(before));
  // A line or page break leaves a new line in the buffer: it is drawn from its start.
  bool broke = end_key == kCr || end_key == kLf;
  ed.show_reading(1, broke ? 0 : cur.column - 1);
  show_cursor_cell(ed, cur.column);
  device_line_refresh(ed, cur.column);
  return Step::kOn;
}

// Deletions, the chord time, the settings keys, help and the position report.
Step change_keys(Editor& ed, bool pattern, LineHistory& history, int last_key, Key& key) {
  CursorState& cur = ed.doc.cur;
  LoopState& loop = ed.loop;
  if (last_key == '-') key = Key::named(KeyName::kDel);
  const uint8_t ext = key.scan_code();
  if (ext == scan::kBackspace || ext == scan::kDel || ext == scan::kCtrlDel) {
    if (!pattern) follow_line(ed, history);
    LineState before = snapshot(ed);
    if (delete_in_line(ed, ext) == 0) {
      ed.show_reading(1, cur.column);
      place_screen_cursor(ed, cur.column);
    }
    if (!pattern) remember(ed, history, std::move(before));
  }
  if (ext == scan::kPgUp || ext == scan::kPgDn) adjust_timeout(ed, key);
  if (ext == scan::kCtrlPgUp) {
    loop.pending_settings_key = 'A';
    loop.screen_mode = mode::kSettings;
  } else if (ext == scan::kCtrlPgDn) {
    loop.pending_settings_key = 'S';
    loop.screen_mode = mode::kSettings;
  }
  if (last_key == 'H' || ext == scan::kF1) {
    loop.help_request = 1;
    return Step::kLeave;
  }
  if (last_key == '/' && !pattern) {
    // With 0 lines per page only form feeds start pages.
    if (ed.settings.lines_per_page > 0 && cur.line == ed.settings.lines_per_page) {
      ++cur.page;
      cur.line = 0;
    }
    ed.position_report();
    return Step::kNextKey;
  }
  return Step::kOn;
}

// Moves within the line, and Up and Down, which leave it (in the pattern: end it).
Step move_keys(Editor& ed, bool pattern, int last_key, int16_t mode, Key& key) {
  CursorState& cur = ed.doc.cur;
  LoopState& loop = ed.loop;
  const uint8_t ext = key.scan_code();
  if (ext == scan::kCtrlLeft || ext == scan::kCtrlRight) {
    word_move(key, cur.line_buffer, cur.column);
    show_cursor_cell(ed, cur.column);
    device_line_refresh(ed, cur.column);
  }
  if (ext == scan::kLeft || ext == scan::kRight || ext == scan::kHome || ext == scan::kEnd) {
    key = Key::of_scan_code(static_cast<uint8_t>(cursor_key_in_line(ed, ext)));
  }
  if (ext == scan::kCtrlHome || ext == scan::kCtrlEnd) {
    cur.cell_count = cell_count(cur.line_buffer);
    if (!pattern && ed.settings.line_width < cur.cell_count) {
      cur.column = ed.settings.line_width;
      ed.show_reading(1, cur.column);
    }
  }
  if (key.is(KeyName::kUp)) {
    if (pattern) loop.search_direction = SearchDirection::kBackward;
    return Step::kLeave;
  }
  if (key.is(KeyName::kDown)) {
    if (pattern) {
      loop.search_direction = SearchDirection::kForward;
      return Step::kLeave;
    }
    if (next_line(ed)) {
      last_key = '*';
    } else {
      notice(ed, msg::kLastLine);
    }
  }
  if (last_key == '*') {
    ed.show_reading(1, 0);
    place_screen_cursor(ed, cur.column);
  }
  if (last_key == keys::kTab) loop.screen_mode = mode::kEdit;
  return loop.screen_mode != mode ? Step::kLeave : Step::kNextKey;
}

// Ctrl+T: a sentence typed in print goes into the line at the cursor, inserted whatever the
// insert setting, as one change of the line (one Ctrl+Z takes it back).
Step print_prompt_key(Editor& ed, LineHistory& history) {
  CursorState& cur = ed.doc.cur;
  std::string cells;
  if (print_prompt(ed, cells)) {
    follow_line(ed, history);
    LineState before = snapshot(ed);
    take_rest(ed);
    const size_t len = buffer_length(cur.line_buffer);
    const size_t c = static_cast<size_t>(std::clamp<int>(cur.column, 0, static_cast<int>(len)));
    std::string line(cur.line_buffer, len);
    line.insert(c, cells);
    if (line.size() > kMaxLineBytes) {
      notice(ed, msg::kPrintTooLong);
    } else {
      set_line_buffer(cur, line);
      cur.column = static_cast<int16_t>(c + cells.size());
      if (!ed.loop.notice_shown) {
        ed.show_message_format(msg::kPrintSentenceDone, {static_cast<int>(cells.size())});
        ed.loop.notice_shown = true;
      }
    }
    remember(ed, history, std::move(before));
  }
  ed.show_reading(1, 0);
  show_cursor_cell(ed, cur.column);
  device_line_refresh(ed, cur.column);
  return Step::kNextKey;
}

// One key after another until the screen mode changes, help is asked for, or Up (and in
// pattern mode Down) ends the line.
Key key_loop(Editor& ed, bool pattern, LineHistory& history) {
  CursorState& cur = ed.doc.cur;
  const int16_t mode = pattern ? mode::kSearch : mode::kLineEditor;
  for (;;) {
    const Key read = read_cell_key(ed.keys, ed.dict, ed.key_host);
    // The character keys are taken by what they are; the others travel as the key itself.
    const int last_key = read.is_character() ? read.character() : 0;
    Key key = read.is_character() ? Key() : read;
    if (device_routing_event(ed)) {
      show_cursor_cell(ed, cur.column);
      continue;
    }
    device_forget_event(ed);
    if (ed.loop.notice_shown) {
      ed.loop.notice_shown = false;
      ed.clear_notice();
    }
    if (key.is(KeyName::kRedraw)) {
      redraw(ed, pattern);
      continue;
    }
    Step step = Step::kOn;
    if (!pattern && (last_key == keys::kCtrlZ || last_key == keys::kCtrlY)) {
      step = line_undo_keys(ed, history, last_key == keys::kCtrlY);
    } else if (!pattern && last_key == kPrintPromptKey) {
      step = print_prompt_key(ed, history);
    } else {
      step = entered_keys(ed, pattern, history, mode, key);
    }
    if (step == Step::kOn) {
      if (ed.settings.line_width > 0 && cur.column > ed.settings.line_width) {
        notice(ed, msg::kOverWidth);
      }
      step = change_keys(ed, pattern, history, last_key, key);
    }
    if (step == Step::kOn) step = move_keys(ed, pattern, last_key, mode, key);
    if (step == Step::kLeave) return key;
  }
}

}  // namespace

bool finish_way_out(Editor& ed) {
  if (!ed.loop.way_out_pending) return true;
  ed.loop.way_out_pending = false;
  Document& d = ed.doc;
  const bool moved = finish_move(d, d.held.recorded);
  if (!moved) notice(ed, msg::kLineNotWritten);
  const int64_t cursor = d.held.cursor_after;
  let_go(ed);
  ed.journal.commit(d.work, cursor);
  report_lost_history(ed);
  d.work.seek(d.cur.line_start);
  return moved;
}

void set_line_buffer(CursorState& cur, std::string_view text) {
  size_t n = std::min(text.size(), kMaxLineBytes);
  std::memcpy(cur.line_buffer, text.data(), n);
  cur.line_buffer[n] = 0;
  cur.cell_count = cell_count(cur.line_buffer);
}

void line_editor(Editor& ed) {
  CursorState& cur = ed.doc.cur;
  LoopState& loop = ed.loop;
  ed.keys.entered_cell = 0;
  ed.keys.end_key = 0;
  ed.clear_rows(1, 20);
  const bool pattern = pattern_mode(ed);
  int16_t entry_column = cur.column;
  if (pattern) {
    entry_column = begin_pattern_entry(ed);
  } else if (ed.settings.read_only) {
    loop.screen_mode = mode::kEdit;
    return;
  }
  for (;;) {
    if (loop.previous_mode < 0) {
      ed.show_message(msg::kTitleLineEditorReturn);
      loop.previous_mode = loop.screen_mode;
    } else {
      ed.show_message(pattern ? msg::kTitleSearch : msg::kTitleLineEditor);
    }
    LineHistory history;
    if (!pattern) take_line(ed);
    ed.show_reading(1, 0);
    if (!pattern) show_cursor_cell(ed, cur.column);
    show_pending_guide(ed);
    if (ed.settings.line_width < cur.cell_count) notice(ed, msg::kOverWidth);

    const Key last = key_loop(ed, pattern, history);

    if (pattern) {
      end_pattern_entry(ed, entry_column);
      return;
    }
    // Tab to the edit screen answers first: its frame comes from the line as held.
    if (ed.loop.answer_first && history.step_request == 0 && !last.is(KeyName::kUp) &&
        loop.screen_mode == mode::kEdit && loop.help_request == 0 && defer_way_out(ed)) {
      return;
    }
    write_back(ed);
    if (history.step_request != 0) {
      // Nothing more to take back in the line: the stay so far is a step of its own, and the
      // history of steps goes on from there; the editor then takes up the line at its place.
      end_stay(ed);
      take_back_step(ed, history.step_request == 2);
      continue;
    }
    if (!last.is(KeyName::kUp)) {
      end_stay(ed);
      return;
    }
    // Up, or Left at column 0: on to the previous line, which the editor takes up again.
    if (previous_line(ed.doc, cur.line_start) == 1) {
      cur.column = 0;
      notice(ed, msg::kFirstLine);
      continue;
    }
    FileStream& work = ed.doc.work;
    cur.line_start = static_cast<int32_t>(work.tell());
    if (cur.column < 0) {
      // Left at column 0: the cursor lands after the previous line's last cell.
      read_line(cur.line_buffer, kLineBufferSize, work);
      cur.column = cell_count(cur.line_buffer);
      work.seek(cur.line_start);
    } else {
      locate_position(ed.doc, ed.rules(), cur.line_start);
    }
  }
}

void put_into_line(Editor& ed) {
  take_rest(ed);
  CursorState& cur = ed.doc.cur;
  const uint8_t cell = ed.keys.entered_cell;
  const uint8_t end_key = ed.keys.end_key;
  const size_t len = buffer_length(cur.line_buffer);
  const size_t c = static_cast<size_t>(std::clamp<int>(cur.column, 0, static_cast<int>(len)));
  const std::string_view tail(cur.line_buffer + c, len - c);

  // The line is built aside and only taken when every part of it fits the line buffer.
  std::string head(cur.line_buffer, c);
  size_t t = 0;
  int column = static_cast<int>(c);
  auto put = [&](char b) {
    head += b;
    if (ed.settings.insert_mode == 0 && t < tail.size() && is_cell(tail[t])) ++t;
    ++column;
  };
  if (cell > 0x20) put(static_cast<char>(cell));
  if (end_key == ' ') put(' ');

  const int indent = std::max<int>(ed.settings.indent, 0);
  std::string finished;  // a line the break writes to the work file
  std::string kept;      // what stays in the line buffer
  if (end_key == kCr) {
    finished = head + "\r\n";
    kept.assign(static_cast<size_t>(indent), ' ');
    kept += tail.substr(t);
  } else if (end_key == kLf) {
    finished = head + kFf;
    kept = tail.substr(t);
  } else {
    kept = head;
    kept += tail.substr(t);
  }
  if (kept.size() > kMaxLineBytes || finished.size() > kMaxLineBytes) {
    notice(ed, msg::kLineTooLong);
    return;
  }

  HeldLines& h = ed.doc.held;
  set_line_buffer(cur, kept);
  if (!finished.empty()) {
    // The finished line is held with the lines before it, until the way out or the next line.
    h.done += finished;
    cur.line_start = static_cast<int32_t>(h.from + static_cast<int64_t>(h.done.size()));
  }
  if (end_key == kCr) {
    ed.pass_line_end(kLf);
    cur.column = static_cast<int16_t>(indent);
    notice(ed, cur.line == 0 ? msg::kBreakNewPage : msg::kBreak);
  } else if (end_key == kLf) {
    ed.pass_line_end(kFf);
    cur.column = 0;
    notice(ed, msg::kPageBreak);
  } else {
    cur.column = static_cast<int16_t>(column);
  }
}

int delete_in_line(Editor& ed, int key) {
  CursorState& cur = ed.doc.cur;
  ed.loop.notice_shown = true;
  const bool pattern = pattern_mode(ed);
  if (!pattern) take_rest(ed);
  if (key == scan::kCtrlDel) {
    if (pattern) {
      clear_pattern(ed);
      return 0;
    }
    if (cur.line_buffer[0] == 0) return 1;
    FileStream& work = ed.doc.work;
    cur.column = 0;
    // The next line takes the place of the current one.
    cur.line_buffer[0] = 0;
    if (ed.doc.rest_at >= 0) {
      work.seek(ed.doc.rest_at);
      read_line(cur.line_buffer, kLineBufferSize, work);
      ed.doc.rest_at = work.tell();
    }
    cur.cell_count = cell_count(cur.line_buffer);
    if (ed.settings.announce_deletions) ed.show_message(msg::kLineDeleted);
    return 0;
  }
  if (key == scan::kBackspace && cur.column > 0) --cur.column;
  const size_t len = buffer_length(cur.line_buffer);
  if (cur.column < 0 || static_cast<size_t>(cur.column) >= len) return 1;
  const size_t c = static_cast<size_t>(cur.column);
  const char b = cur.line_buffer[c];
  if (is_cell(b)) {
    std::memmove(cur.line_buffer + c, cur.line_buffer + c + 1, len - c);  // with the 0 byte
    cur.cell_count = cell_count(cur.line_buffer);
    if (ed.settings.announce_deletions) {
      std::string reading = reading_of(ed.dict, static_cast<uint8_t>(b));
      ed.show_message_format(msg::kCellDeleted, {FmtArg::sjis(reading)});
    }
    if (pattern) pattern_from_line(ed);
    return 0;
  }
  // The line ending: the next line is joined on, when the two fit the line buffer together.
  FileStream& work = ed.doc.work;
  char next[kLineBufferSize] = {};
  int n = 0;
  if (ed.doc.rest_at >= 0) {
    work.seek(ed.doc.rest_at);
    n = read_line(next, kLineBufferSize, work);
  }
  if (c + static_cast<size_t>(n) > kMaxLineBytes) {
    ed.show_message(msg::kLineTooLong);
    return 1;
  }
  if (ed.doc.rest_at >= 0) ed.doc.rest_at = work.tell();
  if (b == kFf) ed.show_message(msg::kPageBreakDeleted);
  if (b == kCr) ed.show_message(msg::kLineEndDeleted);
  std::memcpy(cur.line_buffer + c, next, static_cast<size_t>(n));
  cur.line_buffer[c + static_cast<size_t>(n)] = 0;
  cur.cell_count = cell_count(cur.line_buffer);
  return 0;
}

int cursor_key_in_line(Editor& ed, int key) {
  CursorState& cur = ed.doc.cur;
  const bool pattern = pattern_mode(ed);
  const int len = static_cast<int>(buffer_length(cur.line_buffer));
  const char b = cur.column >= 0 && cur.column < len ? cur.line_buffer[cur.column] : 0;
  if (key == scan::kRight && is_ending(b)) {
    cur.column = 0;
    return scan::kDown;
  }
  if (key == scan::kLeft && cur.column == 0 && !pattern) {
    cur.column = -1;
    return scan::kUp;
  }
  switch (key) {
    case scan::kLeft:
      if (cur.column > 0) --cur.column;
      break;
    case scan::kRight:
      if (is_cell(b)) ++cur.column;
      break;
    case scan::kHome:
      cur.column = 0;
      break;
    case scan::kEnd:
      cur.column = cell_count(cur.line_buffer);
      break;
    default:
      break;
  }
  device_line_refresh(ed, cur.column);
  show_cursor_cell(ed, cur.column);
  return key;
}

void adjust_timeout(Editor& ed, const Key& key) {
  int64_t t = ed.settings.chord_timeout;
  int64_t step = t / 200;
  if (key.is(KeyName::kPgUp)) t -= step;
  if (key.is(KeyName::kPgDn)) t += step;
  // Never below 0, and never past what the time-out setting holds.
  t = std::clamp<int64_t>(t, 0, INT32_MAX);
  ed.settings.chord_timeout = static_cast<int32_t>(t);
  // A divisor below 1 would divide by zero; the value is then shown as it stands.
  const long shown = static_cast<long>(t / std::max<int>(ed.settings.timeout_divisor, 1));
  ed.con.save_cursor();
  ed.con.move(22, 21);
  ed.con.write(format_text("%ld", {shown}));
  ed.con.erase_to_end();
  ed.con.restore_cursor();
  ed.show_guide_with(guide::kTimeout, format_text(" #%ld", {shown}));
}

}  // namespace hapto

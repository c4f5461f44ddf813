#include "screens/edit_screen.hh"

#include <cstdio>
#include <cstring>

#include "common/key.hh"
#include "context/device_link.hh"
#include "context/editor.hh"
#include "document/block_copy.hh"
#include "document/marks.hh"
#include "screens/edit_notices.hh"
#include "screens/history.hh"
#include "screens/line_editor.hh"

namespace hapto {
namespace {

void set_notice(Editor& ed, int n) {
  ed.show_message(n);
  ed.loop.notice_shown = true;
}

int ending_kind_of(const char* buf, int count) {
  if (count <= 0) return 0;
  if (std::memchr(buf, 0x0A, static_cast<size_t>(count))) return 1;
  if (std::memchr(buf, 0x0C, static_cast<size_t>(count))) return 2;
  return 0;
}

// The position mark that a key goes to: "[", "]", "{" and "}" are marks 0 to 3.
int mark_number(int key) {
  switch (key) {
    case '[':
      return 0;
    case ']':
      return 1;
    case '{':
      return 2;
    case '}':
      return 3;
    default:
      return -1;
  }
}

// Moves the line and page counters on by one line that ended with the given kind.
void advance_line(Editor& ed, int kind) {
  ed.pass_line_end(kind == 2 ? '\f' : '\n');
}

}  // namespace

int key_translation(Editor& ed, int key, Key& named) {
  switch (key) {
    case ',':
    case '0':
      return keys::kTab;
    case '+':
      return ' ';
    case '.':
      locate_position(ed.doc, ed.rules(), -1);
      ed.loop.screen_mode = mode::kLineEditor;
      return key;
    case '-':
      named = Key::named(KeyName::kDel);
      return key;
    case 'F':
      return '1';
    case 'D':
      return '2';
    case 'S':
      return '3';
    case 'J':
      return '4';
    case 'K':
      return '5';
    case 'L':
      return '6';
    case 'Q':
    case 'q':
      if (ed.lite()) ed.loop.screen_mode = mode::kEnd;
      return key;
    default:
      return key;
  }
}

void show_cursor_cell(Editor& ed, int column) {
  const CursorState& cur = ed.doc.cur;
  const bool hidden = ed.device_active() && ed.settings.hide_reading;
  // The cell's reading is written again only where the row is not known to show it: on an
  // unchanged row a screen reader would otherwise speak it a second time.
  if (!hidden && column >= 0 && column < kLineBufferSize &&
      static_cast<unsigned char>(cur.line_buffer[column]) >= 0x20 && !ed.reading_shown_on(1)) {
    const std::string r = terminal_text(ed.reading.buffer);
    size_t at = 2 * static_cast<size_t>(column);
    std::string cell = at + 2 <= r.size() ? r.substr(at, 2) : std::string();
    if (cell.find('\0') != std::string::npos) cell.resize(cell.find('\0'));
    ed.con.move(1, 2 * column + 1);
    ed.print(cell);
  }
  ed.con.move(1, ed.cursor_column(column));
}

void word_move(const Key& key, const char* buf, int16_t& column) {
  int c = column;
  auto blank = [&](int i) { return static_cast<unsigned char>(buf[i]) <= 0x20; };
  if (key.is(KeyName::kRight, true)) {
    int n = cell_count(buf);
    while (c<n&& static_cast<unsigned char>(buf[c])> 0x20) ++c;
    while (c < n && buf[c] == ' ') ++c;
  } else {
    const int start = c;
    for (;;) {
      while (c > 0 && blank(c)) --c;
      while (c > 0 && !blank(c)) --c;
      if (c > 0 && buf[c] == ' ') ++c;
      if (c == start && c > 0) {
        --c;
        continue;
      }
      break;
    }
  }
  column = static_cast<int16_t>(c);
}

void page_view(Editor& ed) {
  CursorState& cur = ed.doc.cur;
  FileStream& work = ed.doc.work;
  while (cur.line != 0) {
    previous_line(ed.doc, static_cast<int32_t>(work.tell()));
    cur.line = static_cast<int16_t>(cur.line - 1);
  }
  int n = ed.settings.lines_per_page;
  if (n > 18) n = 18;
  cur.line_start = static_cast<int32_t>(work.tell());
  int r = 1;
  for (; r <= n; ++r) {
    if (read_line(cur.line_buffer, kLineBufferSize, work) == 0) break;
    ed.show_reading(r, 0);
  }
  for (; r <= n; ++r) ed.con.erase_row(r);
  work.seek(cur.line_start);
}

namespace {

// Where the key cycle goes on after a step.
enum class Next {
  kOn,       // the next step of this key
  kLoad,     // load the line at the file position and show it
  kKeyLoop,  // show the cursor's cell again
  kWait,     // wait for the next key
  kLeave,    // leave the screen
};

// One key of the edit screen: the key, its extended code and what the steps share.
struct Cycle {
  Editor& ed;
  CursorState& cur;
  Settings& s;
  FileStream& work;
  Key key;    // the key read when it is no character (k is then 0)
  int k = 0;  // the character read
  uint8_t ext() const { return key.scan_code(); }
  // X starts the automatic advance, x or the document's end stops it; leaving the screen too.
  bool auto_advance = false;
};

// Loads the line at the file position: its buffer, cell count and ending; the column stays on
// the line.
void load_line(Cycle& c) {
  CursorState& cur = c.cur;
  cur.ending_kind = 0;
  int n = 0;
  if (c.ed.loop.way_out_pending) {
    // The line editor's line, which its move is about to put at the line start.
    n = static_cast<int>(strnlen(cur.line_buffer, kLineBufferSize - 1));
  } else {
    cur.line_start = static_cast<int32_t>(c.work.tell());
    n = read_line(cur.line_buffer, kLineBufferSize, c.work);
  }
  if (n > 0) {
    cur.ending_kind = static_cast<int16_t>(ending_kind_of(cur.line_buffer, n));
  } else {
    c.auto_advance = false;
  }
  cur.cell_count = cell_count(cur.line_buffer);
  if (cur.column > cur.cell_count) cur.column = cur.cell_count;
  if (cur.column < 0) cur.column = 0;
  c.work.seek(cur.line_start);
  if (c.s.line_width < cur.cell_count) set_notice(c.ed, msg::kOverWidth);
  if (!c.ed.lite()) c.ed.show_reading(1, 0);
}

// The key loop's pass: the reading (the display's line in the device edition) and the cursor.
void show_cursor(Cycle& c) {
  Editor& ed = c.ed;
  if (ed.lite()) {
    ed.show_reading(1, 0);
  } else {
    device_line_refresh(ed, c.cur.column);
  }
  uint8_t x = c.ext();
  if (x != scan::kUp && x != scan::kDown && x != 0) {
    show_cursor_cell(ed, c.cur.column);
  } else {
    // After a move by line the cell's reading is not printed again, but the screen cursor
    // still goes to the cell: it would otherwise stay wherever the last output left it.
    ed.con.move(1, ed.cursor_column(c.cur.column));
  }
}

// The key just read goes into the cycle: a character as k, any other key as itself.
void take(Cycle& c, const Key& key) {
  c.k = key.is_character() ? key.character() : 0;
  c.key = key.is_character() ? Key() : key;
}

// Gets the key (none while the automatic advance runs), clears the last notice and applies
// the single-key aliases and the automatic advance.
Next read_key(Cycle& c) {
  Editor& ed = c.ed;
  for (;;) {
    // A display lost in the wait leaves the keyboard alone.
    if (ed.device_active() && c.s.device_input) {
      // The display first, then the keyboard; the automatic advance does not wait.
      while (ed.device_active() && !device_input_waiting(ed) && !ed.kbd.key_waiting() &&
             !c.auto_advance) {
        wait_for_key_or_device(ed);
      }
      bool complete = false;
      int pattern = -1;
      take(c, read_device_key(ed, &complete, &pattern));
      if (complete) {
        if (device_routing_event(ed)) {
          device_forget_event(ed);
          return Next::kKeyLoop;  // the column has moved: show the line again
        }
        if (pattern > 0) {
          // Braille keys write: the line editor enters the chord at once.
          ed.keys.pending_pattern = static_cast<uint8_t>(pattern);
          c.k = keys::kTab;
        }
        break;
      }
      // Only part of a packet so far: its rest is on the way.
      if (!ed.kbd.key_waiting() && !c.auto_advance) continue;
    }
    if (!c.auto_advance || ed.kbd.key_waiting()) {
      take(c, ed.read_loop_key());
    } else {
      take(c, Key());
    }
    break;
  }
  if (c.ed.loop.notice_shown) {
    c.ed.loop.notice_shown = false;
    ed.clear_notice();
  }
  c.k = key_translation(ed, c.k, c.key);
  if (c.k == 'X') {
    c.auto_advance = true;
    c.k = 0;
  } else if (c.k == 'x') {
    c.auto_advance = false;
    return Next::kLoad;
  }
  if (c.auto_advance) {
    if (c.s.auto_advance_interval > 0) ed.pause(c.s.auto_advance_interval);
    if (c.ext() == scan::kLeft || c.ext() == scan::kRight) c.key = Key();
    if (c.ext() == 0) c.key = Key::named(KeyName::kDown);
    if (c.ext() == scan::kCtrlPgUp) c.auto_advance = false;
    if ((c.ext() == scan::kUp || c.ext() == scan::kPgUp) && c.cur.line_start == kBodyStart) {
      c.auto_advance = false;
    }
  }
  return Next::kOn;
}

StepKind insertion_kind(int key) {
  if (key == 0x0D) return StepKind::kLineBreak;
  if (key == 0x0A) return StepKind::kPageBreak;
  return StepKind::kBlank;
}

// Keys that change the document; a change goes on to the line editor (Tab). Each change is
// one step of the history; Ctrl+Z and Ctrl+Y take steps back and do them again.
Next change_keys(Cycle& c) {
  Editor& ed = c.ed;
  CursorState& cur = c.cur;
  if (c.k == keys::kCtrlZ || c.k == keys::kCtrlY) {
    take_back_step(ed, c.k == keys::kCtrlY);
    return Next::kLoad;
  }
  if (c.k >= '1' && c.k <= '9' && !c.s.read_only) {
    key_lookup(ed.dict, static_cast<uint8_t>(c.k), c.s.key_entry_mode, ed.keys.pending_pattern);
    c.k = keys::kTab;
  }
  if ((c.k == 0x0D || c.k == 0x0A || c.k == ' ') && !c.s.read_only) {
    const int32_t x = cur.line_start + cur.column;
    recorded_step(ed, insertion_kind(c.k), x, x, rest_of_line(ed, x), [&] {
      insert_with_notice(ed, x, static_cast<uint8_t>(c.k),
                         static_cast<uint8_t>(cur.line_buffer[cur.column]));
      return 0;
    });
    report_lost_history(ed);
    c.k = keys::kTab;
  }
  if (c.ext() == scan::kCtrlDel) {
    const int32_t x = cur.line_start;
    if (recorded_step(ed, StepKind::kLineDelete, x, x, rest_of_line(ed, x),
                      [&] { return delete_with_notice(ed, x, 1); }) == 0) {
      report_lost_history(ed);
      ed.loop.previous_mode = -1;
      c.k = keys::kTab;
    }
  }
  if (c.ext() == scan::kBackspace) {
    if (cur.column > 0) cur.column = static_cast<int16_t>(cur.column - 1);
    c.key = Key::named(KeyName::kDel);
  }
  if (c.ext() == scan::kDel) {
    const int32_t x = cur.line_start + cur.column;
    const int target = static_cast<unsigned char>(cur.line_buffer[cur.column]);
    if (recorded_step(ed, StepKind::kDelete, x, x, rest_of_line(ed, x),
                      [&] { return delete_with_notice(ed, x, target); }) == 1) {
      return Next::kWait;
    }
    report_lost_history(ed);
    ed.loop.previous_mode = -1;
    c.k = keys::kTab;
  }
  return Next::kOn;
}

// Keys that leave for another screen or set the block marks.
Next screen_keys(Cycle& c) {
  LoopState& lp = c.ed.loop;
  if (c.k == keys::kTab) lp.screen_mode = mode::kLineEditor;
  if (c.k == '(') {
    c.cur.block_start = c.cur.line_start;
    set_notice(c.ed, msg::kBlockStartSet);
  } else if (c.k == ')') {
    c.cur.block_end = c.cur.line_start;
    set_notice(c.ed, msg::kBlockEndSet);
  }
  if (const int k = mark_number(c.k); k >= 0) {
    go_to_mark(c.ed.doc, c.ed.rules(), c.ed.position_marks[static_cast<size_t>(k)]);
    return Next::kLoad;
  }
  if (c.ext() == scan::kCtrlUp || c.ext() == scan::kCtrlDown) {
    lp.screen_mode = mode::kSearch;
    lp.search_pass = 1;
    lp.search_direction =
        c.ext() == scan::kCtrlDown ? SearchDirection::kForward : SearchDirection::kBackward;
  }
  if (lp.screen_mode != mode::kEdit) return Next::kLeave;
  if (c.k == 'H' || c.ext() == scan::kF1) {
    lp.help_request = 1;
    return Next::kLeave;
  }
  return Next::kOn;
}

// Keys that change how the line is shown.
Next view_keys(Cycle& c) {
  if (c.k == 'M' || c.k == 'm') {
    c.ed.reading.cleanup = c.k == 'M';
    set_notice(c.ed, c.k == 'M' ? msg::kCleanupOn : msg::kCleanupOff);
    return Next::kLoad;
  }
  if (c.ext() == scan::kCtrlHome || c.ext() == scan::kCtrlEnd) {
    if (c.s.line_width < c.cur.cell_count) {
      c.cur.column = c.s.line_width;
      return Next::kLoad;
    }
  }
  if (c.k == '*') {
    // Asked for by name: the whole reading goes out again, even when the row still shows it.
    c.ed.reading.shown_row = 0;
    return Next::kLoad;
  }
  if (c.ext() == scan::kRedraw) {
    // The terminal changed its size: the title and the rows above it are drawn again, as on
    // entry, and the line is shown again as '*' shows it.
    c.ed.show_message(msg::kTitleEdit);
    c.ed.clear_rows(1, 20);
    c.ed.loop.notice_shown = true;
    c.ed.reading.shown_row = 0;
    return Next::kLoad;
  }
  return Next::kOn;
}

// Moves by line and by page, the position report, the block copy and the page view.
Next line_keys(Cycle& c) {
  Editor& ed = c.ed;
  CursorState& cur = c.cur;
  FileStream& work = c.work;
  if (c.ext() == scan::kDown) {
    if (cur.ending_kind == 0) {
      set_notice(ed, msg::kDocumentEnd);
      c.auto_advance = false;
    } else {
      int kind = cur.ending_kind;
      read_line(cur.line_buffer, kLineBufferSize, work);
      advance_line(ed, kind);
      if (c.s.read_only && cur.line == 0) {
        // A document read in read-only mode skips the first line of each page. A last line
        // without an ending has nothing after it to skip to: skipping it would leave the
        // cursor inside it, where Up no longer moves, so the cursor stays on it.
        const int64_t first_line = work.tell();
        int got = read_line(cur.line_buffer, kLineBufferSize, work);
        if (ending_kind_of(cur.line_buffer, got) == 0) work.seek(first_line);
        locate_position(ed.doc, ed.rules(), static_cast<int32_t>(work.tell()));
      }
      return Next::kLoad;
    }
  }
  if (c.ext() == scan::kUp) {
    if (previous_line(ed.doc, cur.line_start) == 1) {
      set_notice(ed, msg::kFirstLine);
      return Next::kKeyLoop;
    }
    cur.line = static_cast<int16_t>(cur.line - 1);
    if (cur.line < 0) locate_position(ed.doc, ed.rules(), static_cast<int32_t>(work.tell()));
    return Next::kLoad;
  }
  if (c.ext() == scan::kPgUp) {
    page_back(ed.doc, ed.rules());
    return Next::kLoad;
  }
  if (c.ext() == scan::kPgDn) {
    c.key = Key();
    if (cur.ending_kind == 0) {
      set_notice(ed, msg::kDocumentEnd);
    } else {
      next_page(ed.doc, ed.rules());
      return Next::kLoad;
    }
  }
  if (c.k == '/') ed.position_report();
  if (c.ext() == scan::kCtrlPgUp) {
    work.seek(kBodyStart);
    cur.page = cur.line = cur.column = 0;
    return Next::kLoad;
  }
  if (c.ext() == scan::kCtrlPgDn) {
    int32_t e = static_cast<int32_t>(work.length());
    locate_position(ed.doc, ed.rules(), e);
    cur.line_start = e - cur.column;
    cur.column = 0;
    work.seek(cur.line_start);
    return Next::kLoad;
  }
  if (c.k == 'C' || c.k == 'c') {
    // A read-only document stays as it was opened, like every other change of this screen.
    work.seek(cur.line_start);
    if (!c.s.read_only) {
      const int32_t at = cur.line_start;
      const BlockCopied done =
          recorded_step(ed, StepKind::kBlockCopy, at, at, 0, [&] { return block_copy(ed.doc); });
      if (done.copied) set_notice(ed, msg::kBlockCopied);
      report_lost_history(ed);
    }
    return Next::kLoad;
  }
  if (c.k == '_') {
    page_view(ed);
    return Next::kLoad;
  }
  return Next::kOn;
}

// Moves by cell and by word; a move past either end of the line goes on to the line before
// or after it.
Next column_keys(Cycle& c) {
  Editor& ed = c.ed;
  CursorState& cur = c.cur;
  FileStream& work = c.work;
  if (c.ext() == scan::kLeft) cur.column = static_cast<int16_t>(cur.column - 1);
  if (c.ext() == scan::kRight) cur.column = static_cast<int16_t>(cur.column + 1);
  if (c.ext() == scan::kHome) cur.column = 0;
  if (c.ext() == scan::kEnd) cur.column = cur.cell_count;
  if (c.ext() == scan::kCtrlLeft || c.ext() == scan::kCtrlRight) {
    word_move(c.key, cur.line_buffer, cur.column);
  }
  if (cur.column < 0) {
    if (previous_line(ed.doc, cur.line_start) == 1) {
      set_notice(ed, msg::kFirstLine);
      cur.column = 0;
    } else {
      int32_t e = static_cast<int32_t>(work.tell());
      locate_position(ed.doc, ed.rules(), e);
      cur.line_start = e - cur.column;
      cur.column = 99;
    }
    return Next::kLoad;
  }
  if (cur.column <= cur.cell_count) return Next::kKeyLoop;
  if (cur.ending_kind == 1 || cur.ending_kind == 2) {
    int kind = cur.ending_kind;
    read_line(cur.line_buffer, kLineBufferSize, work);
    advance_line(ed, kind);
    cur.ending_kind = 0;
    cur.column = 0;
    return Next::kLoad;
  }
  cur.column = cur.cell_count;
  set_notice(ed, msg::kDocumentEnd);
  return Next::kKeyLoop;
}

// The steps of one key, in their order.
constexpr Next (*kKeySteps[])(Cycle&) = {read_key,  change_keys, screen_keys,
                                         view_keys, line_keys,   column_keys};

}  // namespace

void edit_screen(Editor& ed) {
  CursorState& cur = ed.doc.cur;
  LoopState& lp = ed.loop;
  FileStream& work = ed.doc.work;

  // Screen entry.
  ed.show_message(lp.previous_mode < 0 ? msg::kTitleEditReturn : lp.screen_mode);
  lp.previous_mode = mode::kEdit;
  ed.clear_rows(1, 20);
  ed.loop.notice_shown = true;
  if (lp.way_out_pending) {
    // The line editor's cursor is the counting rule's, and its line is the line at its start
    // once the move is done: the cursor goes to the line's start, as below.
    cur.column = 0;
  } else {
    int64_t p = work.tell();
    if (p < kBodyStart) p = kBodyStart;
    locate_position(ed.doc, ed.rules(), static_cast<int32_t>(p));
    cur.line_start = static_cast<int32_t>(p) - cur.column;
    work.seek(cur.line_start);
  }

  Cycle c{ed, cur, ed.settings, work, Key(), 0};
  Next next = Next::kLoad;
  while (next != Next::kLeave) {
    if (next == Next::kLoad) load_line(c);
    if (lp.pending_notice != 0) {
      // After the line's own notices, before the cursor goes back to the line.
      if (lp.pending_notice_arg.empty()) {
        set_notice(ed, lp.pending_notice);
      } else {
        ed.show_message_format(lp.pending_notice, {FmtArg::native(lp.pending_notice_arg)});
        lp.notice_shown = true;
        lp.pending_notice_arg.clear();
      }
      lp.pending_notice = 0;
    }
    if (next == Next::kLoad || next == Next::kKeyLoop) show_cursor(c);
    show_pending_guide(ed);
    if (lp.way_out_pending) {
      // The frame is out; the line editor's move is done before the key is read. Without it
      // the line is drawn again as the work file has it.
      ed.flush_frame();
      if (!finish_way_out(ed)) {
        next = Next::kLoad;
        continue;
      }
    }
    next = Next::kOn;
    for (auto step : kKeySteps) {
      next = step(c);
      if (next != Next::kOn) break;
    }
    // A key that no step took waits for the next one.
    if (next == Next::kOn) next = Next::kWait;
  }

  // Leave.
  cur.saved_column = cur.column;
  int32_t e = static_cast<int32_t>(work.tell());
  locate_position(ed.doc, ed.rules(), e);
  cur.line_start = e - cur.column;
  cur.column = cur.saved_column;
}

}  // namespace hapto

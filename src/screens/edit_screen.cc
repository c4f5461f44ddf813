#include "screens/edit_screen.hh"

#include <cstdio>
#include <cstring>

#include "app/editor.hh"
#include "screens/edit_notices.hh"

namespace hapto {
namespace {

constexpr int kTab = 0x09;

void set_notice(Editor& ed, int n) {
  ed.show_message(n);
  ed.doc.cur.message_flag = true;
}

int ending_kind_of(const char* buf, int count) {
  if (count <= 0) return 0;
  if (std::memchr(buf, 0x0A, static_cast<size_t>(count))) return 1;
  if (std::memchr(buf, 0x0C, static_cast<size_t>(count))) return 2;
  return 0;
}

// Moves the line and page counters on by one line that ended with the given kind.
void advance_line(Editor& ed, int kind) {
  CursorState& cur = ed.doc.cur;
  cur.line = static_cast<int16_t>(cur.line + 1);
  if (cur.line == ed.settings.lines_per_page || kind == 2) {
    cur.page = static_cast<int16_t>(cur.page + 1);
    cur.line = 0;
  }
}

}  // namespace

int key_translation(Editor& ed, int key) {
  switch (key) {
    case ',':
    case '0':
      return kTab;
    case '+':
      return ' ';
    case '.':
      locate_position(ed.doc, ed.rules(), -1);
      ed.loop.screen_mode = 3;
      return key;
    case '-':
      ed.loop.ext_code = scan::kDel;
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
      if (ed.lite()) ed.loop.screen_mode = 0;
      return key;
    default:
      return key;
  }
}

void show_cursor_cell(Editor& ed, int column) {
  const CursorState& cur = ed.doc.cur;
  if (column >= 0 && column < kLineBufferSize &&
      static_cast<unsigned char>(cur.line_buffer[column]) >= 0x20) {
    if (ed.device_active() && ed.settings.hide_reading) {
      ed.con.move(1, 2 * column + 1);
    } else {
      const std::string& r = ed.reading.buffer;
      size_t at = 2 * static_cast<size_t>(column);
      std::string cell = at + 2 <= r.size() ? r.substr(at, 2) : std::string();
      if (cell.find('\0') != std::string::npos) cell.resize(cell.find('\0'));
      ed.con.move(1, 2 * column + 1);
      ed.print(cell);
    }
  }
  ed.con.move(1, 2 * column + 2);
}

void word_move(Editor& ed, const char* buf, int16_t& column) {
  int c = column;
  auto blank = [&](int i) { return static_cast<unsigned char>(buf[i]) <= 0x20; };
  if (ed.loop.ext_code == scan::kCtrlRight) {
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

void edit_screen(Editor& ed) {
  CursorState& cur = ed.doc.cur;
  LoopState& lp = ed.loop;
  Settings& s = ed.settings;
  FileStream& work = ed.doc.work;

  // Screen entry.
  ed.show_message(lp.previous_mode < 0 ? 123 : lp.screen_mode);
  lp.previous_mode = 2;
  ed.clear_rows(1, 20);
  cur.message_flag = true;
  {
    int64_t p = work.tell();
    if (p < kBodyStart) p = kBodyStart;
    locate_position(ed.doc, ed.rules(), static_cast<int32_t>(p));
    cur.line_start = static_cast<int32_t>(p) - cur.column;
    work.seek(cur.line_start);
  }

  enum class Step { kLoad, kKeyLoop, kWait };
  Step step = Step::kLoad;
  for (;;) {
    if (step == Step::kLoad) {
      cur.ending_kind = 0;
      cur.line_start = static_cast<int32_t>(work.tell());
      int n = read_line(cur.line_buffer, kLineBufferSize, work);
      if (n > 0) {
        cur.ending_kind = static_cast<int16_t>(ending_kind_of(cur.line_buffer, n));
      } else {
        ed.auto_advance = false;
      }
      cur.cell_count = cell_count(cur.line_buffer);
      if (cur.column > cur.cell_count) cur.column = cur.cell_count;
      if (cur.column < 0) cur.column = 0;
      work.seek(cur.line_start);
      if (s.line_width < cur.cell_count) set_notice(ed, 79);
      if (!ed.lite()) ed.show_reading(1, 0);
      step = Step::kKeyLoop;
    }
    if (step == Step::kKeyLoop) {
      // The braille display's line is refreshed here in the device edition.
      if (ed.lite()) ed.show_reading(1, 0);
      uint8_t x = lp.ext_code;
      if (x != scan::kUp && x != scan::kDown && x != 0) {
        show_cursor_cell(ed, cur.column);
      } else {
        // After a move by line the cell's reading is not printed again, but the screen cursor
        // still goes to the cell: it would otherwise stay wherever the last output left it.
        ed.con.move(1, 2 * cur.column + 2);
      }
      step = Step::kWait;
    }

    // Step kWait: get the key.
    int k;
    if (!ed.auto_advance || ed.kbd.key_waiting()) {
      k = ed.keyboard_reader();
    } else {
      k = 0;
      lp.ext_code = 0;
    }
    if (cur.message_flag) {
      cur.message_flag = false;
      ed.show_message(122);
    }
    k = key_translation(ed, k);
    if (k == 'X') {
      ed.auto_advance = true;
      k = 0;
    } else if (k == 'x') {
      ed.auto_advance = false;
      step = Step::kLoad;
      continue;
    }
    uint8_t& ext = lp.ext_code;
    if (ed.auto_advance) {
      if (s.auto_advance_interval > 0) ed.pause(s.auto_advance_interval);
      if (ext == scan::kLeft || ext == scan::kRight) ext = 0;
      if (ext == 0) ext = scan::kDown;
      if (ext == scan::kCtrlPgUp) ed.auto_advance = false;
      if ((ext == scan::kUp || ext == scan::kPgUp) && cur.line_start == kBodyStart) {
        ed.auto_advance = false;
      }
    }
    if (k >= '1' && k <= '9' && !s.read_only) {
      key_lookup(ed.dict, static_cast<uint8_t>(k), s.key_entry_mode, ed.keys.pending_pattern);
      k = kTab;
    }
    if ((k == 0x0D || k == 0x0A || k == ' ') && !s.read_only) {
      insert_with_notice(ed, cur.line_start + cur.column, static_cast<uint8_t>(k),
                         static_cast<uint8_t>(cur.line_buffer[cur.column]));
      k = kTab;
    }
    if (ext == scan::kCtrlDel) {
      if (delete_with_notice(ed, cur.line_start, 1) == 0) {
        lp.previous_mode = -1;
        k = kTab;
      }
    }
    if (ext == scan::kBackspace) {
      if (cur.column > 0) cur.column = static_cast<int16_t>(cur.column - 1);
      ext = scan::kDel;
    }
    if (ext == scan::kDel) {
      if (delete_with_notice(ed, cur.line_start + cur.column,
                             static_cast<unsigned char>(cur.line_buffer[cur.column])) == 1) {
        step = Step::kWait;
        continue;
      }
      lp.previous_mode = -1;
      k = kTab;
    }
    if (k == kTab) lp.screen_mode = 3;
    if (k == '(') {
      cur.block_start = cur.line_start;
      set_notice(ed, 74);
    } else if (k == ')') {
      cur.block_end = cur.line_start;
      set_notice(ed, 76);
    }
    if (k == '[' || k == ']' || k == '{' || k == '}') {
      // Position marks are kept with the block commands; the line is shown again.
      step = Step::kLoad;
      continue;
    }
    if (ext == scan::kCtrlUp || ext == scan::kCtrlDown) {
      lp.screen_mode = 4;
      lp.search_pass = 1;
    }
    if (lp.screen_mode != 2) break;
    if (k == 'H' || ext == scan::kF1) {
      lp.help_request = 1;
      break;
    }
    if (k == 'M' || k == 'm') {
      ed.reading.cleanup = k == 'M';
      set_notice(ed, k == 'M' ? 77 : 78);
      step = Step::kLoad;
      continue;
    }
    if (ext == scan::kCtrlHome || ext == scan::kCtrlEnd) {
      if (s.line_width < cur.cell_count) {
        cur.column = s.line_width;
        step = Step::kLoad;
        continue;
      }
    }
    if (k == '*') {
      step = Step::kLoad;
      continue;
    }
    if (ext == scan::kDown) {
      if (cur.ending_kind == 0) {
        set_notice(ed, 75);
        ed.auto_advance = false;
      } else {
        int kind = cur.ending_kind;
        read_line(cur.line_buffer, kLineBufferSize, work);
        advance_line(ed, kind);
        if (s.read_only && cur.line == 0) {
          // A document read in read-only mode skips the first line of each page. A last line
          // without an ending has nothing after it to skip to: skipping it would leave the
          // cursor inside it, where Up no longer moves, so the cursor stays on it.
          const int64_t first_line = work.tell();
          int got = read_line(cur.line_buffer, kLineBufferSize, work);
          if (ending_kind_of(cur.line_buffer, got) == 0) work.seek(first_line);
          locate_position(ed.doc, ed.rules(), static_cast<int32_t>(work.tell()));
        }
        step = Step::kLoad;
        continue;
      }
    }
    if (ext == scan::kUp) {
      if (previous_line(ed.doc, cur.line_start) == 1) {
        set_notice(ed, 73);
        step = Step::kKeyLoop;
        continue;
      }
      cur.line = static_cast<int16_t>(cur.line - 1);
      if (cur.line < 0) locate_position(ed.doc, ed.rules(), static_cast<int32_t>(work.tell()));
      step = Step::kLoad;
      continue;
    }
    if (ext == scan::kPgUp) {
      page_back(ed.doc, ed.rules());
      step = Step::kLoad;
      continue;
    }
    if (ext == scan::kPgDn) {
      ext = 0;
      if (cur.ending_kind == 0) {
        set_notice(ed, 75);
      } else {
        next_page(ed.doc, ed.rules());
        step = Step::kLoad;
        continue;
      }
    }
    if (k == '/') ed.position_report();
    if (ext == scan::kCtrlPgUp) {
      work.seek(kBodyStart);
      cur.page = cur.line = cur.column = 0;
      step = Step::kLoad;
      continue;
    }
    if (ext == scan::kCtrlPgDn) {
      int32_t e = static_cast<int32_t>(work.length());
      locate_position(ed.doc, ed.rules(), e);
      cur.line_start = e - cur.column;
      cur.column = 0;
      work.seek(cur.line_start);
      step = Step::kLoad;
      continue;
    }
    if (k == 'C' || k == 'c') {
      // Block copy belongs to the block commands; the line is shown again.
      step = Step::kLoad;
      continue;
    }
    if (k == '_') {
      page_view(ed);
      step = Step::kLoad;
      continue;
    }
    if (ext == scan::kLeft) cur.column = static_cast<int16_t>(cur.column - 1);
    if (ext == scan::kRight) cur.column = static_cast<int16_t>(cur.column + 1);
    if (ext == scan::kHome) cur.column = 0;
    if (ext == scan::kEnd) cur.column = cur.cell_count;
    if (ext == scan::kCtrlLeft || ext == scan::kCtrlRight)
      word_move(ed, cur.line_buffer, cur.column);
    if (cur.column < 0) {
      if (previous_line(ed.doc, cur.line_start) == 1) {
        set_notice(ed, 73);
        cur.column = 0;
      } else {
        int32_t e = static_cast<int32_t>(work.tell());
        locate_position(ed.doc, ed.rules(), e);
        cur.line_start = e - cur.column;
        cur.column = 99;
      }
      step = Step::kLoad;
      continue;
    }
    if (cur.column <= cur.cell_count) {
      step = Step::kKeyLoop;
      continue;
    }
    if (cur.ending_kind == 1 || cur.ending_kind == 2) {
      int kind = cur.ending_kind;
      read_line(cur.line_buffer, kLineBufferSize, work);
      advance_line(ed, kind);
      cur.ending_kind = 0;
      cur.column = 0;
      step = Step::kLoad;
      continue;
    }
    cur.column = cur.cell_count;
    set_notice(ed, 75);
    step = Step::kKeyLoop;
  }

  // Leave.
  cur.saved_column = cur.column;
  int32_t e = static_cast<int32_t>(work.tell());
  locate_position(ed.doc, ed.rules(), e);
  cur.line_start = e - cur.column;
  cur.column = cur.saved_column;
  ed.auto_advance = false;
}

}  // namespace hapto

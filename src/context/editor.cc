#include "context/editor.hh"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "common/leading_number.hh"
#include "context/device_link.hh"
#include "document/page_counter.hh"
#include "platform/print_format.hh"

namespace hapto {

Key EditorKeyHost::keyboard_reader() {
  return ed_.read_loop_key();
}
bool EditorKeyHost::key_waiting() {
  return ed_.kbd.key_waiting();
}
bool EditorKeyHost::poll_pass() {
  return ed_.poll_pass();
}
int64_t EditorKeyHost::wait_passes(int64_t max_passes, bool* key) {
  // An open display is waited on beside the keyboard: without a limit until either has
  // something, with one a pass at a time.
  if (ed_.device_active()) {
    *key = max_passes < 0 ? wait_for_key_or_device(ed_) : ed_.poll_pass();
    return 1;
  }
  return ed_.kbd.wait_passes(static_cast<long>(std::min<int64_t>(max_passes, LONG_MAX)), key);
}
bool EditorKeyHost::wait_for_input() {
  return wait_for_key_or_device(ed_);
}
bool EditorKeyHost::device_polled() {
  return ed_.device_active() && ed_.settings.device_input;
}
bool EditorKeyHost::device_input_waiting() {
  return hapto::device_input_waiting(ed_);
}
Key EditorKeyHost::read_device_key(bool* complete, int* braille_pattern) {
  return hapto::read_device_key(ed_, complete, braille_pattern);
}
bool EditorKeyHost::last_packet_was_braille() {
  return ed_.last_display_input && ed_.last_display_input->kind == DisplayInput::Kind::kDots;
}
int16_t EditorKeyHost::screen_mode() {
  return ed_.loop.screen_mode;
}
int EditorKeyHost::key_entry_mode() {
  return ed_.settings.key_entry_mode;
}
int32_t EditorKeyHost::chord_timeout() {
  return ed_.settings.chord_timeout;
}
bool EditorKeyHost::key_events() {
  const int m = ed_.settings.key_entry_mode;
  return (m == 1 || m == 2) && ed_.kbd.key_events();
}
void EditorKeyHost::want_key_ups(bool on) {
  ed_.kbd.want_key_ups(on);
  ed_.reading_chord = on;
}
bool EditorKeyHost::dot_device() {
  return ed_.settings.key_entry_mode == 3 && ed_.dot_keys.is_open();
}
int EditorKeyHost::next_device_key(bool* press) {
  DotKeyEvent k;
  if (!ed_.dot_keys.next(&k)) {
    ed_.dot_keys.read_waiting();
    if (!ed_.dot_keys.next(&k)) return -1;
  }
  *press = k.press;
  return k.character;
}
bool EditorKeyHost::device_keys_held() {
  return ed_.dot_keys.any_held();
}
bool EditorKeyHost::wait_key_or_dots() {
  return ed_.kbd.wait_key_or(ed_.dot_keys.fd(), POLLIN);
}
int EditorKeyHost::take_key_up() {
  return ed_.kbd.take_key_up();
}

void choose_key_events(Editor& ed) {
  const int m = ed.settings.key_entry_mode;
  if (m == 1 || m == 2) {
    ed.kbd.start_key_events();
  } else {
    ed.kbd.stop_key_events();
  }
  if (m != 3) {
    ed.dot_keys.close();
  } else if (!ed.dot_keys.is_open() &&
             ed.dot_keys.open_keyboard() == InputDevice::Opened::kRefused &&
             !ed.dot_keys_refusal_said) {
    ed.dot_keys_refusal_said = true;
    ed.show_message(msg::kInputDeviceRefused);
  }
}

template <class Write>
void Editor::write_once(const std::string& key, Write write_it) {
  auto it = shown_.find(key);
  if (it != shown_.end()) {
    bool same = true;
    for (const auto& [row, stamp] : it->second) same = same && watch.stamp(row) == stamp;
    if (same) return;
  }
  std::array<RowWatch::Stamp, RowWatch::kRows + 1> before;
  for (int r = 0; r <= RowWatch::kRows; ++r) before[r] = watch.stamp(r);
  write_it();
  std::vector<std::pair<int, RowWatch::Stamp>> rows;
  for (int r = 0; r <= RowWatch::kRows; ++r) {
    if (watch.stamp(r) != before[r]) rows.emplace_back(r, watch.stamp(r));
  }
  if (shown_.size() > 256) shown_.clear();  // old entries only ever miss
  shown_[key] = std::move(rows);
}

void Editor::clear_notice() {
  notice_clear_due_ = true;
}

void Editor::settle_notice(std::string_view next) {
  if (!notice_clear_due_) return;
  notice_clear_due_ = false;
  auto clear = msg.message_text(msg::kNoticeCleared);
  if (!clear) return;
  // A text that starts by erasing the same row as the clearing does (every notice) takes the
  // old notice's place by itself.
  const std::string_view erase = Console::without_restore(*clear);
  if (!next.empty() && next.starts_with(erase)) return;
  show_message(msg::kNoticeCleared);
}

void Editor::flush_frame() {
  settle_notice();
  con.flush();
}

void Editor::show_message(int n) {
  auto text = msg.message_text(n);
  if (!text) return;
  if (n != msg::kNoticeCleared) settle_notice(*text);
  // A message that puts the cursor back where it found it (titles, notices) changes only
  // rows; one that leaves the cursor somewhere (a prompt) is always written.
  const std::string_view t = *text;
  if (!Console::keeps_cursor(t)) {
    con.write(t);
    return;
  }
  write_once(*text, [&] { con.write(t); });
}

std::optional<std::string> Editor::message_text(int n) {
  return msg.message_text(n);
}

void Editor::show_message_format(int n, std::initializer_list<FmtArg> args) {
  auto text = msg.message_text(n);
  if (!text) return;
  settle_notice(*text);
  print_format(con, *text, args);
}

void Editor::show_guide(int n) {
  if (!device_active()) return;
  if (n >= 1) gdc.guide_text(n);
  device_text_line(*this, gdc.line_buffer);
}

void Editor::show_guide_with(int n, std::string_view suffix) {
  // The suffix waits for the next guide lookup, so it is set only when a guide will be read.
  if (!device_active()) return;
  gdc.suffix = suffix;
  braille_digits(gdc.suffix);
  show_guide(n);
}

void Editor::pass_line_end(unsigned char ending) {
  PageCounter at{doc.cur.page, doc.cur.line, 0};
  at.count(ending, settings.lines_per_page);
  doc.cur.page = static_cast<int16_t>(at.page);
  doc.cur.line = static_cast<int16_t>(at.line);
}

void Editor::wait_for_keyboard() {
  // What the display sends meanwhile is meant for no screen: it is dropped at once rather than
  // kept until a screen that reads the display comes.
  while (device_active() && !kbd.key_waiting() && !kbd.at_end()) {
    display().drain_input();
    const BrailleDisplay::Wakeup w = display().wakeup();
    if (w.fd < 0) {
      kbd.wait_key(-1);
      break;
    }
    kbd.wait_key_or(w.fd, static_cast<short>(POLLIN | (w.output ? POLLOUT : 0)));
  }
}

Key Editor::read_key() {
  for (;;) {
    check_device_link(*this);
    // While a lost braille server is sought, the wait for a key gives way to a try every few
    // seconds; a link that is back is shown by a redraw, as after a resize.
    while (link_loss == LinkLoss::kSeeking && !kbd.key_waiting()) {
      flush_frame();
      if (seek_lost_link(*this)) {
        watch.forget_screen();
        return Key::named(KeyName::kRedraw);
      }
    }
    flush_frame();
    if (dot_keys.is_open() && !reading_chord) {
      // The device's keys before this one were meant for another screen.
      dot_keys.read_waiting();
      for (DotKeyEvent k; dot_keys.next(&k);) {
      }
    }
    wait_for_keyboard();
    // A display lost during the wait is told before the key is waited for.
    if (kbd.key_waiting() || kbd.at_end() || link_loss != LinkLoss::kNone || !display().lost()) {
      break;
    }
  }
  const int c = kbd.read_byte();
  // The terminal's Backspace arrives as DEL or BS.
  if (c == 0x7F || c == 0x08) return Key::named(KeyName::kBackspace);
  if (c == 0) return Key::of_scan_code(static_cast<uint8_t>(kbd.read_byte()));
  return Key::character(static_cast<uint8_t>(c));
}

void Editor::take_loop_key(const Key& k) {
  if (k.is_character()) {
    if (k.character() == keys::kCtrlQ || k.character() == keys::kEsc) loop.screen_mode = mode::kEnd;
    return;
  }
  if (k.none()) return;
  // After a resize the terminal holds whatever it kept of the rows: nothing is known there.
  if (k.is(KeyName::kRedraw)) watch.forget_screen();
  const uint8_t code = k.scan_code();
  if (code >= scan::kF2 && code <= scan::kF8) {
    loop.screen_mode = static_cast<int16_t>(code - scan::kF2 + mode::kEdit);
  } else if (k.is(KeyName::kF9)) {
    reading.foreign_quotation = true;
  } else if (k.is(KeyName::kF10)) {
    reading.foreign_quotation = false;
  } else if (k.is(KeyName::kIns)) {
    settings.insert_mode = settings.insert_mode == 0 ? 1 : 0;
  }
  loop.previous_mode = loop.screen_mode;
}

Key Editor::read_loop_key() {
  const Key k = read_key();
  // The keyboard's Backspace edits the line only; it leaves the loop as it is.
  if (!k.is(KeyName::kBackspace)) take_loop_key(k);
  return k;
}

void Editor::clear_rows(int first, int last) {
  for (int r = first; r <= last; ++r) con.erase_row(r);
  con.move(first, 1);
}

void Editor::flush_keys(bool wait) {
  flush_frame();
  if (wait) {
    wait_for_keyboard();
    kbd.read_byte();
  }
  // At the end of input a key always "waits" (ESC), so draining stops there.
  while (!kbd.at_end() && kbd.key_waiting()) kbd.read_byte();
}

void Editor::pause(int seconds) {
  flush_frame();
  std::time_t start = clock.now();
  while (!kbd.key_waiting()) {
    if (clock.now() > start + seconds) return;
    kbd.wait_key(50);
  }
}

int Editor::read_text_line(std::string& out, int max_bytes, bool escape_ends) {
  flush_frame();
  wait_for_keyboard();
  kbd.escape_ends_line(escape_ends);
  kbd.read_line(input, max_bytes);
  kbd.escape_ends_line(false);
  drain_device_input(*this);  // the display's keys while the line was typed
  watch.forget_screen();      // the terminal echoed the line itself
  out = input;
  return static_cast<int>(input.size());
}

int Editor::read_number(int16_t& value) {
  std::string line;
  int len = read_text_line(line);
  value = len == 0 ? 0 : leading_number(line);
  return len;
}

Key Editor::next_key() {
  // The display's keys answer like the keyboard's: poll both, the display first.
  while (device_active() && settings.device_input && !kbd.key_waiting()) {
    if (!device_input_waiting(*this)) {
      wait_for_key_or_device(*this);
      continue;
    }
    bool complete = false;
    int pattern = -1;
    const Key k = read_device_key(*this, &complete, &pattern);
    if (complete) return k;
  }
  return read_loop_key();
}

Key Editor::command_key() {
  while (device_active() && settings.device_input && !kbd.key_waiting()) {
    if (!device_input_waiting(*this)) {
      wait_for_key_or_device(*this);
      continue;
    }
    bool taken = false;
    const Key k = read_command_device_key(*this, &taken);
    if (taken) return k;
  }
  return read_loop_key();
}

Key Editor::wait_for_key() {
  return next_key();
}

void Editor::show_reading(int row, int first_cell, const char* line) {
  device_line_refresh(*this, doc.cur.column);
  if (device_active() && settings.hide_reading) {
    con.save_cursor();
    con.erase_row(row);
    con.restore_cursor();
    reading.shown_row = 0;
    return;
  }
  // Anything written over the row since the last reading makes this one a full redraw.
  if (watch.stamp(row) != reading_stamp_) reading.shown_row = 0;
  hapto::show_reading(reading, dict, con, line ? line : doc.cur.line_buffer, row, first_cell);
  reading_stamp_ = watch.stamp(row);
}

bool Editor::reading_shown_on(int row) const {
  return reading.shown_row == row && watch.stamp(row) == reading_stamp_ &&
         reading.previous == reading.buffer;
}

void Editor::position_report() {
  device_position_report(*this);
  const std::string text =
      format_text("P%d-L%d-C%d", {doc.cur.page + 1, doc.cur.line + 1, doc.cur.column + 1});
  write_once("position report " + text, [&] {
    con.save_cursor();
    con.move(22, 21);
    con.write(text);
    con.erase_to_end();
    con.restore_cursor();
  });
  if (device_active()) {
    // The report stays on the display until a key: the keyboard's is taken with any behind
    // it, the display's is dropped below.
    flush_frame();
    while (device_active()) {
      if (kbd.key_waiting()) {
        flush_keys(false);
        break;
      }
      if (settings.device_input && display().input_waiting()) break;
      wait_for_key_or_device(*this);
    }
    drain_device_input(*this);
    device_line_refresh(*this, doc.cur.column);
  }
  loop.notice_shown = true;
}

}  // namespace hapto

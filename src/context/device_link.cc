#include "context/device_link.hh"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "braille/selected_display.hh"
#include "context/editor.hh"

namespace hapto {
namespace {

// Cells of the display line as device cell bytes: text padded with blanks or cut to n cells.
std::vector<uint8_t> display_cells(const Editor& ed, std::string_view text, size_t n) {
  std::vector<uint8_t> out(n, device_cell_byte(ed.dict, ' '));
  for (size_t i = 0; i < n && i < text.size(); ++i) {
    out[i] = device_cell_byte(ed.dict, static_cast<uint8_t>(text[i]));
  }
  return out;
}

// Function codes of the display's function keys and scrolls.
struct FunctionEntry {
  uint8_t code;
  uint8_t ext;
  int16_t mode;
};
constexpr FunctionEntry kFunctionKeys[] = {
    {0x40, scan::kF2, mode::kEdit},
    {0x80, scan::kF3, mode::kLineEditor},
    {0x41, scan::kF1, -1},
    {0x82, scan::kF4, mode::kSearch},
    {0xC0, scan::kF5, mode::kSettings},
    {0x42, scan::kF6, mode::kOutput},
};

// Editing and cursor keys: a character or an extended-key code each.
struct KeyEntry {
  uint8_t code;
  int key;
  uint8_t ext;
};
constexpr KeyEntry kEditingKeys[] = {
    {0x01, 0x1B, 0},         {0x02, 0x09, 0},           {0x04, 0, scan::kBackspace},
    {0x08, 0, scan::kDel},   {0x0C, 0, scan::kCtrlDel}, {0x10, 0, scan::kIns},
    {0x40, keys::kEnter, 0},
};
constexpr KeyEntry kCursorKeys[] = {
    {0x01, 0, scan::kUp},    {0x02, 0, scan::kDown},  {0x04, 0, scan::kLeft},
    {0x08, 0, scan::kRight}, {0x05, 0, scan::kHome},  {0x06, 0, scan::kEnd},
    {0x09, 0, scan::kPgUp},  {0x0A, 0, scan::kPgDn},  {0x03, '/', 0},
    {0x0C, '*', 0},          {0x0D, keys::kEnter, 0},
};

template <size_t N>
DeviceKey key_of(const KeyEntry (&table)[N], uint8_t code) {
  DeviceKey k;
  for (const KeyEntry& e : table) {
    if (e.code == code) {
      k.key = e.key;
      k.ext = e.ext;
    }
  }
  return k;
}

int cells_of_line(const Editor& ed) {
  return cell_count(ed.doc.cur.line_buffer);
}

// A display key that stands for a keyboard key takes the loop step as the keyboard's does.
Key take_device_key(Editor& ed, const DeviceKey& k) {
  const Key key =
      k.ext != 0 ? Key::of_scan_code(k.ext) : Key::character(static_cast<uint8_t>(k.key));
  ed.take_loop_key(key);
  return key;
}

}  // namespace

int six_dot_pattern(uint8_t b) {
  // Device cell byte: bit 7 dot 1, 6 dot 2, 5 dot 3, 3 dot 4, 2 dot 5, 1 dot 6.
  static constexpr uint8_t kBits[] = {0x80, 0x40, 0x20, 0x08, 0x04, 0x02};
  int p = 0;
  for (uint8_t bit : kBits) p = (p << 1) | ((b & bit) ? 1 : 0);
  return p;
}

DeviceKey decode_display_input(const DisplayInput& in) {
  DeviceKey k;
  switch (in.kind) {
    case DisplayInput::Kind::kFunction:
      for (const FunctionEntry& e : kFunctionKeys) {
        if (e.code == in.code) {
          k.ext = e.ext;
          k.mode = e.mode;
        }
      }
      if (in.code == 0x01 || in.code == 0x04) k.window = DeviceKey::Window::kLeft;
      if (in.code == 0x02 || in.code == 0x08) k.window = DeviceKey::Window::kRight;
      break;
    case DisplayInput::Kind::kDots:
      if (in.code == 0x10) {
        k.key = keys::kEnter;  // the dot 7 key alone is Enter
      } else if (in.code == 0x01) {
        k.key = ' ';  // the dot 8 key alone is the space
      } else {
        k.pattern = six_dot_pattern(in.code);
      }
      break;
    case DisplayInput::Kind::kEditing:
      k = key_of(kEditingKeys, in.code);
      if (k.key == keys::kEsc) k.mode = mode::kEnd;
      break;
    case DisplayInput::Kind::kCursor:
      k = key_of(kCursorKeys, in.code);
      break;
    case DisplayInput::Kind::kRouting:
      k.window = DeviceKey::Window::kRoute;
      k.cell = in.code;
      break;
  }
  return k;
}

void device_line_refresh(Editor& ed, int column) {
  if (!ed.device_active()) return;
  const int cells = ed.display().cells();
  if (cells <= 0 || column < 0) return;
  const CursorState& cur = ed.doc.cur;
  const int start = column / cells * cells;
  const int count = cell_count(cur.line_buffer);
  std::string_view line(cur.line_buffer, static_cast<size_t>(count));
  std::string_view window =
      start < count ? line.substr(static_cast<size_t>(start)) : std::string_view();
  ed.display().write_line(display_cells(ed, window, static_cast<size_t>(cells)), column - start,
                          column >= ed.settings.line_width);
}

void device_text_line(Editor& ed, std::string_view cells) {
  if (!ed.device_active()) return;
  const int n = ed.display().cells();
  if (n <= 0) return;
  ed.display().show_guide(display_cells(ed, cells, static_cast<size_t>(n)));
}

bool device_input_waiting(Editor& ed) {
  const bool waiting = ed.device_active() && ed.display().input_waiting();
  if (!waiting) notice_link_loss(ed);
  return waiting;
}

bool wait_for_key_or_device(Editor& ed) {
  if (!ed.device_active()) {
    notice_link_loss(ed);
    return ed.kbd.wait_key(1);
  }
  // A look at the display also sends what waits for it and takes in what it has sent.
  if (ed.display().input_waiting() && ed.settings.device_input) return ed.kbd.key_waiting();
  const BrailleDisplay::Wakeup w = ed.display().wakeup();
  // A link found broken just now: the caller sees it closed and stops waiting on it.
  if (notice_link_loss(ed)) return ed.kbd.key_waiting();
  // Without device input the display's keys wait until they are dropped: they end no wait.
  const short events =
      static_cast<short>((ed.settings.device_input ? POLLIN : 0) | (w.output ? POLLOUT : 0));
  return ed.kbd.wait_key_or(w.fd, events);
}

bool notice_link_loss(Editor& ed) {
  if (ed.edition != Edition::kDevice || ed.link_loss != Editor::LinkLoss::kNone) return false;
  if (ed.display().is_open() || !ed.display().lost()) return false;
  if (names_brlapi(ed.settings.device_path)) {
    // Still set on: device input comes back with the server.
    ed.link_loss = Editor::LinkLoss::kSeeking;
    ed.next_link_try = std::chrono::steady_clock::now() + std::chrono::seconds(kLinkRetrySeconds);
    ed.show_message(msg::kServerLost);
  } else {
    ed.link_loss = Editor::LinkLoss::kClosed;
    ed.settings.device_link = false;
    ed.settings.device_input = false;
    ed.show_message(msg::kDisplayLost);
  }
  ed.loop.notice_shown = true;
  return true;
}

void check_device_link(Editor& ed) {
  // A look at the link's descriptor finds a device gone or a server ended.
  if (ed.device_active()) ed.display().wakeup();
  notice_link_loss(ed);
}

bool seek_lost_link(Editor& ed) {
  if (ed.link_loss != Editor::LinkLoss::kSeeking) return false;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(ed.next_link_try -
                                                                 std::chrono::steady_clock::now());
  if (ed.kbd.wait_key(static_cast<int>(std::max<int64_t>(left.count(), 0)))) return false;
  if (std::chrono::steady_clock::now() < ed.next_link_try) return false;
  ed.next_link_try = std::chrono::steady_clock::now() + std::chrono::seconds(kLinkRetrySeconds);
  if (open_device_link(ed) != 0) return false;
  ed.link_loss = Editor::LinkLoss::kNone;
  if (ed.loop.screen_mode == mode::kEdit) {
    // After the redraw that puts the line back on the display, which clears the notice row.
    ed.loop.pending_notice = msg::kServerBack;
  } else {
    ed.show_message(msg::kServerBack);
    ed.loop.notice_shown = true;
  }
  return true;
}

Key read_device_key(Editor& ed, bool* complete, int* braille_pattern) {
  *complete = false;
  *braille_pattern = -1;
  ed.last_display_input.reset();
  if (!ed.device_active() || !ed.display().input_waiting()) return {};
  if (!ed.settings.device_input) {
    ed.display().drain_input();
    return {};
  }
  ed.last_display_input = ed.display().read_input();
  if (!ed.last_display_input) return {};
  *complete = true;
  const DeviceKey k = decode_display_input(*ed.last_display_input);
  CursorState& cur = ed.doc.cur;
  const int count = cells_of_line(ed);
  switch (k.window) {
    case DeviceKey::Window::kLeft:
    case DeviceKey::Window::kRight: {
      const int cells = ed.display().cells();
      cur.column =
          std::max(0, cur.column + (k.window == DeviceKey::Window::kLeft ? -cells : cells));
      if (cur.column > count) {
        // Past the line's end: on to the next line, as Down would go.
        cur.column = 0;
        return Key::named(KeyName::kDown);
      }
      device_line_refresh(ed, cur.column);
      return {};
    }
    case DeviceKey::Window::kRoute:
      cur.column = std::clamp(k.cell - 1, 0, count);
      device_line_refresh(ed, cur.column);
      return {};
    case DeviceKey::Window::kNone:
      break;
  }
  if (k.pattern >= 0) {
    *braille_pattern = k.pattern;
    return {};
  }
  return take_device_key(ed, k);
}

Key read_command_device_key(Editor& ed, bool* taken) {
  *taken = false;
  ed.last_display_input.reset();
  if (!ed.device_active() || !ed.display().input_waiting()) return {};
  if (!ed.settings.device_input) {
    ed.display().drain_input();
    return {};
  }
  const std::optional<DisplayInput> in = ed.display().read_input();
  if (!in) return {};
  const DeviceKey k = decode_display_input(*in);
  // A window, a routing key or braille keys would act on the line, which this screen does
  // not show: such an event is dropped, never kept for the next screen.
  if (k.window != DeviceKey::Window::kNone || k.pattern >= 0) return {};
  if (k.ext == 0 && k.key != keys::kEnter && k.key != keys::kEsc && k.key != keys::kTab) return {};
  *taken = true;
  return take_device_key(ed, k);
}

bool device_routing_event(const Editor& ed) {
  return ed.last_display_input && ed.last_display_input->kind == DisplayInput::Kind::kRouting;
}

bool device_braille_event(const Editor& ed) {
  return ed.last_display_input && ed.last_display_input->kind == DisplayInput::Kind::kDots &&
         decode_display_input(*ed.last_display_input).pattern >= 0;
}

void device_forget_event(Editor& ed) {
  ed.last_display_input.reset();
}

void drain_device_input(Editor& ed) {
  if (ed.device_active()) ed.display().drain_input();
}

void show_device_help(Editor& ed, int step) {
  if (!ed.device_active() || !ed.gdc.is_open()) return;
  GuideCatalogue& g = ed.gdc;
  if (step == 0 || step == 2) {
    const bool found = step == 2 || g.device_help_start(ed.loop.screen_mode);
    if (found && g.device_help_line()) ed.show_guide(0);
  } else {
    // Browsing: the display's cursor keys serve as well as the keyboard's.
    for (;;) {
      const Key k = ed.wait_for_key();
      if (k.is(KeyName::kUp) || k.is(KeyName::kLeft)) {
        g.device_help_rewind();
      } else if (!k.is(KeyName::kDown) && !k.is(KeyName::kRight)) {
        break;
      }
      if (!g.device_help_line()) break;
      ed.show_guide(0);
    }
  }
  if (ed.display().input_waiting()) ed.display().drain_input();
}

void device_position_report(Editor& ed) {
  if (!ed.device_active()) return;
  const CursorState& cur = ed.doc.cur;
  const int room = std::max(0, ed.display().cells() - 12);
  std::string text(cur.line_buffer,
                   static_cast<size_t>(std::min<int>(cell_count(cur.line_buffer), room)));
  text += format_text(" P%dL%dC%d", {cur.page + 1, cur.line + 1, cur.column + 1});
  ed.gdc.line_buffer = text;
  ed.show_guide(0);
}

int open_device_link(Editor& ed) {
  if (ed.edition != Edition::kDevice) return NullDisplay::kNoDevice;
  if (ed.display().is_open()) return 0;
  DisplayOptions o;
  o.device = ed.settings.device_path;
  o.cells = ed.settings.device_cells;
  o.header_variant = ed.settings.device_header_variant ? 1 : 0;
  ed.display().configure(o);
  return ed.display().open();
}

bool device_link_switch_on(Editor& ed) {
  // A lost link is sought no more: the user's own try replaces it.
  ed.link_loss = Editor::LinkLoss::kNone;
  if (!ed.device_active()) {
    if (open_device_link(ed) != 0) {
      ed.settings.device_link = false;
      ed.settings.device_input = false;
      return false;
    }
    ed.settings.device_link = true;
    ed.settings.device_input = true;
    ed.pause(1);
  }
  return true;
}

void device_link_switch_off(Editor& ed) {
  ed.link_loss = Editor::LinkLoss::kNone;
  if (ed.device_active()) {
    ed.show_guide(guide::kLinkClosing);
    ed.pause(1);
    ed.display().close();
  }
  ed.settings.device_link = false;
  ed.settings.device_input = false;
}

bool device_input_switch_on(Editor& ed) {
  if (ed.device_active()) ed.settings.device_input = true;
  return ed.settings.device_input;
}

void device_input_switch_off(Editor& ed) {
  ed.settings.device_input = false;
}

void close_device_link(Editor& ed) {
  ed.link_loss = Editor::LinkLoss::kNone;
  if (!ed.device_active()) return;
  ed.doc.cur.line_buffer[0] = 0;
  ed.doc.cur.column = 0;
  ed.show_reading(1, 0);
  ed.show_guide(guide::kLinkClosing);
  ed.pause(1);
  ed.display().close();
  ed.settings.device_link = false;
  ed.settings.device_input = false;
}

}  // namespace hapto

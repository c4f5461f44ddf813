/*
 * Tests the functions that join the Editor to a braille display, using a scripted keyboard, a
 * recording console and a display that keeps the lines it is sent. Output tests set the current
 * line and compare the cells and cursor sent. Input tests queue display events and check the key
 * returned together with the editor state changed on the way. DeviceLinkTest loads the dictionary,
 * DeviceKeyTest adds an open display with input on, and DeviceStepsTest adds a directory for a
 * guide file; the decoding tests need no editor.
 */
#include "context/device_link.hh"

#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <string>

#include "context/editor.hh"
#include "support/fakes.hh"
#include "support/recording_display.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

// The display starts closed, so a test that expects lines or events opens it first.
class DeviceLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string main;
    // Each code from 0x20 to 0x5F gets one record of four bytes: its index, then the code three
    // times. 'A', 0x41, is record 0x21. Expected cells are computed through the same dictionary,
    // so the tests do not depend on particular device bytes.
    for (int p = 0; p < 64; ++p) {
      const char code = static_cast<char>(0x20 + p);
      main += static_cast<char>(p);
      main += code;
      main += code;
      main += code;
    }
    load_dictionaries(ed.dict, main, std::string(), std::string(2, '\0'));
  }

  // The display cells that show text.
  std::vector<uint8_t> cells_of(const std::string& text) {
    std::vector<uint8_t> out;
    for (char c : text) out.push_back(device_cell_byte(ed.dict, static_cast<uint8_t>(c)));
    return out;
  }

  // Sets the text and its cell count together so that they agree. The text has to fit line_buffer
  // with its terminator, and the column is left as it was.
  void set_line(const char* text) {
    std::strcpy(ed.doc.cur.line_buffer, text);
    ed.doc.cur.cell_count = cell_count(text);
  }

  test::ScriptKeyboard kbd;
  test::RecordingConsole con;
  test::SteppingClock clock;
  test::RecordingDisplay display;
  // Declared after the fakes because members are constructed in the order of declaration and the
  // editor is given all four.
  Editor ed{Edition::kDevice, kbd, con, clock, display};
};

TEST_F(DeviceLinkTest, NothingGoesToAClosedDisplay) {
  set_line("ABC\r\n");
  device_line_refresh(ed, 1);
  device_text_line(ed, "XY");
  ed.show_reading(1, 0);
  EXPECT_TRUE(display.lines.empty());
  EXPECT_FALSE(device_input_waiting(ed));
}

TEST_F(DeviceLinkTest, TheScreenOnlyEditionNeverUsesTheDisplay) {
  Editor lite{Edition::kLite, kbd, con, clock, display};
  // The display is open here, so the edition alone keeps the line from it.
  ASSERT_EQ(display.open(), 0);
  EXPECT_FALSE(lite.device_active());
  device_line_refresh(lite, 0);
  EXPECT_TRUE(display.lines.empty());
}

TEST_F(DeviceLinkTest, RefreshShowsTheWindowThatHoldsTheCursor) {
  ASSERT_EQ(display.open(), 0);
  ed.settings.line_width = 10;
  struct Case {
    const char* line;
    int column;
    const char* cells;
    int cursor;
    bool mark_end;
  };
  // A window is 8 cells wide and starts at a multiple of 8. Column 9 lies in the window starting
  // at cell 8, so IJK is shown with the cursor at 9 - 8 = 1. Column 20 lies in the one starting at
  // 16, with the cursor at 4. The end mark is set from column 10 on, the line width given above.
  const Case cases[] = {
      {"ABCDEFGHIJK\r\n", 0, "ABCDEFGH", 0, false}, {"ABCDEFGHIJK\r\n", 7, "ABCDEFGH", 7, false},
      {"ABCDEFGHIJK\r\n", 9, "IJK     ", 1, false},  // the second window, padded
      {"ABCDEFGHIJK\r\n", 10, "IJK     ", 2, true},  // at the line width
      {"AB\r\n", 20, "        ", 4, true},           // a window past the line's end is blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    display.lines.clear();
    set_line(c.line);
    device_line_refresh(ed, c.column);
    ASSERT_EQ(display.lines.size(), 1u);
    EXPECT_EQ(display.lines[0].cells, cells_of(c.cells));
    EXPECT_EQ(display.lines[0].cursor, c.cursor);
    EXPECT_EQ(display.lines[0].mark_end, c.mark_end);
  }
}

TEST_F(DeviceLinkTest, TextLinesArePaddedOrCut) {
  ASSERT_EQ(display.open(), 0);
  device_text_line(ed, "AB");
  device_text_line(ed, "ABCDEFGHIJ");
  ASSERT_EQ(display.lines.size(), 2u);
  EXPECT_EQ(display.lines[0].cells, cells_of("AB      "));
  // A cursor of -1 means none: these texts are not the line being edited.
  EXPECT_EQ(display.lines[0].cursor, -1);
  EXPECT_EQ(display.lines[1].cells, cells_of("ABCDEFGH"));
}

TEST_F(DeviceLinkTest, InputIsReadOnlyWithDeviceInputOn) {
  ASSERT_EQ(display.open(), 0);
  display.input.push_back({DisplayInput::Kind::kRouting, 3});
  // Set to true beforehand, so that the false below shows read_device_key() writing it even when
  // it takes no event.
  bool complete = true;
  int pattern = 0;
  ed.settings.device_input = false;
  EXPECT_TRUE(read_device_key(ed, &complete, &pattern).none());
  EXPECT_FALSE(complete);
  EXPECT_EQ(display.drains, 1);  // input that is not taken is dropped
  EXPECT_FALSE(device_routing_event(ed));

  ed.settings.device_input = true;
  // Queued again because the first event was dropped while device input was off.
  display.input.push_back({DisplayInput::Kind::kRouting, 3});
  EXPECT_TRUE(device_input_waiting(ed));
  read_device_key(ed, &complete, &pattern);
  EXPECT_TRUE(complete);
  EXPECT_TRUE(device_routing_event(ed));
  // The editor remembers the last event as a routing key until it is told to forget it; the later
  // read does not have to be repeated.
  device_forget_event(ed);
  EXPECT_FALSE(device_routing_event(ed));
}

// The wait between two looks at the keyboard and the display: none while display input waits
// to be read, one polling pass for a display that cannot say when input comes, else a wait
// beside the keyboard for its input (only with device input on) and for room to send.
TEST_F(DeviceLinkTest, TheWaitForAKeyOrTheDisplay) {
  struct Case {
    bool open, device_input, input;
    int fd;
    bool output;
    long passes;    // polling passes made
    int waited_fd;  // -2: no wait beside the keyboard
    short waited_events;
  };
  // A closed display gives one polling pass and no wait beside the keyboard. An open one with
  // input to be read gives neither. In the other rows the descriptor is handed on as it is, -1
  // included, with POLLIN when device input is on and POLLOUT when output is held back. With
  // device input off, waiting input does not cut the wait short, as the sixth row shows.
  const Case cases[] = {
      {false, true, false, 5, false, 1, -2, 0},
      {true, true, true, 5, false, 0, -2, 0},
      {true, true, false, -1, false, 0, -1, POLLIN},
      {true, true, false, 5, false, 0, 5, POLLIN},
      {true, true, false, 5, true, 0, 5, POLLIN | POLLOUT},
      {true, false, true, 5, false, 0, 5, 0},
      {true, false, false, 5, true, 0, 5, POLLOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.open << c.device_input << c.input << c.fd << c.output);
    if (c.open) {
      ASSERT_EQ(display.open(), 0);
    }
    ed.settings.device_input = c.device_input;
    display.input.clear();
    if (c.input) display.input.push_back({DisplayInput::Kind::kDots, 0x01});
    display.wake = {c.fd, c.output};
    // The keyboard is shared by the rows, so its counts are cleared before each.
    kbd.passes = 0;
    kbd.waits_beside.clear();
    wait_for_key_or_device(ed);
    EXPECT_EQ(kbd.passes, c.passes);
    if (c.waited_fd == -2) {
      EXPECT_TRUE(kbd.waits_beside.empty());
    } else {
      ASSERT_EQ(kbd.waits_beside.size(), 1u);
      EXPECT_EQ(kbd.waits_beside[0].first, c.waited_fd);
      EXPECT_EQ(kbd.waits_beside[0].second, c.waited_events);
    }
    // Closed at the end of each row, so that the next row's open flag decides the state of the
    // display.
    display.close();
  }
}

TEST_F(DeviceLinkTest, ClosingSendsAnEmptyLineThenTheGuideAndCloses) {
  ASSERT_EQ(display.open(), 0);
  set_line("ABC\r\n");
  // The line has text and the column is not 0, so the blank line with cursor 0 expected below
  // cannot be a plain refresh of the current line.
  ed.doc.cur.column = 2;
  close_device_link(ed);
  EXPECT_FALSE(display.is_open());
  EXPECT_EQ(display.closes, 1);
  ASSERT_GE(display.lines.size(), 2u);
  EXPECT_EQ(display.lines[0].cells, cells_of("        "));
  EXPECT_EQ(display.lines[0].cursor, 0);
  EXPECT_EQ(display.lines[1].cursor, -1);  // the closing guide
  close_device_link(ed);                   // a closed link stays closed
  EXPECT_EQ(display.closes, 1);
}

}  // namespace
}  // namespace hapto

namespace hapto {
namespace {

using Kind = DisplayInput::Kind;
using Window = DeviceKey::Window;

TEST(DeviceDecoding, EveryEventOfTheTable) {
  // key is a character or 0, ext a scan code or 0, and mode the screen mode to go to, with -1 for
  // no change: F1 leaves the mode alone while Esc goes to mode 0. Codes are bit masks, so two
  // cursor keys together form another key: 0x01 is Up and 0x04 Left, and 0x05 is Home. A
  // combination outside the table, such as cursor 0x07, gives no key, no mode and no window move.
  const struct {
    Kind kind;
    uint8_t code;
    int key;
    uint8_t ext;
    int mode;
    Window window;
  } cases[] = {
      {Kind::kFunction, 0x40, 0, scan::kF2, 2, Window::kNone},
      {Kind::kFunction, 0x80, 0, scan::kF3, 3, Window::kNone},
      {Kind::kFunction, 0x41, 0, scan::kF1, -1, Window::kNone},
      {Kind::kFunction, 0x82, 0, scan::kF4, 4, Window::kNone},
      {Kind::kFunction, 0xC0, 0, scan::kF5, 5, Window::kNone},
      {Kind::kFunction, 0x42, 0, scan::kF6, 6, Window::kNone},
      {Kind::kFunction, 0x01, 0, 0, -1, Window::kLeft},
      {Kind::kFunction, 0x04, 0, 0, -1, Window::kLeft},
      {Kind::kFunction, 0x02, 0, 0, -1, Window::kRight},
      {Kind::kFunction, 0x08, 0, 0, -1, Window::kRight},
      {Kind::kFunction, 0x03, 0, 0, -1, Window::kNone},  // not in the table: nothing
      {Kind::kDots, 0x10, 0x0D, 0, -1, Window::kNone},   // dot 7 alone: Enter
      {Kind::kDots, 0x01, ' ', 0, -1, Window::kNone},    // dot 8 alone: space
      {Kind::kEditing, 0x01, 0x1B, 0, 0, Window::kNone},
      {Kind::kEditing, 0x02, 0x09, 0, -1, Window::kNone},
      {Kind::kEditing, 0x04, 0, scan::kBackspace, -1, Window::kNone},
      {Kind::kEditing, 0x08, 0, scan::kDel, -1, Window::kNone},
      {Kind::kEditing, 0x0C, 0, scan::kCtrlDel, -1, Window::kNone},
      {Kind::kEditing, 0x10, 0, scan::kIns, -1, Window::kNone},
      {Kind::kEditing, 0x40, 0x0D, 0, -1, Window::kNone},
      {Kind::kEditing, 0x20, 0, 0, -1, Window::kNone},
      {Kind::kCursor, 0x01, 0, scan::kUp, -1, Window::kNone},
      {Kind::kCursor, 0x02, 0, scan::kDown, -1, Window::kNone},
      {Kind::kCursor, 0x04, 0, scan::kLeft, -1, Window::kNone},
      {Kind::kCursor, 0x08, 0, scan::kRight, -1, Window::kNone},
      {Kind::kCursor, 0x05, 0, scan::kHome, -1, Window::kNone},
      {Kind::kCursor, 0x06, 0, scan::kEnd, -1, Window::kNone},
      {Kind::kCursor, 0x09, 0, scan::kPgUp, -1, Window::kNone},
      {Kind::kCursor, 0x0A, 0, scan::kPgDn, -1, Window::kNone},
      {Kind::kCursor, 0x03, '/', 0, -1, Window::kNone},
      {Kind::kCursor, 0x0C, '*', 0, -1, Window::kNone},
      {Kind::kCursor, 0x0D, 0x0D, 0, -1, Window::kNone},
      {Kind::kCursor, 0x07, 0, 0, -1, Window::kNone},
      {Kind::kRouting, 10, 0, 0, -1, Window::kRoute},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << "/" << int{c.code});
    const DeviceKey k = decode_display_input({c.kind, c.code});
    EXPECT_EQ(k.key, c.key);
    EXPECT_EQ(k.ext, c.ext);
    EXPECT_EQ(k.mode, c.mode);
    EXPECT_EQ(k.window, c.window);
    // None of these rows gives a braille pattern, not even the two from the dot keys, as dot 7 or
    // dot 8 alone acts as an ordinary key.
    EXPECT_EQ(k.pattern, -1);
  }
  EXPECT_EQ(decode_display_input({Kind::kRouting, 10}).cell, 10);
}

TEST(DeviceDecoding, BrailleKeysGiveTheirSixDotPattern) {
  // The device byte has its own bit order. 0xC8 is 0x80, 0x40 and 0x08, which become 0x20, 0x10
  // and 0x04, together 0x34. The bits 0x10 and 0x01, dots 7 and 8, are dropped, so 0xFF gives the
  // same 0x3F as 0xEE.
  const struct {
    uint8_t device_byte;
    int pattern;
  } cases[] = {
      {0x80, 0x20},  // dot 1
      {0x02, 0x01},  // dot 6
      {0xC8, 0x34},  // dots 1 2 4
      {0xEE, 0x3F},  // all six
      {0xFF, 0x3F},  // dots 7 and 8 do not count
      {0x11, 0x00},  // dots 7 and 8 only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.device_byte});
    EXPECT_EQ(six_dot_pattern(c.device_byte), c.pattern);
    // Either bit alone is decoded as Enter or space with pattern -1, though six_dot_pattern()
    // would give 0. Both together, 0x11, are no such key and do give the pattern 0.
    if (c.device_byte != 0x10 && c.device_byte != 0x01) {
      EXPECT_EQ(decode_display_input({Kind::kDots, c.device_byte}).pattern, c.pattern);
    }
  }
}

class DeviceKeyTest : public DeviceLinkTest {
 protected:
  // The base set-up comes first for the dictionary. Then the two conditions for taking events are
  // met: the display is open and device input is on.
  void SetUp() override {
    DeviceLinkTest::SetUp();
    ASSERT_EQ(display.open(), 0);
    ed.settings.device_input = true;
  }
  // Reads one event; the key, with complete and the pattern kept.
  // The key's character, 0 for none or a named key (its scan code then in ext).
  int read(DisplayInput in) {
    display.input.push_back(in);
    const Key k = read_device_key(ed, &complete, &pattern);
    ext = k.scan_code();
    return k.is_character() ? k.character() : 0;
  }
  uint8_t ext = 0;
  bool complete = false;
  int pattern = -1;
};

TEST_F(DeviceKeyTest, ScrollsAndRoutingMoveTheColumn) {
  // A scroll moves the column by 8 cells: 9 goes to 1, and 2 to 10. From column 3 of a 10-cell
  // line, 11 would be past the end, so the column becomes 0, a Down key is returned and no line is
  // sent. Routing keys count from 1, so key 3 is column 2; key 10 would be column 9, but is held
  // to 6, just behind the last cell. A scroll that cannot move still sends the line.
  const struct {
    const char* what;
    const char* line;
    int column;
    DisplayInput in;
    int new_column;
    uint8_t ext;
    bool refreshed;
  } cases[] = {
      {"left at column 0 stays", "ABCDEFGHIJ\r\n", 0, {Kind::kFunction, 0x01}, 0, 0, true},
      {"left from the second window", "ABCDEFGHIJ\r\n", 9, {Kind::kFunction, 0x04}, 1, 0, true},
      {"right to the next window",
       "ABCDEFGHIJKLMNOPQRST\r\n",
       2,
       {Kind::kFunction, 0x02},
       10,
       0,
       true},
      {"right past the end goes down",
       "ABCDEFGHIJ\r\n",
       3,
       {Kind::kFunction, 0x08},
       0,
       scan::kDown,
       false},
      {"routing key 10 on a line of 6 cells", "ABCDEF\r\n", 0, {Kind::kRouting, 10}, 6, 0, true},
      {"routing key 3", "ABCDEF\r\n", 0, {Kind::kRouting, 3}, 2, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_line(c.line);
    ed.doc.cur.column = c.column;
    display.lines.clear();
    EXPECT_EQ(read(c.in), 0);
    EXPECT_TRUE(complete);
    EXPECT_EQ(ed.doc.cur.column, c.new_column);
    EXPECT_EQ(ext, c.ext);
    ASSERT_EQ(display.lines.size(), c.refreshed ? 1u : 0u);
    if (c.refreshed) {
      // The cursor is given within the window: column 10 is cell 2 of the second one.
      EXPECT_EQ(display.lines[0].cursor, c.new_column % 8);
    }
  }
  EXPECT_TRUE(device_routing_event(ed));
}

TEST_F(DeviceKeyTest, KeysActLikeTheKeyboardsKeys) {
  set_line("AB\r\n");
  ed.loop.screen_mode = 2;
  EXPECT_EQ(read({Kind::kFunction, 0x42}), 0);
  EXPECT_EQ(ext, scan::kF6);
  // The mode is already changed when read_device_key() returns; the key is handed back as well.
  EXPECT_EQ(ed.loop.screen_mode, 6);
  EXPECT_EQ(read({Kind::kEditing, 0x01}), 0x1B);
  EXPECT_EQ(ed.loop.screen_mode, 0);
  EXPECT_EQ(ext, 0);
  ed.settings.insert_mode = 0;
  read({Kind::kEditing, 0x10});
  // Ins switches insert mode during the read too, from 0 to 1 here.
  EXPECT_EQ(ed.settings.insert_mode, 1);
  EXPECT_EQ(read({Kind::kDots, 0x10}), 0x0D);
  EXPECT_EQ(pattern, -1);
  EXPECT_FALSE(device_braille_event(ed));
  // A braille pattern comes back beside an empty key, so a caller that looks at the key alone
  // would miss it; device_braille_event() tells the two cases apart.
  EXPECT_EQ(read({Kind::kDots, 0xC0}), 0);
  EXPECT_EQ(pattern, 0x30);
  EXPECT_TRUE(device_braille_event(ed));
  EXPECT_EQ(ed.doc.cur.column, 0);
}

TEST_F(DeviceKeyTest, NothingWaitingGivesNothing) {
  EXPECT_TRUE(read_device_key(ed, &complete, &pattern).none());
  EXPECT_FALSE(complete);
  // With device input on and nothing queued there is nothing to drop, unlike the read with input
  // off, which drains the display.
  EXPECT_EQ(display.drains, 0);
}

TEST_F(DeviceLinkTest, SwitchesForTheSettingsScreen) {
  ed.settings.device_path = "/dev/ttyUSB3";
  ed.settings.device_cells = 40;
  ed.settings.device_header_variant = true;

  display.open_result = 2;  // the port does not open
  // A failed open leaves both settings off, but the path, cell count and header variant have
  // already been handed to the display.
  EXPECT_FALSE(device_link_switch_on(ed));
  EXPECT_FALSE(ed.settings.device_link);
  EXPECT_FALSE(ed.settings.device_input);
  EXPECT_EQ(display.options.device, "/dev/ttyUSB3");
  EXPECT_EQ(display.options.cells, 40);
  EXPECT_EQ(display.options.header_variant, 1);
  EXPECT_FALSE(device_input_switch_on(ed));  // input needs the link

  display.open_result = 0;
  EXPECT_TRUE(device_link_switch_on(ed));
  EXPECT_TRUE(ed.settings.device_link);
  // Switching the link on turns device input on with it.
  EXPECT_TRUE(ed.settings.device_input);
  EXPECT_TRUE(device_link_switch_on(ed));  // an open link is not opened again
  // One failed and one successful open. Neither asking for input without a link nor switching on
  // an open link adds another.
  EXPECT_EQ(display.opens, 2);

  device_input_switch_off(ed);
  EXPECT_FALSE(ed.settings.device_input);
  EXPECT_TRUE(device_input_switch_on(ed));

  display.lines.clear();
  device_link_switch_off(ed);
  EXPECT_FALSE(display.is_open());
  EXPECT_FALSE(ed.settings.device_link);
  EXPECT_FALSE(ed.settings.device_input);
  // Switching off sends the guide alone, without the blank line that close_device_link() puts
  // before it.
  ASSERT_EQ(display.lines.size(), 1u);  // the closing guide
  EXPECT_EQ(display.lines[0].cursor, -1);
  device_link_switch_off(ed);
  EXPECT_EQ(display.closes, 1);
}

// A display that closed itself because its device went away: a serial link goes off until R,
// the braille server's stays set on and is tried again when a try is due, not before.
TEST_F(DeviceLinkTest, ALostLinkIsNoticedOnceAndTheServerSoughtAgain) {
  for (const char* path : {"/dev/ttyUSB0", "brlapi", "brlapi:host:1"}) {
    SCOPED_TRACE(path);
    // The start of the path decides how a loss is handled: both "brlapi" and "brlapi:host:1" are
    // servers, the other path is a serial device.
    const bool server = std::string(path).starts_with("brlapi");
    ed.settings.device_path = path;
    ASSERT_TRUE(device_link_switch_on(ed));
    EXPECT_FALSE(notice_link_loss(ed));  // open: nothing lost
    // The loss is played by hand: the display is closed and says that its link was lost, while the
    // settings still have the link on.
    display.close();
    display.lost_link = true;
    EXPECT_TRUE(notice_link_loss(ed));
    EXPECT_FALSE(notice_link_loss(ed));  // said once
    EXPECT_EQ(ed.link_loss, server ? Editor::LinkLoss::kSeeking : Editor::LinkLoss::kClosed);
    EXPECT_EQ(ed.settings.device_link, server);
    EXPECT_EQ(ed.settings.device_input, server);
    EXPECT_TRUE(ed.loop.notice_shown);
    display.lost_link = false;
    if (server) {
      const int opens = display.opens;
      EXPECT_FALSE(seek_lost_link(ed));  // the first try is two seconds away
      EXPECT_EQ(display.opens, opens);
      // Makes the next try due at once instead of waiting out the delay. A failed try sets the
      // time ahead again, so this is repeated before each further one.
      ed.next_link_try = std::chrono::steady_clock::now();
      display.open_result = 2;
      EXPECT_FALSE(seek_lost_link(ed));  // tried, not there yet
      EXPECT_EQ(display.opens, opens + 1);
      EXPECT_GT(ed.next_link_try, std::chrono::steady_clock::now());
      ed.next_link_try = std::chrono::steady_clock::now();
      kbd.push("a");
      // The try is due, yet with a key waiting no open is made, which the unchanged count shows.
      EXPECT_FALSE(seek_lost_link(ed));  // a key comes first
      EXPECT_EQ(display.opens, opens + 1);
      kbd.keys.clear();
      display.open_result = 0;
      EXPECT_TRUE(seek_lost_link(ed));
      EXPECT_TRUE(display.is_open());
      EXPECT_EQ(ed.link_loss, Editor::LinkLoss::kNone);
      EXPECT_EQ(ed.loop.pending_notice, msg::kServerBack);
      // Taken back by hand, since the editor is used again for the next path.
      ed.loop.pending_notice = 0;
    }
    device_link_switch_off(ed);
    // Switching the link off also ends the search, so a server given up this way is not opened
    // again later.
    EXPECT_EQ(ed.link_loss, Editor::LinkLoss::kNone);
    EXPECT_FALSE(seek_lost_link(ed));
  }
}

}  // namespace
}  // namespace hapto

namespace hapto {
namespace {

class DeviceStepsTest : public DeviceKeyTest {
 protected:
  // The display's lines as cell codes (the test dictionary maps code c to device byte c).
  std::string text_of(const test::RecordingDisplay::Line& l) {
    std::string out;
    // Turns each device byte back into its code by trying all 64. A byte that no code gives adds
    // nothing, so the text would come out shorter than the line and the comparison would fail.
    for (uint8_t b : l.cells) {
      for (int c = 0x20; c < 0x60; ++c) {
        if (device_cell_byte(ed.dict, static_cast<uint8_t>(c)) == b) {
          out += static_cast<char>(c);
          break;
        }
      }
    }
    return out;
  }
  test::TempDir tmp{"hapto-device-"};
};

TEST_F(DeviceStepsTest, DeviceHelpIsBrowsedWithTheDisplaysCursorKeys) {
  display.cell_count = 12;
  ASSERT_TRUE(tmp.write("HAPTO.gdc", std::string(504, ' ') + "00013218\r\n" +
                                         "-#2\r\nEDIT\r\n-#3\r\nONE\r\nTWO\r\n1111111111\r\n"
                                         "-#99\r\nGUIDE\r\n"));
  ASSERT_TRUE(ed.gdc.open(tmp.path("HAPTO.gdc")));
  // The screen mode picks the help section, here -#3.
  ed.loop.screen_mode = 3;
  show_device_help(ed, 0);
  show_device_help(ed, 2);
  display.input = {{Kind::kCursor, 0x02},
                   {Kind::kCursor, 0x08},
                   {Kind::kCursor, 0x01},
                   {Kind::kCursor, 0x04},
                   {Kind::kCursor, 0x0D}};
  // Step 1 sends no line of its own: it takes the queued keys, and the four cursor keys give one
  // line each. The last event, 0x0D, is Enter, which ends the browsing.
  show_device_help(ed, 1);
  std::vector<std::string> shown;
  for (const auto& l : display.lines) shown.push_back(text_of(l));
  const std::vector<std::string> expected = {
      "ONE         ", "TWO         ",  // steps 0 and 2
      "1111111111  ", "ONE         ",  // down, right: the closing line, then round
      "ONE         ", "ONE         ",  // up, left: back to the first
  };
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(display.input.empty());  // the key that ended the browsing was taken
  // The browsing has left the guides within reach of a lookup.
  EXPECT_EQ(ed.gdc.guide_text(1), "GUIDE");
}

TEST_F(DeviceStepsTest, PositionReportOnTheDisplayUntilAKey) {
  display.cell_count = 20;
  set_line("ABCDEFGHIJKLMNOP\r\n");
  // Page, line and column count from 0 and are shown from 1, so 1, 4 and 2 read P2L5C3.
  ed.doc.cur.page = 1;
  ed.doc.cur.line = 4;
  ed.doc.cur.column = 2;
  display.input = {{Kind::kRouting, 9}};  // the display's key ends the report and is dropped
  ed.position_report();
  ASSERT_EQ(display.lines.size(), 2u);
  // The first 8 cells of the line, a blank and the 6 cells of the position are padded to the 20
  // cells of this display.
  EXPECT_EQ(text_of(display.lines[0]), "ABCDEFGH P2L5C3     ");
  EXPECT_EQ(display.lines[0].cursor, -1);
  EXPECT_EQ(display.lines[1].cursor, 2);  // and the line again
  EXPECT_EQ(display.drains, 1);
  // Routing key 9 would have moved the column to 8 had it been acted on.
  EXPECT_EQ(ed.doc.cur.column, 2);
  EXPECT_TRUE(ed.loop.notice_shown);
  EXPECT_NE(con.text.find("P2-L5-C3"), std::string::npos);

  kbd.push("xy");  // a keyboard key ends it too, with every key behind it
  ed.position_report();
  EXPECT_FALSE(kbd.key_waiting());
}

}  // namespace
}  // namespace hapto

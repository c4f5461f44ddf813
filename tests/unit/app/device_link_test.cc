/*
 * Drives the functions that link the editor to a display device, with a scripted keyboard, a
 * recording console, a stepping clock and a recording display in place of hardware. The fixture
 * loads a small dictionary, tests put a line straight into the editor, and the recorded cells,
 * cursor and end mark are then compared. The display starts closed, so a test that expects output
 * opens it first. Expected cells come from the same dictionary lookup, so window position and
 * padding are tested here, not dot patterns.
 */
#include "app/device_link.hh"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/editor.hh"
#include "support/fakes.hh"
#include "support/recording_display.hh"

namespace hapto {
namespace {

class DeviceLinkTest : public ::testing::Test {
 protected:
  // Builds 64 four-byte records, pattern p followed by its code three times, for the codes 0x20 to
  // 0x5F: 'A' (0x41) gets pattern 0x21. Lower-case letters lie outside that range. The two zero
  // bytes are the key dictionary that lexmake writes for an empty source.
  void SetUp() override {
    std::string main;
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

  void set_line(const char* text) {
    std::strcpy(ed.doc.cur.line_buffer, text);
    ed.doc.cur.cell_count = cell_count(text);
  }

  test::ScriptKeyboard kbd;
  test::RecordingConsole con;
  test::SteppingClock clock;
  test::RecordingDisplay display;
  // Declared last: members are built in order of declaration, and the constructor takes the four
  // fakes above.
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
  ASSERT_EQ(display.open(), 0);
  EXPECT_FALSE(lite.device_active());
  device_line_refresh(lite, 0);
  EXPECT_TRUE(display.lines.empty());
}

// The display shows 8 cells, so the window starts at the column rounded down to a multiple of 8
// and the cursor is the remainder: column 9 gives window 8 and cursor 1, column 20 gives window 16
// and cursor 4. The end mark is set at columns 10 and 20, but not at 9, one short of the line
// width.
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
  EXPECT_EQ(display.lines[0].cursor, -1);
  EXPECT_EQ(display.lines[1].cells, cells_of("ABCDEFGH"));
}

TEST_F(DeviceLinkTest, InputIsReadOnlyWithDeviceInputOn) {
  ASSERT_EQ(display.open(), 0);
  display.input.push_back({DisplayInput::Kind::kRouting, 3});
  bool complete = true;
  int pattern = 0;
  ed.settings.device_input = false;
  EXPECT_EQ(read_device_key(ed, &complete, &pattern), 0);
  EXPECT_FALSE(complete);
  EXPECT_EQ(display.drains, 1);  // input that is not taken is dropped
  EXPECT_FALSE(device_routing_event(ed));

  ed.settings.device_input = true;
  display.input.push_back({DisplayInput::Kind::kRouting, 3});
  EXPECT_TRUE(device_input_waiting(ed));
  read_device_key(ed, &complete, &pattern);
  EXPECT_TRUE(complete);
  EXPECT_TRUE(device_routing_event(ed));
  // The routing event outlives the read that took it and is reported until it is forgotten.
  device_forget_event(ed);
  EXPECT_FALSE(device_routing_event(ed));
}

TEST_F(DeviceLinkTest, ClosingSendsAnEmptyLineThenTheGuideAndCloses) {
  ASSERT_EQ(display.open(), 0);
  set_line("ABC\r\n");
  // A column other than 0 shows that the cursor of the empty line is not taken from the document.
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

// The braille server backend's pure parts: how dots and keys cross between the server and the
// editor, where the server's library is; the refusal of the setting where it is not.
#ifndef HAPTO_HAVE_BRLAPI
#include <gtest/gtest.h>

#include "braille/selected_display.hh"

namespace hapto {
namespace {

// In a build without the server's library a setting that names the server is still recognised,
// with or without a host after the colon, and open() answers with its own code, kNotBuilt. The
// link must then look closed to its callers: cells() is 0 although 46 were configured.
TEST(BrlapiLeftOut, TheServerSettingIsRefusedAndTheLinkStaysOff) {
  for (const char* device : {"brlapi", "brlapi:127.0.0.1:1"}) {
    // A new display for each setting, so the second refusal cannot be left over from the first.
    SelectedDisplay display;
    display.configure({device, 46, 0});
    EXPECT_EQ(display.open(), SelectedDisplay::kNotBuilt) << device;
    EXPECT_FALSE(display.is_open()) << device;
    EXPECT_EQ(display.cells(), 0) << device;
  }
}

}  // namespace
}  // namespace hapto
#else
#include <brlapi.h>
#include <gtest/gtest.h>

#include "braille/brlapi_display.hh"
#include "braille/selected_display.hh"
#include "common/constants.hh"
#include "context/device_link.hh"

namespace hapto {
namespace {

using K = DisplayInput::Kind;

// The device byte holds the left column of the cell in its high four bits, dots 1 2 3 7 from the
// top bit down, and the right column in its low four, dots 4 5 6 8. The server numbers its bits in
// dot order instead, so the byte has to be rearranged bit by bit and cannot be passed through.
TEST(BrlapiDots, EachDeviceBitIsItsDotInTheServersOrder) {
  const struct {
    uint8_t device_bit;
    uint8_t dot;
  } cases[] = {
      {0x80, BRLAPI_DOT1}, {0x40, BRLAPI_DOT2}, {0x20, BRLAPI_DOT3}, {0x10, BRLAPI_DOT7},
      {0x08, BRLAPI_DOT4}, {0x04, BRLAPI_DOT5}, {0x02, BRLAPI_DOT6}, {0x01, BRLAPI_DOT8},
  };
  for (const auto& c : cases) {
    // Both directions are checked on single bits, so two swapped dots show up here; a round trip
    // alone would not notice a swap made the same way in both functions.
    EXPECT_EQ(brlapi_dots_of_device_byte(c.device_bit), c.dot) << int(c.device_bit);
    EXPECT_EQ(device_byte_of_brlapi_dots(c.dot), c.device_bit) << int(c.dot);
  }
  // Whole cells: the cursor mark (dots 7 and 8), all dots, none, dots 1 4 5.
  EXPECT_EQ(brlapi_dots_of_device_byte(0x11), BRLAPI_DOT7 | BRLAPI_DOT8);
  EXPECT_EQ(brlapi_dots_of_device_byte(0xFF), 0xFF);
  EXPECT_EQ(brlapi_dots_of_device_byte(0x00), 0x00);
  EXPECT_EQ(brlapi_dots_of_device_byte(0x8C), BRLAPI_DOT1 | BRLAPI_DOT4 | BRLAPI_DOT5);
}

// A full round trip over all 256 bytes proves that no two cells share a server pattern and no dot
// is lost when bits combine: 0x8C becomes dots 1 4 5 and must come back as 0x8C.
TEST(BrlapiDots, EveryCellGoesThereAndBack) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    EXPECT_EQ(device_byte_of_brlapi_dots(brlapi_dots_of_device_byte(byte)), byte) << b;
  }
}

constexpr brlapi_keyCode_t cmd(brlapi_keyCode_t c) {
  return BRLAPI_KEY_TYPE_CMD | c;
}
constexpr brlapi_keyCode_t sym(brlapi_keyCode_t c) {
  return BRLAPI_KEY_TYPE_SYM | c;
}

// Cursor codes are bits that combine: up 0x01, down 0x02, left 0x04, right 0x08. Home is therefore
// up with left, 0x05, End down with left, 0x06, Page Up up with right, 0x09, and Page Down down
// with right, 0x0A.
TEST(BrlapiKeys, TheKeysWeUseBecomeTheSerialDisplaysEvents) {
  const struct {
    brlapi_keyCode_t code;
    K kind;
    // Read according to the kind: a cell number for routing, a device cell byte for dots, key bits
    // for the rest.
    uint8_t value;
  } cases[] = {
      // Routing: the server counts from 0, the events from 1.
      {cmd(BRLAPI_KEY_CMD_ROUTE | 0), K::kRouting, 1},
      {cmd(BRLAPI_KEY_CMD_ROUTE | 8), K::kRouting, 9},
      {cmd(BRLAPI_KEY_CMD_ROUTE | 39), K::kRouting, 40},
      // Braille keys as device cell bytes; the space bar is the dot 8 key.
      {cmd(BRLAPI_KEY_CMD_PASSDOTS | BRLAPI_DOT1), K::kDots, 0x80},
      {cmd(BRLAPI_KEY_CMD_PASSDOTS | BRLAPI_DOT1 | BRLAPI_DOT4 | BRLAPI_DOT5), K::kDots, 0x8C},
      {cmd(BRLAPI_KEY_CMD_PASSDOTS | BRLAPI_DOT6), K::kDots, 0x02},
      {cmd(BRLAPI_KEY_CMD_PASSDOTS | BRLAPI_DOT7), K::kDots, 0x10},
      {cmd(BRLAPI_KEY_CMD_PASSDOTS | BRLAPI_DOT8), K::kDots, 0x01},
      {cmd(BRLAPI_KEY_CMD_PASSDOTS | BRLAPI_DOTC), K::kDots, 0x01},
      {cmd(BRLAPI_KEY_CMD_PASSDOTS | BRLAPI_DOTC | BRLAPI_DOT2), K::kDots, 0x41},
      // Lines and the display window.
      {cmd(BRLAPI_KEY_CMD_LNUP), K::kCursor, 0x01},
      {cmd(BRLAPI_KEY_CMD_LNDN), K::kCursor, 0x02},
      {cmd(BRLAPI_KEY_CMD_FWINLT), K::kFunction, 0x01},
      {cmd(BRLAPI_KEY_CMD_FWINRT), K::kFunction, 0x02},
      // Keyboard keys of the server.
      {sym(BRLAPI_KEY_SYM_LINEFEED), K::kEditing, 0x40},
      {sym(BRLAPI_KEY_SYM_BACKSPACE), K::kEditing, 0x04},
      {sym(BRLAPI_KEY_SYM_DELETE), K::kEditing, 0x08},
      {sym(BRLAPI_KEY_SYM_TAB), K::kEditing, 0x02},
      {sym(BRLAPI_KEY_SYM_ESCAPE), K::kEditing, 0x01},
      {sym(BRLAPI_KEY_SYM_UP), K::kCursor, 0x01},
      {sym(BRLAPI_KEY_SYM_DOWN), K::kCursor, 0x02},
      {sym(BRLAPI_KEY_SYM_LEFT), K::kCursor, 0x04},
      {sym(BRLAPI_KEY_SYM_RIGHT), K::kCursor, 0x08},
      {sym(BRLAPI_KEY_SYM_HOME), K::kCursor, 0x05},
      {sym(BRLAPI_KEY_SYM_END), K::kCursor, 0x06},
      {sym(BRLAPI_KEY_SYM_PAGE_UP), K::kCursor, 0x09},
      {sym(BRLAPI_KEY_SYM_PAGE_DOWN), K::kCursor, 0x0A},
  };
  for (const auto& c : cases) {
    const auto in = brlapi_key_input(c.code);
    // Stops the test here on an empty result, because the next two lines dereference it.
    ASSERT_TRUE(in.has_value()) << std::hex << c.code;
    EXPECT_EQ(in->kind, c.kind) << std::hex << c.code;
    EXPECT_EQ(in->code, c.value) << std::hex << c.code;
  }
}

// An empty result means the key is ignored. The routing case also guards the one-byte event code:
// cell index 300 would be number 301, which cut to a byte is 45, a real cell on a 46-cell display.
TEST(BrlapiKeys, OtherKeysGiveNothing) {
  const brlapi_keyCode_t cases[] = {
      cmd(BRLAPI_KEY_CMD_HOME),
      cmd(BRLAPI_KEY_CMD_LNBEG),
      cmd(BRLAPI_KEY_CMD_CUTBEGIN | 3),
      cmd(BRLAPI_KEY_CMD_PASSDOTS | 0),  // no dots at all
      cmd(BRLAPI_KEY_CMD_ROUTE | 300),   // past any display we drive
      sym('a'),
      sym(BRLAPI_KEY_SYM_INSERT),
      sym(BRLAPI_KEY_SYM_TAB) | BRLAPI_KEY_FLG_SHIFT,  // modified keys stay the reader's
      sym(BRLAPI_KEY_SYM_UP) | BRLAPI_KEY_FLG_CONTROL,
  };
  for (brlapi_keyCode_t c : cases) EXPECT_FALSE(brlapi_key_input(c).has_value()) << std::hex << c;
}

// Through the device link's own decoding: what the user meant by the key.
TEST(BrlapiKeys, TheDeviceLinkDecodesThemAsTheEditorsKeys) {
  // The result is dereferenced unchecked, so pass only codes that brlapi_key_input translates.
  auto decoded = [](brlapi_keyCode_t c) { return decode_display_input(*brlapi_key_input(c)); };
  EXPECT_EQ(decoded(cmd(BRLAPI_KEY_CMD_ROUTE | 4)).cell, 5);
  EXPECT_EQ(decoded(cmd(BRLAPI_KEY_CMD_PASSDOTS | BRLAPI_DOTC)).key, ' ');
  EXPECT_EQ(decoded(cmd(BRLAPI_KEY_CMD_PASSDOTS | BRLAPI_DOT7)).key, '\r');
  // In a pattern dot n is bit 6 - n, so dot 1 is bit 5 and dot 4 is bit 2. The device byte on the
  // way is 0x88.
  EXPECT_EQ(decoded(cmd(BRLAPI_KEY_CMD_PASSDOTS | BRLAPI_DOT1 | BRLAPI_DOT4)).pattern, 0b100100);
  // A chord with the space bar keeps its six dots.
  EXPECT_EQ(decoded(cmd(BRLAPI_KEY_CMD_PASSDOTS | BRLAPI_DOTC | BRLAPI_DOT3)).pattern, 0b001000);
  EXPECT_EQ(decoded(cmd(BRLAPI_KEY_CMD_LNUP)).ext, scan::kUp);
  EXPECT_EQ(decoded(cmd(BRLAPI_KEY_CMD_LNDN)).ext, scan::kDown);
  EXPECT_EQ(decoded(cmd(BRLAPI_KEY_CMD_FWINLT)).window, DeviceKey::Window::kLeft);
  EXPECT_EQ(decoded(cmd(BRLAPI_KEY_CMD_FWINRT)).window, DeviceKey::Window::kRight);
  EXPECT_EQ(decoded(sym(BRLAPI_KEY_SYM_LINEFEED)).key, '\r');
  // Backspace is expected in ext as a scan code, unlike Enter and Tab, which arrive as characters
  // in key.
  EXPECT_EQ(decoded(sym(BRLAPI_KEY_SYM_BACKSPACE)).ext, scan::kBackspace);
  EXPECT_EQ(decoded(sym(BRLAPI_KEY_SYM_DELETE)).ext, scan::kDel);
  EXPECT_EQ(decoded(sym(BRLAPI_KEY_SYM_TAB)).key, '\t');
  EXPECT_EQ(decoded(sym(BRLAPI_KEY_SYM_ESCAPE)).mode, 0);
  EXPECT_EQ(decoded(sym(BRLAPI_KEY_SYM_HOME)).ext, scan::kHome);
  EXPECT_EQ(decoded(sym(BRLAPI_KEY_SYM_PAGE_DOWN)).ext, scan::kPgDn);
}

// The name counts only at the start of the setting and only when the text ends there or a colon
// follows, so a device path containing it or a longer word stays a serial device. The host is
// everything after the first colon, including later colons: "brlapi::1" gives ":1".
TEST(BrlapiSetting, TheDeviceSettingNamesTheServerAndItsHost) {
  const struct {
    const char* device;
    bool server;
    const char* host;
  } cases[] = {
      {"brlapi", true, ""},
      {"brlapi:", true, ""},
      {"brlapi:127.0.0.1:3", true, "127.0.0.1:3"},
      {"brlapi::1", true, ":1"},
      {"/dev/ttyS0", false, ""},
      {"/dev/brlapi", false, ""},
      {"brlapix", false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_brlapi(c.device), c.server) << c.device;
    // The host is asked for only when the setting names the server; the empty host in the other
    // rows is just a filler.
    if (c.server) {
      EXPECT_EQ(brlapi_host(c.device), c.host) << c.device;
    }
  }
}

TEST(BrlapiDisplayLink, NoServerLeavesTheLinkClosedWithoutAborting) {
  SelectedDisplay display;
  // A host number whose port nothing listens on.
  display.configure({"brlapi:127.0.0.1:61000", 46, 0});
  // Any nonzero code will do, since 0 is the only success and the exact error is not part of what
  // is promised.
  EXPECT_NE(display.open(), 0);
  EXPECT_FALSE(display.is_open());
  EXPECT_EQ(display.cells(), 0);
  // Polling a closed link must report no input and return no event, so a caller's loop goes on
  // without the display.
  EXPECT_FALSE(display.input_waiting());
  EXPECT_FALSE(display.read_input().has_value());
  const uint8_t cells[] = {0x80};
  display.write_line(cells, 0, false);  // nothing to write to: nothing happens
}

}  // namespace
}  // namespace hapto
#endif

/*
 * Pins the two-way mapping between scan codes and keys. A table fixes both directions and the
 * display text for seven keys, a sweep over the byte range shows that each code giving a key is
 * given back by that key, and the last test covers characters and codes that give no key.
 */
#include "common/key.hh"

#include <gtest/gtest.h>

#include <set>

namespace hapto {
namespace {

TEST(KeyTest, EveryScanCodeOfTheTableComesBackAsTheSameKey) {
  struct Case {
    uint8_t scan;
    Key key;
    const char* text;
  };
  const Case cases[] = {
      {scan::kF2, Key::named(KeyName::kF2), "F2"},
      {scan::kIns, Key::named(KeyName::kIns), "Ins"},
      {scan::kLeft, Key::named(KeyName::kLeft), "Left"},
      {scan::kCtrlLeft, Key::named(KeyName::kLeft, true), "Ctrl+Left"},
      {scan::kCtrlDel, Key::named(KeyName::kDel, true), "Ctrl+Del"},
      {scan::kBackspace, Key::named(KeyName::kBackspace), "Backspace"},
      {scan::kRedraw, Key::named(KeyName::kRedraw), "Redraw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Key::of_scan_code(c.scan), c.key);
    EXPECT_EQ(c.key.scan_code(), c.scan);
    EXPECT_EQ(c.key.text(), c.text);
  }
}

TEST(KeyTest, NamedKeysHaveDistinctScanCodes) {
  std::set<uint8_t> seen;
  // The sweep starts at 1 because 0 is what scan_code() answers for a character such as Enter.
  for (int code = 1; code < 256; ++code) {
    const Key k = Key::of_scan_code(static_cast<uint8_t>(code));
    if (k.none()) continue;
    EXPECT_EQ(k.scan_code(), code);
    EXPECT_TRUE(seen.insert(k.scan_code()).second);
  }
  // Adding or dropping a scan code that of_scan_code() recognizes changes this count.
  EXPECT_EQ(seen.size(), 32u);
}

TEST(KeyTest, CharactersAndNoKey) {
  const Key enter = Key::character(keys::kEnter);
  EXPECT_TRUE(enter.is_character());
  EXPECT_EQ(enter.character(), 0x0D);
  EXPECT_EQ(enter.scan_code(), 0);
  EXPECT_TRUE(enter.text().empty());
  EXPECT_TRUE(Key::of_scan_code(0x85).none());  // F11 has no place in the editor
  EXPECT_FALSE(Key::named(KeyName::kUp).is(KeyName::kUp, true));
}

}  // namespace
}  // namespace hapto

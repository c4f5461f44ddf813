/*
 * Checks how read_cell_key gathers the presses and releases of a braille chord into one cell. All
 * tests but the last build the dictionaries and a host scripted by a short string, call
 * read_cell_key once, then check the returned key and the KeyEntryState, some also what is left of
 * the script. EventHost queues presses and releases together as keyboard events, while
 * DeviceDotsHost keeps device and terminal steps in one ordered list. The last test drives
 * EventChord without a host.
 */
#include "translate/event_chord.hh"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "common/constants.hh"
#include "translate/key_entry.hh"
#include "translate/test_dictionaries.hh"

namespace hapto {
namespace {

using test::key_record;

// A keyboard with key events: "f" presses f, "^f" releases it, "~" is a redraw, "<" Left.
class EventHost : public KeyEntryHost {
 public:
  explicit EventHost(std::string script) {
    for (size_t i = 0; i < script.size(); ++i) {
      if (script[i] == '^' && i + 1 < script.size()) {
        // Bits above the low byte tell the kinds of event apart: 0x200 is a release, 0x100 a scan
        // code, neither a plain character. So ^f is stored as 0x200 | 0x66 = 0x266.
        events.push_back(0x200 | static_cast<unsigned char>(script[++i]));
      } else if (script[i] == '~') {
        events.push_back(0x100 | scan::kRedraw);
      } else if (script[i] == '<') {
        events.push_back(0x100 | scan::kLeft);
      } else {
        events.push_back(static_cast<unsigned char>(script[i]));
      }
    }
  }
  Key keyboard_reader() override {
    last = Key();
    // A read past the end of the script gives Esc, so a call that reads too far gets an answer
    // instead of waiting.
    if (events.empty()) return Key::character(0x1B);
    const int e = events.front();
    events.pop_front();
    if (e & 0x200) {
      EXPECT_TRUE(wanted) << "a release read while none was wanted";
      // The released key is stored before kKeyUp is returned, because the named key does not say
      // which key went up; take_key_up() does.
      key_up = e & 0xFF;
      return last = Key::named(KeyName::kKeyUp);
    }
    if (e & 0x100) return last = Key::of_scan_code(static_cast<uint8_t>(e & 0xFF));
    return last = Key::character(static_cast<uint8_t>(e));
  }
  bool key_waiting() override { return !events.empty(); }
  bool poll_pass() override {
    ADD_FAILURE() << "key events need no polling";
    return key_waiting();
  }
  int16_t screen_mode() override { return 3; }
  int key_entry_mode() override { return entry_mode; }
  int32_t chord_timeout() override { return 500; }  // never used with key events
  bool key_events() override { return true; }
  void want_key_ups(bool on) override { wanted = on; }
  int take_key_up() override { return key_up; }

  std::deque<int> events;
  Key last;  // the last key read
  int key_up = -1;
  bool wanted = false;
  int entry_mode = 1;
};

// A key as the cases compare it: its character, 0 for no key or a named key.
int code(const Key& k) {
  return k.is_character() ? k.character() : 0;
}

// f d s j k l are dots 1-6.
Dictionaries dictionaries() {
  Dictionaries d;
  // Each dot has one bit, from 0x20 for dot 1 down to 0x01 for dot 6, so all six make 0x3F.
  // Section 2 stays empty because entry modes 1 and 3, the ones used here, both look keys up in
  // section 1.
  load_dictionaries(d, test::full_main_dictionary(), "",
                    test::key_dictionary({key_record('f', 0x20, 1), key_record('d', 0x10, 1),
                                          key_record('s', 0x08, 1), key_record('j', 0x04, 1),
                                          key_record('k', 0x02, 1), key_record('l', 0x01, 1)},
                                         {}));
  return d;
}

struct Case {
  const char* name;
  const char* script;
  uint8_t pattern;  // the chord's dots (0: none)
  int result;
  uint8_t end_key;
  size_t left;  // events not read by the call
};

// A finished chord of dots returns '.', with its cell in entered_cell. In
// ReleasedAndPressedAgainInside, d is still down when f goes up, so the chord stays open; f goes
// down again, d and f go up, and the dots are 0x20 | 0x10 = 0x30. In OnlyTheFirstChord the chord
// ends at ^f, leaving the press and release of d, two events, unread.
const Case kCases[] = {
    {"OneDot", "f^f", 0x20, '.', 0, 0},
    {"OverlappingPresses", "fd^fs^d^s", 0x38, '.', 0, 0},
    {"ReleasedInPressOrder", "fd^f^d", 0x30, '.', 0, 0},
    {"ReleasedAndPressedAgainInside", "fd^ff^d^f", 0x30, '.', 0, 0},
    {"AllSixDots", "fdsjkl^l^k^j^s^d^f", 0x3F, '.', 0, 0},
    {"OnlyTheFirstChord", "f^fd^d", 0x20, '.', 0, 2},
    {"RepeatedPressesChangeNothing", "ffff^f", 0x20, '.', 0, 0},
    {"SpaceBarAlone", " ^ ", 0, 0, ' ', 0},
    {"SpaceBarWithDots", "f ^f^ ", 0x20, 0, ' ', 0},
    {"StrayReleaseFirst", "^jf^f", 0x20, '.', 0, 0},
    {"OtherKeyKeepsItsMeaning", "x", 0, 'x', 0, 0},
    {"EnterEndsTheChordWithIt", "f\r", 0x20, 0, '\r', 0},
};

class EventChordOrder : public ::testing::TestWithParam<Case> {};

TEST_P(EventChordOrder, GivesTheCell) {
  const Case& c = GetParam();
  const Dictionaries d = dictionaries();
  EventHost host(c.script);
  KeyEntryState st;
  const Key got = read_cell_key(st, d, host);
  EXPECT_EQ(code(got), c.result);
  EXPECT_FALSE(got.is(KeyName::kKeyUp));  // a release is never a key for the caller
  // Pattern 0 is not looked up in the table: a call without dots must leave entered_cell at 0.
  EXPECT_EQ(st.entered_cell, c.pattern ? test::kNabcc[c.pattern] : 0);
  EXPECT_EQ(st.end_key, c.end_key);
  EXPECT_EQ(host.events.size(), c.left);
  // Releases must be switched off again by the time the call returns.
  EXPECT_FALSE(host.wanted);
}

INSTANTIATE_TEST_SUITE_P(Orders, EventChordOrder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EventChord, ThePressThatOpenedTheLineEditorStartsTheChord) {
  const Dictionaries d = dictionaries();
  EventHost host("d^f^d");
  KeyEntryState st;
  // The press of f was already consumed, so the script holds only its release. The pending 0x20
  // joins the 0x10 of d to make 0x30.
  st.pending_pattern = 0x20;
  EXPECT_EQ(code(read_cell_key(st, d, host)), '.');
  EXPECT_EQ(st.entered_cell, test::kNabcc[0x30]);
}

TEST(EventChord, ARedrawKeepsTheDotsHeldPending) {
  const Dictionaries d = dictionaries();
  EventHost host("fd~");
  KeyEntryState st;
  EXPECT_TRUE(read_cell_key(st, d, host).is(KeyName::kRedraw));
  // The call returns in mid-chord, with both keys down, so the dots so far have to survive in the
  // state for the next call.
  EXPECT_EQ(st.pending_pattern, 0x30);
}

TEST(EventChord, AnExtendedKeyIsLeftToTheCaller) {
  const Dictionaries d = dictionaries();
  EventHost host("<");
  KeyEntryState st;
  EXPECT_TRUE(read_cell_key(st, d, host).is(KeyName::kLeft));
  EXPECT_EQ(st.entered_cell, 0);
}

// Key entry mode 3: "+f" and "-f" are the device's press and release of f; other characters
// come from the terminal (which also gives the dot keys' characters, to be ignored).
class DeviceDotsHost : public EventHost {
 public:
  explicit DeviceDotsHost(std::string script) : EventHost("") {
    entry_mode = 3;
    for (size_t i = 0; i < script.size(); ++i) {
      if ((script[i] == '+' || script[i] == '-') && i + 1 < script.size()) {
        steps.push_back({true, script[i] == '+', static_cast<unsigned char>(script[i + 1])});
        ++i;
      } else {
        steps.push_back({false, false, static_cast<unsigned char>(script[i])});
      }
    }
  }
  Key keyboard_reader() override {
    // The terminal never reads past a device step: with one in front, the read gives Esc and
    // leaves the step for next_device_key().
    if (steps.empty() || steps.front().device) return Key::character(0x1B);
    const int c = steps.front().c;
    steps.pop_front();
    return Key::character(static_cast<uint8_t>(c));
  }
  // An exhausted script counts as a waiting key, the Esc of keyboard_reader(), so a caller waiting
  // for input gets one.
  bool key_waiting() override { return steps.empty() || !steps.front().device; }
  bool key_events() override { return false; }
  bool dot_device() override { return true; }
  int next_device_key(bool* press) override {
    if (steps.empty() || !steps.front().device) return -1;
    const Step s = steps.front();
    steps.pop_front();
    // Counts the keys down on the device, so a script must pair its releases with earlier presses.
    held = s.press ? held + 1 : held - 1;
    *press = s.press;
    return s.c;
  }
  bool device_keys_held() override { return held > 0; }
  bool wait_key_or_dots() override { return key_waiting(); }

  struct Step {
    bool device;
    bool press;
    int c;
  };
  std::deque<Step> steps;
  int held = 0;
};

TEST(DeviceChord, TheDevicesReleasesEndTheChord) {
  struct Case {
    const char* name;
    const char* script;
    uint8_t pattern;
    int result;
    size_t left;
  };
  // In the first case the terminal's f and d are read between the device steps without adding
  // anything; the held count goes 1, 2, 1, 0 and the chord ends with 0x30. In AnotherTerminalKey,
  // x comes back as itself while f is still down, with the dot of f kept as the entered cell.
  for (const Case& c :
       {Case{"TwoDotsWithTheTerminalsCopies", "+ff+dd-f-d", 0x30, '.', 0},
        Case{"AllSix", "+f+d+s+j+k+l-l-k-j-s-d-f", 0x3F, '.', 0},
        Case{"AnotherTerminalKey", "+fx", 0x20, 'x', 0}, Case{"SpaceBarAlone", "+  - ", 0, 0, 0},
        Case{"OnlyTheFirstChord", "+f-f+d-d", 0x20, '.', 2}}) {
    SCOPED_TRACE(c.name);
    const Dictionaries d = dictionaries();
    DeviceDotsHost host(c.script);
    KeyEntryState st;
    EXPECT_EQ(code(read_cell_key(st, d, host)), c.result);
    EXPECT_EQ(st.entered_cell, c.pattern ? test::kNabcc[c.pattern] : 0);
    EXPECT_EQ(host.steps.size(), c.left);
  }
}

TEST(DeviceChord, AnOpeningKeyAlreadyUpEndsTheChordAtOnce) {
  const Dictionaries d = dictionaries();
  DeviceDotsHost host("x");  // f went up before the line editor looked
  KeyEntryState st;
  // The dot is pending but no device key is held, so no release will come to end the chord. The
  // call must finish without one and leave x unread.
  st.pending_pattern = 0x20;
  EXPECT_EQ(code(read_cell_key(st, d, host)), '.');
  EXPECT_EQ(st.entered_cell, test::kNabcc[0x20]);
  EXPECT_EQ(host.steps.size(), 1u);
}

TEST(EventChord, HeldAndReleasedKeysAreTracked) {
  // The chord ends when the last held key goes up, not the first: releasing 0x20 leaves 0x10 held.
  // dots() keeps every dot pressed, 0x20 | 0x10 = 0x30, even after the releases.
  EventChord c;
  c.press(0x20);
  c.press(0x10);
  EXPECT_FALSE(c.release(0x20));
  EXPECT_EQ(c.held(), 0x10);
  EXPECT_FALSE(c.release(0x04));  // never pressed
  EXPECT_TRUE(c.release(0x10));
  EXPECT_EQ(c.dots(), 0x30);
}

}  // namespace
}  // namespace hapto

#include "translate/key_entry.hh"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "translate/test_dictionaries.hh"

namespace hapto {
namespace {

using test::key_record;

// Key events scripted by polling pass: a key becomes waiting at its pass and stays waiting
// until it is read. Extended keys are 0x100 + scan code; a function key may switch the screen.
class ScriptHost : public KeyEntryHost {
 public:
  struct Event {
    long pass;
    int key;
    int16_t new_screen_mode = -1;
  };
  void at(long pass, int key, int16_t new_screen_mode = -1) {
    events.push_back({pass, key, new_screen_mode});
  }
  void keys_from(long pass, const std::string& keys) {
    for (char k : keys) at(pass++, static_cast<unsigned char>(k));
  }

  Key keyboard_reader() override {
    ++reads;
    // A script that ran out winds the call down.
    if (events.empty()) return Key::character(0x1B);
    const Event e = events.front();
    events.pop_front();
    if (e.new_screen_mode >= 0) mode = e.new_screen_mode;
    if (e.key >= 0x100) return Key::of_scan_code(static_cast<uint8_t>(e.key - 0x100));
    return Key::character(static_cast<uint8_t>(e.key));
  }
  bool key_waiting() override {
    if (events.empty()) return passes > kGiveUp;
    return events.front().pass <= passes;
  }
  bool poll_pass() override {
    ++passes;
    return key_waiting();
  }
  int16_t screen_mode() override { return mode; }
  int key_entry_mode() override { return entry_mode; }
  int32_t chord_timeout() override { return timeout; }

  static constexpr long kGiveUp = 1'000'000;
  std::deque<Event> events;
  long passes = 0;
  int reads = 0;
  int16_t mode = 3;
  uint8_t ext = 0;  // the scan code of the last key returned
  int entry_mode = 1;
  int32_t timeout = 0;
};

// The main dictionary in pattern order, and a key layout: f d s j k l are dots 1-6 in section 1,
// a and b dots 1 and 2 in section 2; z stands for "0"; i n h m are the arrow keys.
Dictionaries dictionaries() {
  Dictionaries d;
  load_dictionaries(
      d, test::full_main_dictionary(), "",
      test::key_dictionary(
          {key_record('f', 0x20, 1), key_record('d', 0x10, 1), key_record('s', 0x08, 1),
           key_record('j', 0x04, 1), key_record('k', 0x02, 1), key_record('l', 0x01, 1),
           key_record('z', '0', 0), key_record('i', 0x1C, 0), key_record('n', 0x1D, 0),
           key_record('h', 0x1E, 0), key_record('m', 0x1F, 0)},
          {key_record('a', 0x20, 1), key_record('b', 0x10, 1)}));
  return d;
}

uint8_t code_of(uint8_t pattern) {
  return static_cast<uint8_t>(test::kNabcc[pattern]);
}

// A key as the cases compare it: its character, 0 for no key or a named key.
int code(const Key& k) {
  return k.is_character() ? k.character() : 0;
}

class KeyEntryTest : public ::testing::Test {
 protected:
  int read() {
    const Key k = read_cell_key(st, d, host);
    host.ext = k.scan_code();
    return code(k);
  }
  Dictionaries d = dictionaries();
  KeyEntryState st;
  ScriptHost host;
};

TEST_F(KeyEntryTest, SixDotChordWithTimeOutAndRepeatedChord) {
  host.timeout = 1000;
  host.keys_from(1, "fdsjkl");
  EXPECT_EQ(read(), '.');
  EXPECT_EQ(st.entered_cell, '=');
  EXPECT_EQ(host.passes, 6 + 400);  // 40 % of the time-out after the sixth dot
  // The same chord again gives the same cell.
  host.passes = 0;
  host.keys_from(1, "lkjsdf");
  EXPECT_EQ(read(), '.');
  EXPECT_EQ(st.entered_cell, '=');
  EXPECT_EQ(st.last_pattern, 0x3F);
}

TEST_F(KeyEntryTest, SixDotChordWithoutTimeOutWaitsForTheEndKey) {
  host.keys_from(1, "fdsjkl");
  host.at(5000, ' ');
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(st.entered_cell, '=');
  EXPECT_EQ(st.end_key, ' ');
  EXPECT_EQ(host.passes, 5000);
}

TEST_F(KeyEntryTest, TimeOutShrinksWithTheNumberOfDots) {
  struct Case {
    std::string keys;
    long passes_after_last_dot;
  };
  for (const Case& c : {Case{"f", 700}, Case{"fd", 700}, Case{"fds", 700}, Case{"fdsj", 600},
                        Case{"fdsjk", 500}, Case{"fdsjkl", 400}}) {
    KeyEntryState state;
    ScriptHost h;
    h.timeout = 1000;
    h.keys_from(1, c.keys);
    EXPECT_EQ(code(read_cell_key(state, d, h)), '.') << c.keys;
    EXPECT_EQ(h.passes - static_cast<long>(c.keys.size()), c.passes_after_last_dot) << c.keys;
  }
}

TEST_F(KeyEntryTest, TimeOutRestartsAtEveryNewDot) {
  host.timeout = 1000;
  host.at(1, 'f');
  host.at(250, 'd');
  EXPECT_EQ(read(), '.');
  EXPECT_EQ(host.passes, 250 + 700);
  EXPECT_EQ(st.entered_cell, code_of(0x30));
}

TEST_F(KeyEntryTest, PendingPatternStartsTheChord) {
  host.timeout = 1000;
  st.pending_pattern = 0x20;
  EXPECT_EQ(read(), '.');
  EXPECT_EQ(host.passes, 1000);  // dots seen from the start: the whole time-out
  EXPECT_EQ(st.entered_cell, 'A');
  EXPECT_EQ(st.pending_pattern, 0);
}

TEST_F(KeyEntryTest, SameDotTwiceEndsTheChordWithATimeOut) {
  host.timeout = 1000;
  host.keys_from(1, "ff");
  EXPECT_EQ(read(), '.');
  EXPECT_EQ(host.passes, 2);
  EXPECT_EQ(st.entered_cell, 'A');
  EXPECT_EQ(st.pending_pattern, 0x20);  // the dot starts the next chord
  host.keys_from(3, "d ");
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(st.entered_cell, code_of(0x30));
}

TEST_F(KeyEntryTest, SameDotTwiceChangesNothingWithoutTimeOut) {
  host.keys_from(1, "ffd ");
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(st.entered_cell, code_of(0x30));
  EXPECT_EQ(st.end_key, ' ');
  EXPECT_EQ(st.pending_pattern, 0);
}

TEST_F(KeyEntryTest, ZeroKeyEmptiesTheChord) {
  for (const char* keys : {"fzd ", "f0d "}) {  // mapped to "0", or "0" itself
    KeyEntryState state;
    ScriptHost h;
    h.keys_from(1, keys);
    EXPECT_EQ(code(read_cell_key(state, d, h)), 0) << keys;
    EXPECT_EQ(state.entered_cell, code_of(0x10)) << keys;
  }
}

TEST_F(KeyEntryTest, ZeroKeyWithATimeOutDoesNotEnterTheLastCellAgain) {
  host.timeout = 1000;
  host.keys_from(1, "fd.");  // a first cell: dots 1-2
  EXPECT_EQ(read(), '.');
  // Dot 1, then "0": the chord is empty again; waiting past the time-out enters nothing.
  host.keys_from(host.passes + 1, "fz");
  host.at(host.passes + 3000, 'd');
  host.at(host.passes + 3001, ' ');
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(st.end_key, ' ');
  EXPECT_EQ(st.entered_cell, code_of(0x10));  // only the dot typed after the wait
}

TEST_F(KeyEntryTest, PeriodRepeatsTheLastCell) {
  host.keys_from(1, ".");
  EXPECT_EQ(read(), '.');
  EXPECT_EQ(st.entered_cell, 0) << "nothing entered yet";
  host.keys_from(2, "fd.");
  EXPECT_EQ(read(), '.');
  EXPECT_EQ(st.entered_cell, code_of(0x30));
  host.keys_from(10, ".");
  EXPECT_EQ(read(), '.');
  EXPECT_EQ(st.entered_cell, code_of(0x30));
}

TEST_F(KeyEntryTest, EndKeys) {
  struct Case {
    std::string keys;
    uint8_t end_key;
    uint8_t cell;
  };
  for (const Case& c :
       {Case{" ", ' ', 0}, Case{"\r", '\r', 0}, Case{"\n", '\n', 0}, Case{"f ", ' ', 'A'},
        Case{"fd\r", '\r', code_of(0x30)}, Case{"l\n", '\n', ','}}) {
    KeyEntryState state;
    ScriptHost h;
    h.keys_from(1, c.keys);
    EXPECT_EQ(code(read_cell_key(state, d, h)), 0);
    EXPECT_EQ(state.end_key, c.end_key);
    EXPECT_EQ(state.entered_cell, c.cell);
  }
}

TEST_F(KeyEntryTest, OtherKeyAfterDotsEntersTheChordAndIsReturned) {
  host.keys_from(1, "fx");
  EXPECT_EQ(read(), 'x');
  EXPECT_EQ(st.entered_cell, 'A');
  EXPECT_EQ(st.end_key, 0);
}

TEST_F(KeyEntryTest, ArrowValuesSetTheExtendedCode) {
  struct Case {
    char key;
    uint8_t ext;
  };
  for (const Case& c : {Case{'i', 0x48}, Case{'n', 0x50}, Case{'h', 0x4B}, Case{'m', 0x4D}}) {
    KeyEntryState state;
    ScriptHost h;
    h.keys_from(1, std::string(1, c.key));
    EXPECT_EQ(read_cell_key(state, d, h).scan_code(), c.ext) << c.key;
  }
}

TEST_F(KeyEntryTest, ModeTwoUsesSectionTwo) {
  host.entry_mode = 2;
  host.keys_from(1, "abf ");
  EXPECT_EQ(read(), 'f');  // no dot key in section 2
  EXPECT_EQ(st.entered_cell, code_of(0x30));
}

TEST_F(KeyEntryTest, FunctionKeyLeavingTheScreenEndsTheCall) {
  host.at(1, 'f');
  host.at(2, 0x100 + 0x3C, 2);  // F2: the reader switches to the edit screen
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(host.ext, 0x3C);
  EXPECT_EQ(st.entered_cell, 'A');
}

TEST_F(KeyEntryTest, OutsideTheBrailleScreensOnePassIsAll) {
  host.mode = 2;
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(host.passes, 1);
}

TEST_F(KeyEntryTest, OutputsAreClearedFirst) {
  st.entered_cell = 'X';
  st.end_key = ' ';
  host.ext = 0x48;
  host.keys_from(1, "x");
  EXPECT_EQ(read(), 'x');
  EXPECT_EQ(st.entered_cell, 0);
  EXPECT_EQ(st.end_key, 0);
  EXPECT_EQ(host.ext, 0);
}

TEST_F(KeyEntryTest, TypedCodesInModeZero) {
  struct Case {
    int key;
    int16_t screen_mode;
    int result;
    uint8_t cell;
  };
  for (const Case& c : {
           Case{'a', 3, '.', 'A'},  // lower case becomes upper case
           Case{'z', 4, '.', 'Z'},
           Case{'#', 3, '.', '#'},
           Case{' ', 3, ' ', ' '},  // a blank cell, and the space for the caller
           Case{'~', 3, '~', 0},    // no cell code
           Case{'\r', 3, '\r', 0},
           Case{'a', 2, 'a', 0},  // only the braille screens take cells
           Case{0x100 + 0x48, 3, 0, 0},
       }) {
    KeyEntryState state;
    ScriptHost h;
    h.entry_mode = 0;
    h.mode = c.screen_mode;
    h.at(0, c.key);
    EXPECT_EQ(code(read_cell_key(state, d, h)), c.result) << c.key;
    EXPECT_EQ(state.entered_cell, c.cell) << c.key;
    EXPECT_EQ(h.reads, 1);
  }
}

// A device that delivers one braille-key packet.
class DeviceHost : public ScriptHost {
 public:
  bool device_input_waiting() override { return passes >= 3 && !sent; }
  Key read_device_key(bool* complete, int* braille_pattern) override {
    sent = true;
    *complete = true;
    *braille_pattern = 0x30;
    return Key::character('.');
  }
  bool sent = false;
};

TEST(KeyEntryDeviceTest, BrailleKeyPacketReplacesTheChord) {
  const Dictionaries d = dictionaries();
  KeyEntryState st;
  DeviceHost host;
  host.keys_from(1, "l");
  EXPECT_EQ(code(read_cell_key(st, d, host)), '.');
  EXPECT_EQ(st.entered_cell, code_of(0x30));
  EXPECT_EQ(host.passes, 3);
}

}  // namespace
}  // namespace hapto

namespace hapto {
namespace {

// A display that sends one packet at pass 3: braille keys with a pattern, or a plain key.
class TypingDeviceHost : public ScriptHost {
 public:
  bool device_polled() override { return true; }
  bool device_input_waiting() override { return passes >= 3 && !sent; }
  Key read_device_key(bool* complete, int* braille_pattern) override {
    sent = true;
    *complete = true;
    *braille_pattern = pattern;
    braille = pattern >= 0;
    return Key::character(static_cast<uint8_t>(key));
  }
  bool last_packet_was_braille() override { return braille; }
  int pattern = -1;
  int key = 0;
  bool sent = false;
  bool braille = false;
};

TEST(KeyEntryDeviceTest, TypedCodesComeFromTheDisplayToo) {
  const Dictionaries d = dictionaries();
  struct Case {
    const char* what;
    int pattern;
    int key;
    int result;
    uint8_t cell;
  };
  for (const Case& c : {
           Case{"braille keys give the cell of their pattern", 0x34, 0, '.', code_of(0x34)},
           Case{"the dot 8 key alone is the space", -1, ' ', ' ', ' '},
           Case{"the dot 7 key alone is Enter", -1, '\r', '\r', 0},
           Case{"the report key is a key, never the cell /", -1, '/', '/', 0},
           Case{"the line key is a key, never the cell *", -1, '*', '*', 0},
       }) {
    SCOPED_TRACE(c.what);
    KeyEntryState st;
    TypingDeviceHost host;
    host.entry_mode = 0;
    host.pattern = c.pattern;
    host.key = c.key;
    EXPECT_EQ(code(read_cell_key(st, d, host)), c.result);
    EXPECT_EQ(st.entered_cell, c.cell);
    EXPECT_EQ(host.reads, 0);  // the keyboard was only polled
  }
}

TEST(KeyEntryDeviceTest, ThePendingPatternOfTheDisplayIsTypedAtOnce) {
  const Dictionaries d = dictionaries();
  KeyEntryState st;
  TypingDeviceHost host;
  host.entry_mode = 0;
  host.braille = true;  // the edit screen passed on the display's braille keys
  st.pending_pattern = 0x20;
  EXPECT_EQ(code(read_cell_key(st, d, host)), '.');
  EXPECT_EQ(st.entered_cell, code_of(0x20));
  EXPECT_EQ(st.pending_pattern, 0);
  EXPECT_EQ(host.passes, 0);
}

TEST(KeyEntryDeviceTest, TheKeyboardStillServesWhileTheDisplayIsPolled) {
  const Dictionaries d = dictionaries();
  KeyEntryState st;
  TypingDeviceHost host;
  host.entry_mode = 0;
  host.at(1, 'k');
  EXPECT_EQ(code(read_cell_key(st, d, host)), '.');
  EXPECT_EQ(st.entered_cell, 'K');
  EXPECT_FALSE(host.sent);
}

}  // namespace
}  // namespace hapto

namespace hapto {
namespace {

// A display whose packet never completes: its bytes wait, but no read gives a whole packet.
class HalfPacketHost : public ScriptHost {
 public:
  bool device_input_waiting() override { return true; }
  Key read_device_key(bool* complete, int* braille_pattern) override {
    ++device_reads;
    *complete = false;
    *braille_pattern = -1;
    return {};
  }
  int device_reads = 0;
};

TEST(KeyEntryDeviceTest, AKeyIsNotLostToAPacketOnItsWay) {
  const Dictionaries d = dictionaries();
  KeyEntryState st;
  HalfPacketHost host;
  host.keys_from(0, "fq");  // dot 1, then a key that is no dot key
  EXPECT_EQ(code(read_cell_key(st, d, host)), 'q');
  EXPECT_EQ(st.entered_cell, code_of(0x20));
  EXPECT_GE(host.device_reads, 2);
}

}  // namespace
}  // namespace hapto

#include "platform/key_decoder.hh"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "common/constants.hh"

namespace hapto {
namespace {

using namespace scan;

std::string ext(uint8_t code) {
  return std::string(1, '\0') + static_cast<char>(code);
}

// Everything the decoder has produced so far.
std::string drain(KeyDecoder& d) {
  std::string s;
  for (int k = d.next_key(); k >= 0; k = d.next_key()) s += static_cast<char>(k);
  return s;
}

struct Case {
  const char* bytes;
  std::string keys;
};

// A name of letters and digits for the bytes of a case, so that a failing case can be run
// again by its name: Esc, Br ("["), Semi (";"), Tilde ("~"), else the byte in hex.
std::string name_of(std::string_view bytes) {
  std::string name;
  for (unsigned char b : bytes) {
    if (std::isalnum(b)) {
      name += static_cast<char>(b);
    } else if (b == 0x1B) {
      name += "Esc";
    } else if (b == '[') {
      name += "Br";
    } else if (b == ';') {
      name += "Semi";
    } else if (b == '~') {
      name += "Tilde";
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      name += 'x';
      name += kHex[b >> 4];
      name += kHex[b & 15];
    }
  }
  return name;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << name_of(c.bytes);
}

class KeyForms : public ::testing::TestWithParam<Case> {};

TEST_P(KeyForms, DecodesWithoutWaiting) {
  KeyDecoder d;
  d.feed(GetParam().bytes);
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(drain(d), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    EditScreenKeys, KeyForms,
    ::testing::Values(
        // F1-F4: VT100 PF keys and VT220 numbers; F5-F10.
        Case{"\x1bOP", ext(kF1)}, Case{"\x1bOQ", ext(kF2)}, Case{"\x1bOR", ext(kF3)},
        Case{"\x1bOS", ext(kF4)}, Case{"\x1b[11~", ext(kF1)}, Case{"\x1b[12~", ext(kF2)},
        Case{"\x1b[13~", ext(kF3)}, Case{"\x1b[14~", ext(kF4)}, Case{"\x1b[15~", ext(kF5)},
        Case{"\x1b[17~", ext(kF6)}, Case{"\x1b[18~", ext(kF7)}, Case{"\x1b[19~", ext(kF8)},
        Case{"\x1b[20~", ext(kF9)}, Case{"\x1b[21~", ext(kF10)}, Case{"\x1b[[A", ext(kF1)},
        Case{"\x1b[[E", ext(kF5)},
        // Cursor keys, normal and application mode.
        Case{"\x1b[A", ext(kUp)}, Case{"\x1b[B", ext(kDown)}, Case{"\x1b[C", ext(kRight)},
        Case{"\x1b[D", ext(kLeft)}, Case{"\x1bOA", ext(kUp)}, Case{"\x1bOB", ext(kDown)},
        Case{"\x1bOC", ext(kRight)}, Case{"\x1bOD", ext(kLeft)},
        // Home and End in all their forms; the editing keys.
        Case{"\x1b[H", ext(kHome)}, Case{"\x1b[F", ext(kEnd)}, Case{"\x1bOH", ext(kHome)},
        Case{"\x1bOF", ext(kEnd)}, Case{"\x1b[1~", ext(kHome)}, Case{"\x1b[4~", ext(kEnd)},
        Case{"\x1b[7~", ext(kHome)}, Case{"\x1b[8~", ext(kEnd)}, Case{"\x1b[2~", ext(kIns)},
        Case{"\x1b[3~", ext(kDel)}, Case{"\x1b[5~", ext(kPgUp)}, Case{"\x1b[6~", ext(kPgDn)},
        // Ctrl forms with xterm modifier parameters.
        Case{"\x1b[1;5A", ext(kCtrlUp)}, Case{"\x1b[1;5B", ext(kCtrlDown)},
        Case{"\x1b[1;5C", ext(kCtrlRight)}, Case{"\x1b[1;5D", ext(kCtrlLeft)},
        Case{"\x1b[1;5H", ext(kCtrlHome)}, Case{"\x1b[1;5F", ext(kCtrlEnd)},
        Case{"\x1b[5;5~", ext(kCtrlPgUp)}, Case{"\x1b[6;5~", ext(kCtrlPgDn)},
        Case{"\x1b[3;5~", ext(kCtrlDel)}, Case{"\x1b[1;7A", ext(kCtrlUp)},  // Ctrl+Alt
        // rxvt forms.
        Case{"\x1bOa", ext(kCtrlUp)}, Case{"\x1bOb", ext(kCtrlDown)},
        Case{"\x1bOc", ext(kCtrlRight)}, Case{"\x1bOd", ext(kCtrlLeft)},
        Case{"\x1b[5^", ext(kCtrlPgUp)}, Case{"\x1b[6^", ext(kCtrlPgDn)},
        Case{"\x1b[3^", ext(kCtrlDel)}, Case{"\x1b[7^", ext(kCtrlHome)},
        Case{"\x1b[8^", ext(kCtrlEnd)}, Case{"\x1b[a", ext(kUp)}, Case{"\x1b[2$", ext(kIns)},
        Case{"\x1b\x1b[A", ext(kUp)},
        // Shift, Alt and Meta on a key give the plain key; Ctrl on a key without a Ctrl form too.
        Case{"\x1b[1;2A", ext(kUp)}, Case{"\x1b[1;3D", ext(kLeft)}, Case{"\x1b[3;2~", ext(kDel)},
        Case{"\x1b[1;2P", ext(kF1)}, Case{"\x1b[15;5~", ext(kF5)}, Case{"\x1b[2;5~", ext(kIns)},
        // Backspace as DEL or BS; other characters unchanged.
        Case{"\x7f", "\x08"}, Case{"\x08", "\x08"}, Case{"a\r\t", "a\r\t"},
        Case{"\x82\xa0", "\x82\xa0"},  // bytes of a multibyte character pass
        // Unknown sequences vanish whole; what follows them is kept.
        Case{"\x1b[24~x", "x"}, Case{"\x1b[?1;2cx", "x"}, Case{"\x1b[200~ab\x1b[201~", "ab"},
        Case{"\x1bOzx", "x"}, Case{"\x1b[1;5Zx", "\x09x"}, Case{"\x1b[Ix", "x"},
        Case{"\x1b[9999999999~x", "x"}, Case{"\x1b[1;2;3;4;5;6;7;8;9;10;11Ax", "x"},
        // Esc followed by an ordinary key is both keys.
        Case{"\x1bx", "\x1bx"}, Case{"\x1b\x7f", "\x1b\x08"}, Case{"\x1b\x1bx", "\x1b\x1bx"},
        Case{"\x1b[1;5Ax", ext(kCtrlUp) + "x"}),
    [](const ::testing::TestParamInfo<Case>& info) { return name_of(info.param.bytes); });

// A raw 0 byte (Ctrl+Space) would pose as the start of an extended key.
TEST(KeyDecoderTest, RawZeroByteIsDropped) {
  KeyDecoder d;
  d.feed(std::string_view("a\0b", 3));
  EXPECT_EQ(drain(d), "ab");
}

TEST(KeyDecoderTest, LoneEscAfterTimeout) {
  KeyDecoder d;
  d.feed("\x1b");
  EXPECT_TRUE(d.pending());
  EXPECT_FALSE(d.has_key());
  d.timeout();
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(drain(d), "\x1b");
}

TEST(KeyDecoderTest, TimeoutEndsUnfinishedSequences) {
  struct {
    const char* bytes;
    std::string keys;
  } cases[] = {
      {"\x1b\x1b", "\x1b\x1b"},                    // Esc pressed twice
      {"\x1b[", "\x1b["},                          // Esc and "[": two keys typed together
      {"\x1bO", "\x1bO"},       {"\x1b[1;5", ""},  // a broken sequence gives nothing
      {"\x1b[[", ""},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    d.feed(c.bytes);
    EXPECT_TRUE(d.pending()) << c.bytes + 1;
    d.timeout();
    EXPECT_EQ(drain(d), c.keys) << c.bytes + 1;
  }
}

TEST(KeyDecoderTest, SequenceSplitAcrossFeeds) {
  KeyDecoder d;
  const std::string seq = "\x1b[1;5D";
  for (char c : seq) {
    EXPECT_FALSE(d.has_key());
    d.feed(static_cast<uint8_t>(c));
  }
  EXPECT_EQ(drain(d), ext(kCtrlLeft));
  d.feed("\x1b[");
  d.feed("6");
  d.feed("~q");
  EXPECT_EQ(drain(d), ext(kPgDn) + "q");
}

TEST(KeyDecoderTest, InterruptedSequenceGivesWayToTheNext) {
  KeyDecoder d;
  d.feed("\x1b[1;\x1b[B");
  EXPECT_EQ(drain(d), ext(kDown));
  d.feed("\x1b[1\r");  // a control ends a sequence and is a key
  EXPECT_EQ(drain(d), "\r");
}

// A terminal's string replies (window title, colours, clipboard, status strings) are no keys:
// they are swallowed whole up to BEL or ESC \, and what follows them is a key again.
TEST(KeyDecoderTest, TerminalStringRepliesAreSwallowed) {
  const Case cases[] = {
      {"\x1b]0;title\x07"
       "a",
       "a"},
      {"\x1b]11;rgb:0000/0000/0000\x1b\\b", "b"},
      {"\x1bP1$r0m\x1b\\c", "c"},
      {"\x1b_app\x1b\\\x1b[A", ext(kUp)},
      {"\x1b^pm\x07\x1bXsos\x07"
       "d",
       "d"},
      {"\x1b]broken\x1b[B", ext(kDown)},  // broken off by the next sequence
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.feed(c.bytes);
    EXPECT_EQ(drain(d), c.keys) << c.bytes + 1;
    EXPECT_FALSE(d.pending()) << c.bytes + 1;
  }
  // Cut off before its end: dropped at the escape wait. Alt and "]" alone stay two keys.
  KeyDecoder cut;
  cut.feed("\x1b]0;tit");
  cut.timeout();
  EXPECT_EQ(drain(cut), "");
  KeyDecoder alt;
  alt.feed("\x1b]");
  alt.timeout();
  EXPECT_EQ(drain(alt), "\x1b]");
}

}  // namespace
}  // namespace hapto

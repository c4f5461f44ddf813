/*
 * Feeds a KeyDecoder the escape sequences of a keyboard protocol that reports presses, repeats and
 * releases, and checks the keys that come out. Each table row runs with key-up events on and off,
 * as one string and byte by byte, so the result may not depend on how reads split the input. The
 * last test covers replies to terminal queries, which set flags on the decoder and give no key.
 */
#include "platform/key_protocol.hh"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "common/constants.hh"
#include "platform/key_decoder.hh"

namespace hapto {
namespace {

// The zero byte is built by count because a literal "\0" turned into a std::string would come out
// empty. drain() collects the same two bytes for an extended key, 0 and then the code.
std::string ext(uint8_t code) {
  return std::string(1, '\0') + static_cast<char>(code);
}
const std::string kUp = ext(scan::kKeyUp);

// What the decoder gives, releases written as "^" and their character.
std::string drain(KeyDecoder& d) {
  std::string s;
  for (int k = d.next_key(); k >= 0; k = d.next_key()) {
    // A release comes as 0, then kKeyUp, and its character waits in take_key_up(). Peeking at the
    // queue tells it from other extended keys, whose 0 and code are appended in two rounds of the
    // loop.
    if (k == 0 && !d.queue().empty() && d.queue().front() == scan::kKeyUp) {
      d.next_key();
      s += '^';
      s += static_cast<char>(d.take_key_up());
    } else {
      s += static_cast<char>(k);
    }
  }
  return s;
}

// The two results differ where a letter repeats or is released: for f, a repeat gives "" with
// events and "f" without, a release "^f" and "". They are std::string because extended keys
// contain a zero byte.
struct Case {
  const char* name;
  const char* bytes;
  std::string with_events;  // key events on for chords
  std::string without;      // the protocol's forms, but no chord is read
};

const Case kCases[] = {
    {"LetterPress", "\x1b[102u", "f", "f"},
    {"LetterRepeat", "\x1b[102;1:2u", "", "f"},
    {"LetterRelease", "\x1b[102;1:3u", "^f", ""},
    {"PressAndReleaseTwoKeys", "\x1b[102u\x1b[100u\x1b[102;1:3u\x1b[100;1:3u", "fd^f^d", "fd"},
    {"SpaceBar", "\x1b[32u\x1b[32;1:3u", " ^ ", " "},
    {"ShiftLetter", "\x1b[102;2u", "F", "F"},
    {"ShiftedKeyGiven", "\x1b[49:33;2u", "!", "!"},
    {"ShiftReleaseIsUppercase", "\x1b[102:70;2:3u", "^F", ""},
    {"CtrlQ", "\x1b[113;5u", "\x11", "\x11"},
    {"CtrlZ", "\x1b[122;5u", "\x1a", "\x1a"},
    {"CtrlSpaceIsNoKey", "\x1b[32;5u", "", ""},
    {"Enter", "\x1b[13u", "\r", "\r"},
    {"EnterRelease", "\x1b[13;1:3u", "", ""},
    {"CtrlEnterIsPageBreak", "\x1b[13;5u", "\n", "\n"},
    {"Tab", "\x1b[9u", "\t", "\t"},
    {"ShiftTab", "\x1b[9;2u", "\t", "\t"},
    {"Esc", "\x1b[27u", "\x1b", "\x1b"},
    {"Backspace", "\x1b[127u", "\b", "\b"},
    {"BackspaceRepeat", "\x1b[127;1:2u", "\b", "\b"},
    {"ShiftKeyAlone", "\x1b[57441;2u\x1b[57441;1:3u", "", ""},
    {"KeypadDigit", "\x1b[57400u", "1", "1"},
    {"KeypadEnter", "\x1b[57414u", "\r", "\r"},
    {"KeypadUp", "\x1b[57419u", ext(scan::kUp), ext(scan::kUp)},
    {"UpPressRepeatRelease", "\x1b[A\x1b[1;1:2A\x1b[1;1:3A", ext(scan::kUp) + ext(scan::kUp),
     ext(scan::kUp) + ext(scan::kUp)},
    {"CtrlLeftRelease", "\x1b[1;5D\x1b[1;5:3D", ext(scan::kCtrlLeft), ext(scan::kCtrlLeft)},
    {"F1Release", "\x1b[P\x1b[1;1:3P", ext(scan::kF1), ext(scan::kF1)},
    {"F3AsTilde", "\x1b[13~\x1b[13;1:3~", ext(scan::kF3), ext(scan::kF3)},
    {"CtrlPgDnRepeat", "\x1b[6;5:2~", ext(scan::kCtrlPgDn), ext(scan::kCtrlPgDn)},
    {"DeleteRelease", "\x1b[3;1:3~", "", ""},
    {"WideCharacter", "\x1b[12354u", "\xe3\x81\x82", "\xe3\x81\x82"},
    {"FlagsReplyIsNoKey", "\x1b[?15u", "", ""},
    {"AttributesAreNoKey", "\x1b[?62;22c", "", ""},
    {"BrokenFieldIsNoKey", "\x1b[10=2u", "", ""},
    {"PlainTextStillComes", "ab", "ab", "ab"},
};

class ProtocolSequence : public ::testing::TestWithParam<Case> {};

TEST_P(ProtocolSequence, DecodesWholeAndByteByByte) {
  const Case& c = GetParam();
  for (bool events : {true, false}) {
    const std::string& want = events ? c.with_events : c.without;
    KeyDecoder whole;
    whole.set_key_ups(events);
    whole.feed(c.bytes);
    EXPECT_FALSE(whole.pending());
    EXPECT_EQ(drain(whole), want) << "events " << events;
    // Split across reads: one byte at a time.
    KeyDecoder split;
    split.set_key_ups(events);
    // The loop ends at the first zero byte, so the input of a row cannot contain one.
    for (const char* p = c.bytes; *p; ++p) split.feed(static_cast<uint8_t>(*p));
    EXPECT_EQ(drain(split), want) << "byte by byte, events " << events;
  }
}

// Each name becomes part of a test name, so it must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Forms, ProtocolSequence, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProtocolReplies, TheQueryIsAnsweredOrNot) {
  KeyDecoder kitty;
  kitty.feed("\x1b[?0u\x1b[?62;c");
  EXPECT_TRUE(kitty.flags_reply_seen());
  EXPECT_TRUE(kitty.attributes_seen());
  KeyDecoder xterm;
  xterm.feed("x\x1b[?1;2c");
  EXPECT_FALSE(xterm.flags_reply_seen());
  EXPECT_TRUE(xterm.attributes_seen());
  EXPECT_EQ(drain(xterm), "x");  // a key typed before the answer stays
  xterm.clear_replies();
  EXPECT_FALSE(xterm.attributes_seen());
}

}  // namespace
}  // namespace hapto

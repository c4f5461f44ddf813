#include "platform/terminal_console.hh"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/char_width.hh"

namespace hapto {
namespace {

// A console whose flushed frames are kept, one entry per write.
struct Screen {
  explicit Screen(const char* codeset)
      : console(
            [this](std::string_view f) {
              frames.emplace_back(f);
              return true;
            },
            codeset) {}
  std::string frame(std::string_view sjis) {
    console.write(sjis);
    console.flush();
    return frames.empty() ? std::string() : frames.back();
  }
  std::vector<std::string> frames;
  TerminalConsole console;
};

struct Case {
  const char* name;
  std::string sjis;
  std::string out;
};

TEST(TerminalConsoleTest, ShiftJisToUtf8) {
  const Case cases[] = {
      {"ascii and controls", "ab\r\n\x1b[0K", "ab\r\n\x1b[0K"},
      {"hiragana", "\x82\xa0\x82\xa2", "\u3042\u3044"},
      {"half-width katakana", "\xb1", "\uff71"},
      {"user-defined character", "\xf0\x40", "\ue000\x1b[3G"},
      // Bytes that are no character become "?"; the rest goes on.
      {"single invalid bytes",
       "\x80"
       "a\xa0"
       "b\xff",
       "?a?b?"},
      {"lead without trail", "\x82\r", "?\r"},
      {"lead before an escape", "\x82\x1b[K", "?\x1b[K"},
      // Clearing the screen homes the cursor, as on the PC console.
      {"clear screen", "\x1b[2J", "\x1b[2J\x1b[H"},
  };
  for (const Case& c : cases) {
    Screen s("UTF-8");
    EXPECT_EQ(s.frame(c.sjis), c.out) << c.name;
  }
}

TEST(TerminalConsoleTest, DoubleByteCharacterSplitAcrossWrites) {
  Screen s("UTF-8");
  s.console.write("a\x82");
  s.console.flush();  // the lead byte waits for its second byte
  s.console.write("\xa0");
  s.console.flush();
  ASSERT_EQ(s.frames.size(), 2u);
  EXPECT_EQ(s.frames[0], "a");
  EXPECT_EQ(s.frames[1], "\u3042");
}

TEST(TerminalConsoleTest, OneWritePerFlush) {
  Screen s("UTF-8");
  s.console.write("\x1b[1;1H");
  s.console.write("\x82\xa0");
  s.console.write_native("name.bse");
  s.console.write("\x1b[0K");
  EXPECT_TRUE(s.frames.empty());
  s.console.flush();
  s.console.flush();  // nothing new: nothing written
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.frames[0], "\x1b[1;1H\u3042name.bse\x1b[0K");
}

// After a character terminals may draw one column wide, the cursor moves to where the next
// character belongs, counting two columns per full-width character from the known position.
TEST(TerminalConsoleTest, AmbiguousWidthCharacterIsFollowedByColumnMove) {
  const Case cases[] = {
      {"black square at column 5", "\x1b[1;5H\x81\xa1", "\x1b[1;5H\u25a0\x1b[7G"},
      {"after text", "\x1b[3;1Hab\x81\x63", "\x1b[3;1Hab\u2026\x1b[5G"},
      {"wide characters need none", "\x1b[1;5H\x82\xa0\x81\xa1", "\x1b[1;5H\u3042\u25a0\x1b[9G"},
      {"greek letter", "\x1b[1;1H\x83\xbf", "\x1b[1;1H\u03b1\x1b[3G"},
      {"minus sign is full-width", "\x1b[1;1H\x81\x7c", "\x1b[1;1H\uff0d"},
      {"restored column", "\x1b[1;5H\x1b[s\x1b[22;21HP1-L1-C1\x1b[u\x81\x9f",
       "\x1b[1;5H\x1b[s\x1b[22;21HP1-L1-C1\x1b[u\u25c6\x1b[7G"},
      {"carriage return", "\x1b[1;9H\r\x81\x9b", "\x1b[1;9H\r\u25cb\x1b[3G"},
      {"erase keeps the column", "\x1b[1;3H\x1b[0K\x81\xa6", "\x1b[1;3H\x1b[0K\u203b\x1b[5G"},
      {"at the right margin none", "\x1b[1;79H\x81\xa1", "\x1b[1;79H\u25a0"},
  };
  for (const Case& c : cases) {
    Screen s("UTF-8");
    s.console.set_columns(80);
    EXPECT_EQ(s.frame(c.sjis), c.out) << c.name;
  }
}

// Output to a file or a pipe is plain text: no escape sequence, no column move, no control but
// line ends and tabs, even for a sequence split across writes.
TEST(TerminalConsoleTest, PlainTextLeavesOutEverySequence) {
  const Case cases[] = {
      {"cursor moves and erasing", "\x1b[2;1H\x1b[0Kab\x1b[?7l", "ab"},
      {"saved cursor around a notice", "\x1b[s\x1b[23;1H\x82\xa0\x1b[u\r\n", "\u3042\r\n"},
      {"the column move after an ambiguous character", "\x1b[1;5H\x81\xa1x", "\u25a0x"},
      {"clear screen, bell and backspace", "\x1b[2J\a\bx\ty", "x\ty"},
      {"ESC and one byte",
       "\x1b"
       "7a\x1b"
       "8b\x1b"
       "c",
       "ab"},
  };
  for (const Case& c : cases) {
    Screen s("UTF-8");
    s.console.set_plain(true);
    EXPECT_EQ(s.frame(c.sjis), c.out) << c.name;
  }
  Screen s("UTF-8");
  s.console.set_plain(true);
  s.console.write("a\x1b[1;");
  s.console.write("5Hb");
  s.console.write_native("\x1b[0Kc\n");
  s.console.flush();
  EXPECT_EQ(s.frames.back(), "abc\n");
}

// A console on a file is plain by itself; one on a terminal is not.
TEST(TerminalConsoleTest, FileGetsPlainText) {
  char name[] = "/tmp/hapto-console-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  {
    TerminalConsole console(fd, "UTF-8");
    EXPECT_FALSE(console.is_terminal());
    console.write("\x1b[1;1H\x82\xa0\x1b[0K\n");
  }
  char buf[64] = {};
  EXPECT_EQ(::pread(fd, buf, sizeof buf, 0), 4);
  EXPECT_EQ(std::string(buf), "\u3042\n");
  ::close(fd);
  ::unlink(name);
}

TEST(TerminalConsoleTest, SequenceSplitAcrossWritesStillTracked) {
  Screen s("UTF-8");
  s.console.write("\x1b[1;");
  s.console.write("5H");
  s.console.write("\x81\xa1");
  s.console.flush();
  EXPECT_EQ(s.frames.back(), "\x1b[1;5H\u25a0\x1b[7G");
  EXPECT_EQ(s.console.column(), 7);
}

TEST(TerminalConsoleTest, NativeTextPassesUnchanged) {
  Screen s("UTF-8");
  s.console.write("\x1b[1;1H");
  s.console.write_native("caf\u00e9 \u65e5\u672c.bse");
  s.console.flush();
  EXPECT_EQ(s.frames.back(),
            "\x1b[1;1H"
            "caf\u00e9 \u65e5\u672c.bse");
  EXPECT_EQ(s.console.column(), 1 + 5 + 4 + 4);  // kanji take two columns each
}

TEST(TerminalConsoleTest, ShiftJisTerminalGetsBytesUnchanged) {
  for (const char* codeset : {"SHIFT_JIS", "CP932", "sjis", "WINDOWS-31J"}) {
    Screen s(codeset);
    const std::string text =
        "\x1b[1;5H\x81\xa1\x82\xa0\xb1"
        "a\x1b[0K";
    EXPECT_EQ(s.frame(text), text) << codeset;
    EXPECT_EQ(s.console.column(), 5 + 2 + 2 + 1 + 1) << codeset;
  }
}

TEST(TerminalConsoleTest, OtherCodesetsConvertedWithoutColumnMoves) {
  Screen s("EUC-JP");
  EXPECT_EQ(s.frame("\x82\xa0\x81\xa1"), "\xa4\xa2\xa2\xa3");
}

TEST(TerminalConsoleTest, NoLocaleMeansUtf8) {
  Screen s("ANSI_X3.4-1968");
  EXPECT_EQ(s.frame("\x82\xa0"), "\u3042");
}

TEST(TerminalConsoleTest, WritesToDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    TerminalConsole console(fds[1], "UTF-8");
    console.write("\x82\xa0!");
    console.flush();
    char buf[16] = {};
    ASSERT_EQ(read(fds[0], buf, sizeof(buf)), 4);
    EXPECT_STREQ(buf, "\u3042!");
    console.write("left over");
  }  // the destructor sends what is left
  char buf[16] = {};
  EXPECT_EQ(read(fds[0], buf, sizeof(buf)), 9);
  close(fds[0]);
  close(fds[1]);
}

TEST(CharWidthTest, Classes) {
  EXPECT_EQ(char_width(U'a'), CharWidth::kNarrow);
  EXPECT_EQ(char_width(U'\uff71'), CharWidth::kNarrow);  // half-width katakana
  EXPECT_EQ(char_width(U'\u3042'), CharWidth::kWide);
  EXPECT_EQ(char_width(U'\u4e00'), CharWidth::kWide);
  EXPECT_EQ(char_width(U'\uff01'), CharWidth::kWide);  // full-width forms
  for (char32_t cp : {U'\u25a0', U'\u25c6', U'\u2026', U'\u2019', U'\u25cb', U'\u25cf', U'\u203b',
                      U'\u00d7', U'\u00f7', U'\u00b0', U'\u00a7', U'\u00b6', U'\u2192', U'\u2190',
                      U'\u2191', U'\u2193', U'\u03b1', U'\u0416', U'\u2500', U'\ue000'}) {
    EXPECT_EQ(char_width(cp), CharWidth::kAmbiguous) << std::hex << static_cast<int>(cp);
  }
}

}  // namespace
}  // namespace hapto

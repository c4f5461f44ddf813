// The dictionaries that ship in the program directory, read back through the real rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hh"
#include "translate/dictionary.hh"
#include "translate/reading.hh"

namespace hapto {
namespace {

// The builder writes the main dictionary in lower case; the editor also accepts "HAPTO.dic".
std::optional<std::string> program_file(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const std::string path = std::string(HAPTO_BIN_DIR) + "/" + name;
    if (std::filesystem::exists(path)) return test::read_file(path);
  }
  return std::nullopt;
}

class ShippedDictionariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto main = program_file({"HAPTO.dic", "hapto.dic"});
    const auto zen = program_file({"haptozen.dic"});
    const auto keys = program_file({"haptokey.dic"});
    if (!main || !zen || !keys) GTEST_SKIP() << "dictionaries not built in " << HAPTO_BIN_DIR;
    load_dictionaries(d, *main, *zen, *keys);
  }

  std::string read(const std::string& cells, bool cleanup) {
    ReadingState st;
    st.cleanup = cleanup;
    const std::string line = cells + "\r\n";
    build_reading(st, d, line.c_str());
    return st.buffer;
  }

  Dictionaries d;
};

TEST_F(ShippedDictionariesTest, EveryCodeReadsAndEveryPatternHasACell) {
  for (int code = 0x20; code <= 0x5F; ++code) {
    EXPECT_EQ(reading_of(d, static_cast<uint8_t>(code)).size(), 2u) << "code " << code;
  }
  for (int p = 1; p < 64; ++p) {
    const uint8_t code = cell_of_pattern(d, static_cast<uint8_t>(p));
    EXPECT_GE(code, 0x20) << "pattern " << p;
    EXPECT_LE(code, 0x5F) << "pattern " << p;
  }
  EXPECT_EQ(reading_of(d, ' '), "\x81\xa1");  // ■
}

TEST_F(ShippedDictionariesTest, KeyLayouts) {
  struct Case {
    int mode;
    char key;
    uint8_t result;
    uint8_t pattern;
  };
  for (const Case& c : {Case{1, 'f', '0', 0x20}, Case{1, 'L', '0', 0x01}, Case{2, 'j', '0', 0x20},
                        Case{2, 'F', '0', 0x04}, Case{1, 'e', 0x1C, 0}, Case{2, 'R', 0x1F, 0}}) {
    uint8_t pending = 0;
    EXPECT_EQ(key_lookup(d, c.key, c.mode, pending), c.result) << c.mode << " " << c.key;
    EXPECT_EQ(pending, c.pattern) << c.mode << " " << c.key;
  }
}

TEST_F(ShippedDictionariesTest, SentencesReadBackAsKana) {
  // Each case: braille cell codes, the reading as shown, and with clean-up on (UTF-8 comments).
  struct Case {
    const char* cells;
    std::string plain;
    std::string cleaned;
  };
  const std::vector<Case> cases = {
      // がっこう: 濁音符 か, っ, こ, う.
      {"\"*1[C", "\x82\xaa  \x82\xc1\x82\xb1\x82\xa4", "\x82\xaa\x82\xc1\x82\xb1\x82\xa4"},
      // きょうわ ３がつ: 拗音符 こ, う, わ, blank, number sign 3, 濁音符 か, つ.
      {"@[C' #C\"*N", "\x82\xab\x82\xe5\x82\xa4\x82\xed\x81\xa1\x90\x94\x82\x52\x82\xaa  \x82\xc2",
       "\x82\xab\x82\xe5\x82\xa4\x82\xed\x81\x40\x82\x52\x82\xaa\x82\xc2"},
      // 「こんにちわ」, two blanks, あ: the closing mark before the blanks.
      {"-[0LR'-  A", "\x81\x75\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xed\x81\x76  \x81\x9f\x82\xa0",
       "\x81\x75\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xed\x81\x76\x81\x40\x82\xa0"},
      // （ＪＩＳ）: 外字符, two capital signs, J I S, in parentheses.
      {"7;,,JIS7", "\x81\x69\x81\x41\x98\x5a\x98\x5a\x82\x69\x82\x68\x82\x72\x81\x6a",
       "\x81\x69\x82\x69\x82\x68\x82\x72\x81\x6a"},
      // ３．５
      {"#C1E", "\x90\x94\x82\x52\x81\x44\x82\x54", "\x82\x52\x81\x44\x82\x54"},
      // ｛ＨＥＬＬＯ｝: a foreign-language quotation.
      {"8HELLO0", "\x81\x6f\x82\x67\x82\x64\x82\x6b\x82\x6b\x82\x6e\x81\x70",
       "\x81\x6f\x82\x67\x82\x64\x82\x6b\x82\x6b\x82\x6e\x81\x70"},
      // A dotted line of three cells: ……… and, cleaned up, one …
      {"111", "\x81\x63\x81\x63\x81\x63", "\x81\x63"},
      // ぱん: 半濁音符 は, ん.
      {",U0", "\x82\xcf  \x82\xf1", "\x82\xcf\x82\xf1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.cells, false), c.plain) << c.cells;
    EXPECT_EQ(read(c.cells, true), c.cleaned) << c.cells;
  }
}

}  // namespace
}  // namespace hapto

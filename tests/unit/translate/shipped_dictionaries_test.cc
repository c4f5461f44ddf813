// The dictionaries that ship in the program directory, read back through the real rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/sjis_text.hh"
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

// UTF-8 text of the tables as the Shift-JIS bytes the reading holds.
std::string sjis(const std::string& utf8) {
  const std::string out = utf8_to_sjis(utf8);
  return out.empty() && !utf8.empty() ? "(not convertible)" : out;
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
      // ｛ＨＥＬＬＯ｝: a foreign-language quotation; cleaned up ｈｅｌｌｏ, without its marks.
      {"8HELLO0", "\x81\x6f\x82\x67\x82\x64\x82\x6b\x82\x6b\x82\x6e\x81\x70",
       "\x82\x88\x82\x85\x82\x8c\x82\x8c\x82\x8f"},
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

TEST_F(ShippedDictionariesTest, NumbersLettersAndQuotationsReadAsATranscriberExpects) {
  // Each case: the braille line (ASCII braille), its raw reading (two bytes per cell; "  " is
  // the padding a joined sound leaves) and its reading with clean-up on.
  struct Case {
    const char* cells;
    const char* raw;
    const char* cleaned;
  };
  const Case cases[] = {
      // Numbers: thousands separator, decimal point, the connector before a kana of the あ or
      // ら row, kana straight after a number.
      {"#AB'CDE-F0", "数１２，３４５‐えん", "１２，３４５えん"},
      {"#C1AD", "数３．１４", "３．１４"},
      {"#AB-F0", "数１２‐えん", "１２えん"},
      {"#AJJ-F0S", "数１００‐えんの", "１００えんの"},
      {"#A1E-H1TD", "数１．５‐りっとる", "１．５りっとる"},
      {"#BJBDP0", "数２０２４ねん", "２０２４ねん"},
      {"#E\"*N", "数５が  つ", "５がつ"},
      {"#C' ", "数３わ■", "３わ　"},  // dot 3 with no digit after it: わ
      // Letters after the foreign-letter sign: lower case unless capital signs say otherwise.
      {";,,USA", "、六六ＵＳＡ", "ＵＳＡ"},
      {"#E;KG", "数５、ＫＧ", "５ｋｇ"},
      {";,A-@%C", "、六Ａ‐きゅう", "Ａきゅう"},
      {";,T-@:N", "、六Ｔ‐しゃつ", "Ｔしゃつ"},
      {";,,CD ;,,ROM", "、六六ＣＤ■、六六ＲＯＭ", "ＣＤ　ＲＯＭ"},
      // Foreign-language quotations: words with blanks between them, no marks after clean-up.
      {"8,JOHN ,SMITH0", "｛六ＪＯＨＮ■六ＳＭＩＴＨ｝", "Ｊｏｈｎ　Ｓｍｉｔｈ"},
      {"8,I LOVE ,,NHK40", "｛六Ｉ■ＬＯＶＥ■六六ＮＨＫ．｝", "Ｉ　ｌｏｖｅ　ＮＨＫ．"},
      {"[GU 8,HELLO10 T", "これは■｛六ＨＥＬＬＯ，｝■と", "これは　Ｈｅｌｌｏ，　と"},
      {"8DON'T0", "｛ＤＯＮ’Ｔ｝", "ｄｏｎ’ｔ"},
      // The sounds of the reference that need a prefix.
      {"@= @G ^$ ^Q ^& .& 5A", "みぇ■りぇ■ぎぇ■ぢぇ■びぇ■ぴぇ■うぁ",
       "みぇ　りぇ　ぎぇ　ぢぇ　びぇ　ぴぇ　うぁ"},
      // Dots 2-3-5: ゑ between kana, ！ at the end of a word.
      {"[69", "こゑを", "こゑを"},
      {"K6\"*", "なゑが  ", "なゑが"},
      {"!0T6 ", "ほんと！■", "ほんと！　"},
      // The connector is no corner bracket; the brackets around it still pair up.
      {"-#AB-F0-", "「数１２‐えん」", "「１２えん」"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.cells, false), sjis(c.raw)) << c.cells;
    EXPECT_EQ(read(c.cells, true), sjis(c.cleaned)) << c.cells;
  }
}

// The full-width pass as the records read: each in its order, every place of its text
// replaced, a short replacement ending the text, a short search text ending the pass.
void fullwidth_plainly(const Dictionaries& d, std::string& r) {
  for (size_t at = 0; at + 8 <= d.zen.size() && !r.empty(); at += 8) {
    const uint8_t* rec = d.zen.data() + at;
    if (rec[0] == 0 || rec[1] == 0 || rec[2] == 0 || rec[3] == 0) return;
    const std::string text(reinterpret_cast<const char*>(rec), 4);
    for (size_t m = r.find(text); m != std::string::npos; m = r.find(text, m + 4)) {
      size_t j = 0;
      for (; j < 4 && rec[4 + j] != 0; ++j) r[m + j] = static_cast<char>(rec[4 + j]);
      if (j < 4) {
        r.resize(m + j);
        break;
      }
    }
  }
}

// Readings made of the records' own texts and replacements, cut anywhere and run together,
// so that records meet what earlier ones wrote: the pass gives what the plain reading of the
// records gives.
TEST_F(ShippedDictionariesTest, FullWidthPassIsThePlainOne) {
  std::vector<std::string> pieces = {"\x81\xa1", "\x82\xa0", "\x81\x45", "  "};
  for (size_t at = 0; at + 8 <= d.zen.size() && d.zen[at] != 0; at += 8) {
    pieces.emplace_back(reinterpret_cast<const char*>(d.zen.data() + at), 4);
    pieces.emplace_back(reinterpret_cast<const char*>(d.zen.data() + at + 2), 2);
    pieces.emplace_back(reinterpret_cast<const char*>(d.zen.data() + at + 4), 4);
  }
  std::mt19937 rng(20);
  for (int round = 0; round < 3000; ++round) {
    std::string r;
    for (unsigned n = rng() % 24; n > 0; --n) r += pieces[rng() % pieces.size()];
    if (rng() % 3 == 0 && !r.empty()) r.erase(0, 1);  // the pieces off their character starts
    std::string expected = r;
    fullwidth_plainly(d, expected);
    apply_fullwidth(d, r);
    ASSERT_EQ(r, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace hapto

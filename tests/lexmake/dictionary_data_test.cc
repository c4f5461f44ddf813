// Checks of the dictionaries that the build makes from data/ into the program directory: the
// main dictionary against the braille cell table, the full-width replacements on real cell
// sequences, and the two key layouts.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/sjis_text.hh"

namespace hapto {
namespace {

std::string read_dictionary(const char* name) {
  const std::string path = std::string(HAPTO_BIN_DIR) + "/" + name;
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << path << " is missing: build the hapto_data target first";
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// UTF-8 text of the test tables as the Shift-JIS bytes the dictionaries hold.
std::string sjis(const std::string& utf8) {
  const std::string out = utf8_to_sjis(utf8);
  return out.empty() && !utf8.empty() ? "(not convertible)" : out;
}

// The ASCII braille code of each six-dot pattern 0-63 (dot 1 = bit 5).
constexpr char kCodeOfPattern[] =
    " ,\";@.^_'-90/+>#"
    "1534I[JW2867S!T)"
    "A*E:C%D?KUOZMXNY"
    "B<H\\F$G]LVR(P&Q=";
static_assert(sizeof kCodeOfPattern == 65);

class MainDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override { dic_ = read_dictionary("hapto.dic"); }

  // Reading of a cell code as the editor looks it up: first record with that code.
  std::string reading(char code) const {
    for (size_t i = 0; i + 4 <= dic_.size(); i += 4) {
      if (dic_[i + 1] == code) return dic_.substr(i + 2, 2);
    }
    return "";
  }

  std::string dic_;
};

TEST_F(MainDictionaryTest, HoldsEveryPatternInOrderWithItsCode) {
  ASSERT_EQ(dic_.size(), 256u);
  for (int p = 0; p < 64; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(static_cast<unsigned char>(dic_[4 * p]), p);
    EXPECT_EQ(dic_[4 * p + 1], kCodeOfPattern[p]);
  }
}

TEST_F(MainDictionaryTest, EveryReadingIsOneFullWidthCharacter) {
  for (size_t i = 0; i + 4 <= dic_.size(); i += 4) {
    const unsigned char lead = static_cast<unsigned char>(dic_[i + 2]);
    const unsigned char trail = static_cast<unsigned char>(dic_[i + 3]);
    SCOPED_TRACE(i / 4);
    EXPECT_TRUE((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC));
    EXPECT_TRUE(trail >= 0x40 && trail != 0x7F && trail <= 0xFC);
  }
}

struct ReadingCase {
  char code;
  const char* reading;
};

TEST_F(MainDictionaryTest, CellsTheReadingRulesReactToReadAsTheyExpect) {
  const ReadingCase cases[] = {
      {' ', "■"},  {'#', "数"}, {',', "六"},  {';', "、"}, {'-', "「"}, {'7', "（"},
      {'0', "ん"}, {'1', "っ"}, {'\'', "わ"}, {'A', "あ"}, {'=', "め"}, {'4', "。"},
  };
  for (const ReadingCase& c : cases) EXPECT_EQ(reading(c.code), sjis(c.reading)) << c.code;
}

struct ReplacementCase {
  const char* cells;
  const char* reading;
};

class FullWidthDictionaryTest : public MainDictionaryTest {
 protected:
  void SetUp() override {
    MainDictionaryTest::SetUp();
    zen_ = read_dictionary("haptozen.dic");
  }

  // The reading of a cell string after the full-width replacements, as the editor applies them:
  // records in file order, each searched byte-wise over the text the earlier ones left.
  std::string replaced(const std::string& cells) const {
    std::string text;
    for (char c : cells) text += reading(c);
    for (size_t r = 0; r + 8 <= zen_.size(); r += 8) {
      const std::string search = zen_.substr(r, 4);
      const std::string replacement = zen_.substr(r + 4, 4);
      for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + 4)) {
        text.replace(at, 4, replacement);
      }
    }
    return text;
  }

  std::string zen_;
};

TEST_F(FullWidthDictionaryTest, FitsTheEditorsTable) {
  EXPECT_EQ(zen_.size() % 8, 0u);
  EXPECT_LE(zen_.size() / 8, 159u);
  EXPECT_EQ(zen_.find('\0'), std::string::npos);
}

TEST_F(FullWidthDictionaryTest, PrefixAndKanaReadAsOneSound) {
  const ReplacementCase cases[] = {
      {"\"*", "が  "},        // 濁音符 + か
      {"\"C", "ヴ  "},        // 濁音符 + う
      {",U", "ぱ  "},         // 半濁音符 + は
      {"@*", "きゃ"},         // 拗音符 + か
      {"@R", "てぃ"},         // 拗音符 + ち
      {"^\\", "ずぃ"},        // 拗濁音符 + し
      {".+", "ふゅ"},         // 拗半濁音符 + ゆ
      {"5B", "うぃ"},         // 特殊音符 26 + い
      {"4U", "ヴァ"},         // 特殊音符 256 + は
      {"_>", "ヴョ"},         // 特殊音符 456 + よ
      {"K\"*Y", "なが  む"},  // inside a word, with the padding
      {"@=", "みぇ"},         // 拗音符 + め
      {"@G", "りぇ"},         // 拗音符 + れ
      {"^$", "ぎぇ"},         // 拗濁音符 + け
      {"^Q", "ぢぇ"},         // 拗濁音符 + て
      {"^&", "びぇ"},         // 拗濁音符 + へ
      {".&", "ぴぇ"},         // 拗半濁音符 + へ
      {"5A", "うぁ"},         // 特殊音符 26 + あ
  };
  for (const ReplacementCase& c : cases) EXPECT_EQ(replaced(c.cells), sjis(c.reading)) << c.cells;
}

TEST_F(FullWidthDictionaryTest, PunctuationAndBlanksReadRight) {
  const ReplacementCase cases[] = {
      {"  ", "  ◆"},       // two blanks
      {"   ", "  ◆■"},     // three blanks: one pair
      {"\" ", "・■"},      // middle dot before a blank
      {"5 ", "？■"},       // question mark before a blank
      {"4  ", "。  ◆"},    // full stop before two blanks
      {"1", "っ"},         // a single っ stays
      {"11", "……"},        // dotted line
      {"111", "………"},      // odd length too
      {"\"@*", "・きゃ"},  // middle dot directly before a prefixed sound
      {"5@*", "？きゃ"},   // question mark directly before a prefixed sound
      {"4@N", "。ちゅ"},   // full stop directly before a prefixed sound
      {"55T", "？つぉ"},   // question mark before a 26-prefixed sound
  };
  for (const ReplacementCase& c : cases) EXPECT_EQ(replaced(c.cells), sjis(c.reading)) << c.cells;
}

struct KeyCase {
  int section;
  char key;
  int value;
  int kind;  // -1: no record
};

class KeyDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string file = read_dictionary("haptokey.dic");
    ASSERT_GE(file.size(), 2u);
    count_ = static_cast<unsigned char>(file[0]) | static_cast<unsigned char>(file[1]) << 8;
    table_ = file.substr(2);
  }

  // The first record of the section for the key, as the key lookup walks it; npos if none.
  size_t find(int section, char key) const {
    size_t i = section == 1 ? 0 : 3 * count_ + 1;
    for (; i + 3 <= table_.size() && table_[i] != '\0'; i += 3) {
      if (table_[i] == key) return i;
    }
    return std::string::npos;
  }

  int count_ = 0;
  std::string table_;
};

TEST_F(KeyDictionaryTest, FitsTheEditorsTable) {
  EXPECT_LT(table_.size(), 512u);
  ASSERT_LT(static_cast<size_t>(3 * count_), table_.size());
  EXPECT_EQ(table_[3 * count_], '\0');
}

TEST_F(KeyDictionaryTest, SectionsHoldTheTwoLayouts) {
  const KeyCase cases[] = {
      // Section 1: F D S = dots 1 2 3, J K L = dots 4 5 6; digits 1-6 the same dots.
      {1, 'F', 0x20, 1},
      {1, 'd', 0x10, 1},
      {1, 'S', 0x08, 1},
      {1, 'j', 0x04, 1},
      {1, 'K', 0x02, 1},
      {1, 'l', 0x01, 1},
      {1, '1', 0x20, 1},
      {1, '6', 0x01, 1},
      // Section 2, mirrored: J K L = dots 1 2 3, F D S = dots 4 5 6; digits follow the letters
      // the edit screen turns into them (F = 1 ... L = 6).
      {2, 'J', 0x20, 1},
      {2, 'k', 0x10, 1},
      {2, 'L', 0x08, 1},
      {2, 'f', 0x04, 1},
      {2, 'D', 0x02, 1},
      {2, 's', 0x01, 1},
      {2, '1', 0x04, 1},
      {2, '4', 0x20, 1},
      // Arrow keys in both: E up, C down, W left, R right.
      {1, 'E', 0x1C, 0},
      {1, 'c', 0x1D, 0},
      {1, 'W', 0x1E, 0},
      {1, 'r', 0x1F, 0},
      {2, 'e', 0x1C, 0},
      {2, 'C', 0x1D, 0},
      {2, 'w', 0x1E, 0},
      {2, 'R', 0x1F, 0},
      // Keys the editors use themselves stay unmapped.
      {1, 'H', 0, -1},
      {2, 'H', 0, -1},
      {1, '.', 0, -1},
      {2, '/', 0, -1},
      {1, '0', 0, -1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + " in section " + std::to_string(c.section));
    const size_t at = find(c.section, c.key);
    if (c.kind < 0) {
      EXPECT_EQ(at, std::string::npos);
      continue;
    }
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(table_[at + 1]), c.value);
    EXPECT_EQ(table_[at + 2], c.kind);
  }
}

}  // namespace
}  // namespace hapto

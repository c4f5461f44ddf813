// The kana layer: braille kana, numbers, letters and punctuation to the exact cell codes, the
// shipped dictionaries reading them back, and the layout of lines and pages.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sjis_text.hh"
#include "platform/whole_file.hh"
#include "translate/dictionary.hh"
#include "translate/kana_cells.hh"
#include "translate/print_text.hh"
#include "translate/print_translator.hh"
#include "translate/reading.hh"
#include "translate/user_dictionary.hh"
#include "translate/word_cells.hh"

namespace hapto {
namespace {

// Drops the missing characters and the break marks, which have tests of their own.
std::string cells(const char* utf8) {
  return cells_of_word(decode_utf8(utf8)).cells;
}

// A hyphen cell parts a number from a kana whose cell would read as another digit. In 10らん the ら
// is E, also the digit 5, so the result is #AJ-E0; in 5にん the に is L, no digit, and #EL0 needs no
// hyphen.
TEST(KanaBraille, WordsBecomeTheirCells) {
  struct Case {
    const char* kana;
    const char* cells;
  } cases[] = {
      {"あいうえお", "ABCFI"},    {"がっこー", "\"*1[3"},         {"ぱん", ",U0"},
      {"きゃきゅきょ", "@*@%@["}, {"ぎゃじゅびょ", "^*^?^!"},     {"ぴゃてゅ", ".U.N"},
      {"ふぁてぃ", "5U@R"},       {"ゔぁでゅ", "4U_N"},           {"ヴァイオリン", "4UBIH0"},
      {"わをん", "'90"},          {"12,345えん", "#AB'CDE-F0"},   {"3.14", "#C1AD"},
      {"5にん", "#EL0"},          {"10らん", "#AJ-E0"},           {"USA", ";,,USA"},
      {"Aさん", ";,A-:0"},        {"Tokyo", ";,TOKYO"},           {"ａｂ", ";AB"},
      {"「はい」。", "-UB-4"},    {"（あ）？！・、", "7A756\";"},
  };
  for (const Case& c : cases) EXPECT_EQ(cells(c.kana), c.cells) << c.kana;
}

TEST(KanaBraille, CharactersWithoutBrailleFormAreKeptApart) {
  const WordCells w = cells_of_word(U"あ『い』漢");
  EXPECT_EQ(w.cells, "AB");
  EXPECT_EQ(w.missing, U"『』漢");
}

TEST(KanaBraille, ASignNeverEndsALine) {
  const WordCells w = cells_of_word(U"がきゃ12");
  EXPECT_EQ(w.cells, "\"*@*#AB");
  // There is one mark for each cell, 1 where a line may start with that cell. The kana cell after
  // a sign has 0, as does the first digit after #, but B may start a line. The length 7 is given
  // because the string contains zero bytes.
  EXPECT_EQ(w.breaks, std::string("\1\0\1\0\1\0\1", 7));
}

std::optional<Dictionaries> shipped_dictionaries() {
  std::string bytes[3];
  const char* names[3] = {"hapto.dic", "haptozen.dic", "haptokey.dic"};
  for (int i = 0; i < 3; ++i) {
    // One unreadable file gives up the whole set, and the caller then skips its test.
    if (read_whole(std::string(HAPTO_BIN_DIR) + "/" + names[i], bytes[i]) != 0) return {};
  }
  Dictionaries d;
  load_dictionaries(d, bytes[0], bytes[1], bytes[2]);
  return d;
}

// What the editor shows for the translation: the reading, with its clean-up.
std::string read_back(const Dictionaries& d, const std::string& cells) {
  ReadingState st;
  st.cleanup = true;
  build_reading(st, d, cells.c_str());
  return sjis_to_utf8(st.buffer);
}

TEST(KanaBraille, TheEditorReadsEverySoundBack) {
  const std::optional<Dictionaries> d = shipped_dictionaries();
  if (!d) GTEST_SKIP() << "dictionaries not built in " << HAPTO_BIN_DIR;
  const char* words[] = {
      "あかさたなはまやらわ",
      "がざだばぱ",
      "きゃしゅちょにゃひゅみょりゃ",
      "ぎゃじゅぢょびゃ",
      "ぴゃぴゅぴょ",
      "しぇちぇてぃいぇ",
      "うぃうぇうぉくぁつぁとぅふぁふぃふぇふぉ",
      "ぐぁどぅ",
      "でゅ",
      "をんっー",
  };
  for (const char* w : words) EXPECT_EQ(read_back(*d, cells(w)), w);
  // Digits, comma and letters come back full width, and the hyphen cell before え leaves nothing in
  // the reading.
  EXPECT_EQ(read_back(*d, cells("12,345えん")), "１２，３４５えん");
  EXPECT_EQ(read_back(*d, cells("Aさん")), "Ａさん");
}

Translation kana_text(const char* text, LayoutFormat f = {}) {
  PrintTranslator t;
  Translation out;
  t.translate_kana(text, f, out);
  return out;
}

TEST(KanaLayout, ParagraphsStartIndentedAndBlanksStay) {
  const Translation t = kana_text("わたしわ　　がくせいです。あなたわ、せんせい\n\nはい");
  ASSERT_EQ(t.pages.size(), 1u);
  // The text has no blanks after its 。 and 、, yet the line has two after the 4 and one after the
  // semicolon. The empty paragraph keeps a line of its own, without indent.
  EXPECT_EQ(t.pages[0], (std::vector<std::string>{"  'O\\'  \"*%]B\"Q?4  AKO'; ]0]B", "", "  UB"}));
}

TEST(KanaLayout, LinesBreakBetweenWordsWithoutBlanksAtTheEnd) {
  LayoutFormat f{10, 2, 2};
  const Translation t = kana_text("あいう　かきく。　さしすせそ\nたちつてとなにぬねのは", f);
  // The first line is exactly full: 2 cells of indent, 3 for あいう, 1 blank and 4 for かきく。 make 10.
  ASSERT_EQ(t.pages.size(), 2u);
  // The blanks after 。 go at the line's end; the pages hold two lines each.
  EXPECT_EQ(t.pages[0], (std::vector<std::string>{"  ABC *<%4", ":\\?]W"}));
  // A word longer than a line goes on over the next line.
  EXPECT_EQ(t.pages[1], (std::vector<std::string>{"  ORNQTKLM", "PSU"}));
  // A word that does not fit goes to the next line whole.
  EXPECT_EQ(kana_text("あいうえ　かきくけこ", f).pages[0],
            (std::vector<std::string>{"  ABCF", "*<%$["}));
}

TEST(KanaLayout, MissingCharactersAreReportedWithTheirPlace) {
  LayoutFormat f{10, 2, 2};
  const Translation t = kana_text("あ\nい\nう　え　漢お", f);
  ASSERT_EQ(t.missing.size(), 1u);
  EXPECT_EQ(t.missing[0].character, U'漢');
  EXPECT_EQ(t.missing[0].page, 2);
  EXPECT_EQ(t.missing[0].line, 1);
  EXPECT_EQ(t.missing[0].text_line, 3);
}

TEST(KanaLayout, OneSentenceIsOneLineOfCells) {
  PrintTranslator t;
  std::string c;
  std::u32string missing;
  ASSERT_TRUE(t.translate_sentence("はい、　そーです。あ", true, c, missing));
  // A blank already typed after 、 is not doubled, and a single sentence gets no indent.
  EXPECT_EQ(c, "UB; W3\"Q?4  A");
}

TEST(UserDictionary, ReadsSurfaceReadingLines) {
  UserDictionary d;
  // The result lists the rejected lines, counted from 1: no comma, a reading that is not kana, and
  // an empty surface. The comment and the empty line are not reported but still count.
  EXPECT_EQ(d.load("# comment\n東雲,しののめ\n\n東雲町,しののめちょー\nbad line\n東,漢\n,あ\n"),
            (std::vector<int>{5, 6, 7}));
  const std::string* reading = nullptr;
  // The longest entry wins over its prefix 東雲. The match is measured in UTF-8 bytes, so three
  // characters give 9, and it has to begin at the given offset.
  EXPECT_EQ(d.match("東雲町に", 0, reading), std::string("東雲町").size());
  EXPECT_EQ(*reading, "しののめちょー");
  EXPECT_EQ(d.match("東雲に", 0, reading), std::string("東雲").size());
  EXPECT_EQ(d.match("に東雲", 0, reading), 0u);
}

TEST(UserDictionary, OverridesTheAnalyser) {
  PrintTranslator t;
  if (!t.load_analyser()) GTEST_SKIP() << t.analyser_error();
  UserDictionary d;
  d.load("東雲,しののめ\n");
  t.set_user_dictionary(std::move(d));
  std::string c, want;
  std::u32string missing;
  ASSERT_TRUE(t.translate_sentence("東雲に行く。", false, c, missing));
  // The expected cells come from the same sentence written as spaced kana, so the test needs no
  // cell string of its own.
  ASSERT_TRUE(t.translate_sentence("しののめに　いく。", true, want, missing));
  EXPECT_EQ(c, want);
}

TEST(PrintText, BadBytesAreFoundWithTheirLine) {
  EXPECT_EQ(first_bad_utf8_line("あ\nい\n"), 0);
  // The newline cuts a three-byte character short after two bytes, and the line holding its start
  // is reported. Lines count from 1, since 0 means that nothing is wrong.
  EXPECT_EQ(first_bad_utf8_line("あ\n\xE3\x81\n"), 2);
  EXPECT_EQ(first_bad_utf8_line("a\nb\n\xC0\xAF"), 3);  // an overlong form
  std::string out;
  int line = 0;
  EXPECT_TRUE(sjis_text_to_utf8("\x82\xa0\n", out, line));
  EXPECT_EQ(out, "あ\n");
  // The final 0x82 is a lead byte with no second byte after it.
  EXPECT_FALSE(sjis_text_to_utf8("a\n\x82\xa0\n\x82", out, line));
  EXPECT_EQ(line, 3);
}

}  // namespace
}  // namespace hapto

#include "translate/reading.hh"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fakes.hh"
#include "translate/test_dictionaries.hh"

namespace hapto {
namespace {

// Shift-JIS characters of the readings and rules.
const std::string kBlank = "\x81\xa1";      // ■
const std::string kSix = "\x98\x5a";        // 六
const std::string kPad = "  ";              // two half-width spaces
const std::string kComma = "\x81\x41";      // 、
const std::string kDiamond = "\x81\x9f";    // ◆
const std::string kWa = "\x82\xed";         // わ
const std::string kCorner = "\x81\x75";     // 「
const std::string kCornerEnd = "\x81\x76";  // 」
const std::string kN = "\x82\xf1";          // ん
const std::string kNumber = "\x90\x94";     // 数
const std::string kTsu = "\x82\xc1";        // っ
const std::string kDots = "\x81\x63";       // …
const std::string kBraceOpen = "\x81\x6f";  // ｛
const std::string kParen = "\x81\x69";      // （
const std::string kParenEnd = "\x81\x6a";   // ）
const std::string kSmallA = "\x82\x81";     // ａ
const std::string kWideSpace = "\x81\x40";  // 　
const std::string kMiddleDot = "\x81\x45";  // ・
const std::string kWideComma = "\x81\x43";  // ，
const std::string kWideStop = "\x81\x44";   // ．

// The reading the test dictionary gives letter L: a hiragana of its own.
std::string kana(char letter) {
  return std::string{'\x82', static_cast<char>(0xA0 + letter - 'A')};
}
// Full-width capital Ａ-Ｚ.
std::string wide(char letter) {
  return std::string{'\x82', static_cast<char>(letter + 0x1F)};
}
// Full-width small letter ａ-ｚ.
std::string small(char letter) {
  return std::string{'\x82', static_cast<char>(letter + 0x40)};
}
// Full-width digit for the digit cells A-J (J is zero).
std::string digit(char cell) {
  return cell == 'J' ? std::string("\x82\x4f")
                     : std::string{'\x82', static_cast<char>(cell + 0x0F)};
}

Dictionaries test_dictionaries(const std::string& zen = "") {
  std::vector<std::pair<char, std::string>> readings = {
      {' ', kBlank},
      {',', kSix},
      {'"', kPad},
      {';', kComma},
      {'@', kDiamond},
      {'\'', kWa},
      {'-', kCorner},
      {'0', kN},
      {'#', kNumber},
      {'1', kTsu},
      {'5', kDots},
      {'2', "\x82\xee"},
      {'3', "\x81\x5b"},
      {'4', "\x81\x42"},
      {'8', kBraceOpen},
      {'7', kParen},
      {'<', kSmallA},
      {'6', "a\x82"},
      {'9',
       "\xa0"
       "b"},
      {'!', "ab"},
      {'(', "ac"},
  };
  std::string main;
  for (char l = 'A'; l <= 'Z'; ++l) readings.emplace_back(l, kana(l));
  for (const auto& [code, reading] : readings) {
    main += test::main_record(static_cast<uint8_t>(test::kNabcc.find(code)), code, reading);
  }
  Dictionaries d;
  load_dictionaries(d, main, zen, "");
  return d;
}

std::string build(ReadingState& st, const Dictionaries& d, const std::string& cells) {
  const std::string line = cells + "\r\n";
  build_reading(st, d, line.c_str());
  return st.buffer;
}

std::string build(const std::string& cells, bool cleanup = false) {
  ReadingState st;
  st.cleanup = cleanup;
  return build(st, test_dictionaries(), cells);
}

struct Case {
  std::string cells;
  std::string reading;
};

void expect_readings(const std::vector<Case>& cases, bool cleanup) {
  for (const Case& c : cases) EXPECT_EQ(build(c.cells, cleanup), c.reading) << c.cells;
}

TEST(ReadingTest, TwoBytesPerCellBeforeCleanUp) {
  ReadingState st;
  const Dictionaries d = test_dictionaries();
  EXPECT_EQ(build(st, d, "AB 1"), kana('A') + kana('B') + kBlank + kTsu);
  EXPECT_EQ(st.buffer.size(), 8u);
  // A line as long as the line buffer allows.
  const std::string line(1020, 'C');
  EXPECT_EQ(build(st, d, line).size(), 2040u);
}

TEST(ReadingTest, ReadingEndsAtFirstCellWithoutRecordOrAtLineEnd) {
  expect_readings({{"A=B", kana('A')}, {"=AB", ""}, {"", ""}}, false);
  ReadingState st;
  build_reading(st, test_dictionaries(),
                "AB\x0c"
                "CD");
  EXPECT_EQ(st.buffer, kana('A') + kana('B'));
}

TEST(ReadingTest, ForeignLetterRule) {
  expect_readings(
      {
          {";AB", kComma + wide('A') + wide('B')},
          {";,AB", kComma + kSix + wide('A') + wide('B')},
          {";A1B", kComma + wide('A') + kTsu + kana('B')},  // the run ends at "1"
          {";A;B", kComma + wide('A') + kComma + wide('B')},
          {"A;B C", kana('A') + kComma + wide('B') + kBlank + kana('C')},
      },
      false);
  // In clean-up mode the signs before the letters disappear and the letters are lower case
  // unless a capital sign stands before them: one for the next letter, two for the run.
  expect_readings(
      {
          {";,AB", wide('A') + small('B')},
          {"C;A", kana('C') + small('A')},
          {";,,AB C", wide('A') + wide('B') + kWideSpace + kana('C')},
          {";A,B", small('A') + wide('B')},
      },
      true);
}

TEST(ReadingTest, QuotationRuleWithinOneLine) {
  ReadingState st;
  const Dictionaries d = test_dictionaries();
  EXPECT_EQ(build(st, d, "C8AB1234'-0C"),
            kana('C') + kBraceOpen + wide('A') + wide('B') + "\x81\x43\x81\x47\x81\x46\x81\x44" +
                "\x81\x66\x81\x7c\x81\x70" + kana('C'));  // ，；：．’−｝
  EXPECT_FALSE(st.foreign_quotation);
  // Closed and opened again on the same line; an "8" inside keeps its reading.
  EXPECT_EQ(build(st, d, "8A0B8C8"),
            kBraceOpen + wide('A') + "\x81\x70" + kana('B') + kBraceOpen + wide('C') + kBraceOpen);
  EXPECT_TRUE(st.foreign_quotation);
}

TEST(ReadingTest, QuotationStateCarriesAcrossCalls) {
  ReadingState st;
  const Dictionaries d = test_dictionaries();
  build(st, d, "A8B");
  ASSERT_TRUE(st.foreign_quotation);
  EXPECT_EQ(build(st, d, "AB0A"), wide('A') + wide('B') + "\x81\x70" + kana('A'));
  EXPECT_FALSE(st.foreign_quotation);
  // An empty reading runs no rule and leaves the state alone.
  st.foreign_quotation = true;
  EXPECT_EQ(build(st, d, ""), "");
  EXPECT_TRUE(st.foreign_quotation);
}

TEST(ReadingTest, QuotationStateSetAndClearedByTheCaller) {
  ReadingState st;
  const Dictionaries d = test_dictionaries();
  st.foreign_quotation = true;  // F9
  EXPECT_EQ(build(st, d, "A1"), wide('A') + "\x81\x43");
  EXPECT_TRUE(st.foreign_quotation);
  st.foreign_quotation = false;  // F10
  EXPECT_EQ(build(st, d, "A1"), kana('A') + kTsu);
}

TEST(ReadingTest, NumberRule) {
  expect_readings(
      {
          {"#A1B", kNumber + digit('A') + "\x81\x44" + digit('B')},
          {"#'AB", kNumber + kWa + digit('A') + digit('B')},
          {"#''A", kNumber + kWa + kWa + kana('A')},  // only one "'" is skipped
          {"#IJK", kNumber + digit('I') + digit('J') + kana('K')},
          {"#A#B", kNumber + digit('A') + kNumber + digit('B')},
          {"A#", kana('A') + kNumber},
          // Dot 3 and dot 2 keep the number going only between two digits.
          {"#A'BC", kNumber + digit('A') + kWideComma + digit('B') + digit('C')},
          {"#A'B1C", kNumber + digit('A') + kWideComma + digit('B') + kWideStop + digit('C')},
          {"#A1", kNumber + digit('A') + kTsu},
          {"#A' B", kNumber + digit('A') + kWa + kBlank + kana('B')},
          {"#A1'B", kNumber + digit('A') + kTsu + kWa + kana('B')},
      },
      false);
}

TEST(ReadingTest, ConnectorAfterANumberOrLettersAndWeBetweenKana) {
  const std::string we = "\x82\xef";         // ゑ
  const std::string connector = "\x81\x5d";  // ‐
  expect_readings(
      {
          {"#A-B", kNumber + digit('A') + connector + kana('B')},
          {"#A-\"B", kNumber + digit('A') + connector + kPad + kana('B')},  // a prefixed kana
          {";A-B", kComma + wide('A') + connector + kana('B')},
          {"#A- B", kNumber + digit('A') + kCornerEnd + kBlank + kana('B')},  // no kana after
          {"A-B", kana('A') + kCornerEnd + kana('B')},                        // no number before
          {"#-A", kNumber + kCornerEnd + kana('A')},  // a number sign without a digit
          {"A6B", kana('A') + we + kana('B')},
          {"A6\"B", kana('A') + we + kPad + kana('B')},
          {"A6 B", kana('A') + "a\x82" + kBlank + kana('B')},    // at the end of a word
          {"#A6B", kNumber + digit('A') + "a\x82" + kana('B')},  // after a digit
      },
      false);
  expect_readings(
      {
          {"#A-B", digit('A') + kana('B')},
          {";,A-B", wide('A') + kana('B')},
          {"A6B", kana('A') + we + kana('B')},
      },
      true);
}

TEST(ReadingTest, FullWidthRuleJoinsPrefixAndKana) {
  // The pad cell and "A" read "  あ", which the dictionary turns into "が  ".
  const std::string search = kPad + kana('A');
  const std::string joined = "\x82\xaa" + kPad;
  ReadingState st;
  const Dictionaries d = test_dictionaries(test::zen_record(search, joined));
  EXPECT_EQ(build(st, d, "\"AB"), joined + kana('B'));
  st.cleanup = true;
  EXPECT_EQ(build(st, d, "\"AB"), "\x82\xaa" + kana('B'));
}

TEST(ReadingTest, BracketRule) {
  expect_readings(
      {
          {"777", kParen + kParenEnd + kParen},
          {"A7B7C7D7",
           kana('A') + kParen + kana('B') + kParenEnd + kana('C') + kParen + kana('D') + kParenEnd},
          {"-A-", kCorner + kana('A') + kCornerEnd},
          {"A- B", kana('A') + kCornerEnd + kBlank + kana('B')},             // closed by a blank
          {"A-\"@B", kana('A') + kCornerEnd + kPad + kDiamond + kana('B')},  // by "  ◆"
          {"A-B", kana('A') + kCornerEnd + kana('B')},
          {" -A", kBlank + kCorner + kana('A')},    // opened after a blank
          {"@-A", kDiamond + kCorner + kana('A')},  // and after ◆
          {"--A-", kCorner + kCorner + kana('A') + kCornerEnd},
      },
      false);
}

TEST(ReadingTest, CleanUpSteps) {
  expect_readings(
      {
          {"A B@C", kana('A') + kWideSpace + kana('B') + kWideSpace + kana('C')},
          {"A\"B", kana('A') + kana('B')},
          {"A55", kana('A') + kDots},
          {"5555A5", kDots + kana('A') + kDots},
          {"5\"5", kDots},  // the padding goes first, then the run shrinks
          {"5 5", kDots + kWideSpace + kDots},
          {"#A#B", digit('A') + kMiddleDot + digit('B')},
          {"#J#A#I#", digit('J') + kMiddleDot + digit('A') + kMiddleDot + digit('I') + kMiddleDot},
          {"A#K", kana('A') + kana('K')},
          {",,<", kSmallA},           // both 六 go: the search starts over
          {";;<", kComma + kSmallA},  // only the second 、 goes: no going back
          {",A", kSix + kana('A')},
          {";,A<", wide('A') + kSmallA},
      },
      true);
}

TEST(ReadingTest, ShowReadingWritesTheWholeReadingFirst) {
  ReadingState st;
  test::RecordingConsole con;
  const Dictionaries d = test_dictionaries();
  show_reading(st, d, con, "AB\r\n", 1, 0);
  EXPECT_EQ(con.take(), "\x1b[1;1H\x1b[0K\x1b[s" + kana('A') + kana('B') + "\x1b[u");
  EXPECT_EQ(st.previous, kana('A') + kana('B'));
  EXPECT_EQ(st.shown_row, 1);
  // A row that is not known to hold the previous reading is drawn whole, from column 1,
  // whatever the first cell: an empty reading erases it.
  show_reading(st, d, con, "\r\n", 3, 2);
  EXPECT_EQ(con.take(), "\x1b[3;1H\x1b[0K\x1b[s\x1b[u");
  st.shown_row = 0;  // something wrote over row 3
  show_reading(st, d, con, "\r\n", 3, 0);
  EXPECT_EQ(con.take(), "\x1b[3;1H\x1b[0K\x1b[s\x1b[u");
}

// Shows before, then after with the first cell, and returns what the second call wrote.
std::string redraw(const std::string& before, const std::string& after, int first_cell,
                   bool cleanup = false) {
  ReadingState st;
  st.cleanup = cleanup;
  test::RecordingConsole con;
  const Dictionaries d = test_dictionaries();
  show_reading(st, d, con, (before + "\r\n").c_str(), 1, 0);
  con.take();
  show_reading(st, d, con, (after + "\r\n").c_str(), 1, first_cell);
  return con.take();
}

// Written from column on to the end of the row, erasing what was there.
std::string out(int column, const std::string& text) {
  return "\x1b[1;" + std::to_string(column) + "H\x1b[0K\x1b[s" + text + "\x1b[u";
}
// Written over the same number of columns: the rest of the row stays.
std::string put(int column, const std::string& text) {
  return "\x1b[1;" + std::to_string(column) + "H\x1b[s" + text + "\x1b[u";
}

TEST(ReadingTest, RedrawStart) {
  struct RedrawCase {
    const char* what;
    std::string before, after;
    int first_cell;
    bool cleanup;
    std::string expected;
  };
  // The redraw compares the new reading with what the row holds and starts at the first
  // changed character; the first cell the caller passes no longer moves it.
  const std::vector<RedrawCase> cases = {
      {"one cell overwritten", "ABC", "ABD", 2, false, put(5, kana('D'))},
      {"first cell after the change", "ABC", "ADC", 2, false, put(3, kana('D'))},
      {"two cells apart overwritten", "ABCD", "EBCF", 0, false,
       put(1, kana('E') + kana('B') + kana('C') + kana('F'))},
      {"unchanged line: nothing", "ABC", "ABC", 1, false, ""},
      {"negative first cell, unchanged: nothing", "ABC", "ABC", -3, false, ""},
      {"an earlier byte changed", "!A", "(A", 1, false, put(2, "c")},
      {"shorter reading: erased after it", "ABC", "A", 2, false, out(3, "")},
      {"cell inserted: the rest moves", "AC", "ABC", 0, false, out(3, kana('B') + kana('C'))},
      {"longer reading: only the new cells", "A", "ABC", 0, false, out(3, kana('B') + kana('C'))},
      // The padding goes in clean-up: the change lies at byte 4 of the cleaned text.
      {"clean-up mode compares the cleaned text", "A\"BC", "A\"BD", 1, true, put(5, kana('D'))},
      {"clean-up mode, unchanged: nothing", "A\"B", "A\"B", 0, true, ""},
      // あ to ぃ differ in the second byte only: start at the character.
      {"mended to the character", "AB", "BB", 1, false, put(1, kana('B'))},
      // "a" "あ" "b" then "a" "Ｂ" "b": the change in byte 2 lies inside the second character.
      {"mended across cells", "69", "6!", 0, false,
       put(2,
           "\x82"
           "a")},
  };
  for (const RedrawCase& c : cases) {
    EXPECT_EQ(redraw(c.before, c.after, c.first_cell, c.cleanup), c.expected) << c.what;
  }
}

TEST(ReadingTest, RedrawComparesWithWhatWasShownLast) {
  ReadingState st;
  test::RecordingConsole con;
  const Dictionaries d = test_dictionaries();
  show_reading(st, d, con, "A\r\n", 1, 0);
  con.take();
  // The bytes past the end of the previous reading count as changed.
  show_reading(st, d, con, "ABC\r\n", 1, 2);
  EXPECT_EQ(con.take(), out(3, kana('B') + kana('C')));
  EXPECT_EQ(st.previous, kana('A') + kana('B') + kana('C'));
}

TEST(ReadingTest, TheTerminalShowsBlanksAsFullWidthSpaces) {
  // Same bytes, same columns; only the blank marks change, and only those of whole characters.
  const std::vector<Case> cases = {
      {kana('A') + kBlank + kana('B'), kana('A') + kWideSpace + kana('B')},
      {kana('A') + kPad + kDiamond + kana('B'), kana('A') + kWideSpace + kWideSpace + kana('B')},
      {kDiamond, kWideSpace},
      {kana('A') + kPad + kana('B'), kana('A') + kPad + kana('B')},  // padding stays
      {kPad + kPad + kDiamond, kPad + kWideSpace + kWideSpace},
      {"¡", "¡"},  // ａ then a half-width katakana: no ■ in it
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(terminal_text(c.cells), c.reading) << c.cells;
}

TEST(ReadingTest, ShowReadingWritesTheTerminalsFormAndComparesIt) {
  EXPECT_EQ(redraw("A", "A B", 0), out(3, kWideSpace + kana('B')));
  // "  ◆" after "■": the first full-width space stays on the row.
  EXPECT_EQ(redraw("A B", "A\"@B", 0), out(5, kWideSpace + kana('B')));
  // ■ to ◆ shows the same: nothing is written, and the row counts as showing the new reading.
  EXPECT_EQ(redraw("A B", "A@B", 0), "");
  ReadingState st;
  test::RecordingConsole con;
  const Dictionaries d = test_dictionaries();
  show_reading(st, d, con, "A B\r\n", 1, 0);
  show_reading(st, d, con, "A@B\r\n", 1, 0);
  EXPECT_EQ(st.previous, kana('A') + kDiamond + kana('B'));
}

}  // namespace
}  // namespace hapto

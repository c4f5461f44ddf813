#include "translate/dictionary.hh"

#include <gtest/gtest.h>

#include <string>

#include "translate/test_dictionaries.hh"

namespace hapto {
namespace {

using test::full_main_dictionary;
using test::key_dictionary;
using test::key_record;
using test::kNabcc;
using test::main_record;
using test::zen_record;

Dictionaries load(const std::string& main, const std::string& zen = "",
                  const std::string& keys = "") {
  Dictionaries d;
  load_dictionaries(d, main, zen, keys);
  return d;
}

TEST(DictionaryTest, FullMainDictionaryCoversEveryCodeAndPattern) {
  const Dictionaries d = load(full_main_dictionary());
  for (int p = 0; p < 64; ++p) {
    const char code = kNabcc[p];
    EXPECT_EQ(reading_of(d, code), (std::string{'c', code})) << "code " << code;
    if (p != 0) {
      EXPECT_EQ(cell_of_pattern(d, p), code) << "pattern " << p;
    }
  }
  EXPECT_EQ(cell_of_pattern(d, 0), 0) << "the blank pattern is never found";
}

TEST(DictionaryTest, ReadingIsShortenedAtZeroAndEmptyWithoutRecord) {
  const Dictionaries d =
      load(main_record(1, 'A', std::string("x\0", 2)) + main_record(2, 'B', "\x82\xa0"));  // あ
  EXPECT_EQ(reading_of(d, 'A'), "x");
  EXPECT_EQ(reading_of(d, 'B'), "\x82\xa0");
  EXPECT_EQ(reading_of(d, 'C'), "");
}

TEST(DictionaryTest, PatternLookupWalksForwardFromItsSlotOnly) {
  // Slots 0-3 hold patterns 1, 3, 4, 2.
  const Dictionaries d = load(main_record(1, 'A', "aa") + main_record(3, 'C', "cc") +
                              main_record(4, 'D', "dd") + main_record(2, 'B', "bb"));
  struct Case {
    uint8_t pattern;
    uint8_t code;
  };
  for (const Case& c : {Case{1, 0},    // its record lies before slot 1
                        Case{2, 'B'},  // found after slot 2
                        Case{3, 0},    // its record lies before slot 3
                        Case{4, 0},    // slot 4 is empty
                        Case{0, 0}}) {
    EXPECT_EQ(cell_of_pattern(d, c.pattern), c.code) << "pattern " << int(c.pattern);
  }
  // The code lookups see every slot, whatever the order.
  for (char code : {'A', 'B', 'C', 'D'}) EXPECT_EQ(reading_of(d, code).size(), 2u);
}

TEST(DictionaryTest, DeviceCellBytesPlaceDotsOneToSix) {
  const Dictionaries d = load(full_main_dictionary());
  struct Case {
    char code;
    uint8_t byte;
  };
  for (const Case& c : {Case{'A', 0x80},   // dot 1
                        Case{'1', 0x40},   // dot 2
                        Case{'\'', 0x20},  // dot 3
                        Case{'@', 0x08},   // dot 4
                        Case{'"', 0x04},   // dot 5
                        Case{',', 0x02},   // dot 6
                        Case{'=', 0xEE},   // all six
                        Case{' ', 0x00}}) {
    EXPECT_EQ(device_cell_byte(d, c.code), c.byte) << "code " << c.code;
  }
  EXPECT_EQ(device_cell_byte(d, 0x7E), 0) << "no record";
}

TEST(DictionaryTest, KeyLookupUsesTheSectionOfTheMode) {
  const Dictionaries d = load("", "",
                              key_dictionary({key_record('f', 0x20, 1), key_record('x', 'y', 0)},
                                             {key_record('f', 0x04, 1), key_record('q', 0x1C, 0)}));
  EXPECT_EQ(d.section2_start, 7);
  struct Case {
    int mode;
    uint8_t key;
    uint8_t pending_before;
    uint8_t result;
    uint8_t pending_after;
  };
  for (const Case& c : {
           Case{1, 'f', 0, '0', 0x20},  // dot key
           Case{0, 'f', 0, '0', 0x20},  // mode 0 reads section 1 too
           Case{1, 'x', 0x08, 'y', 0},  // a key standing for another character
           Case{1, 'z', 0x08, 'z', 0},  // missing: the key itself, pending cleared
           Case{1, 0, 0x08, 0, 0x08},   // key 0 changes nothing
           Case{2, 'f', 0, '0', 0x04},  // section 2
           Case{5, 'f', 0, '0', 0x04},  // any higher mode is section 2
           Case{3, 'q', 0, 'q', 0},     // but mode 3 has the first layout
           Case{2, 'x', 0, 'x', 0},     // section 1 records are not seen in section 2
           Case{1, 'q', 0, 'q', 0},     // nor the other way round
           Case{2, 'q', 0x10, 0x1C, 0},
       }) {
    uint8_t pending = c.pending_before;
    EXPECT_EQ(key_lookup(d, c.key, c.mode, pending), c.result)
        << "mode " << c.mode << " key " << int(c.key);
    EXPECT_EQ(pending, c.pending_after) << "mode " << c.mode << " key " << int(c.key);
  }
}

TEST(DictionaryTest, EmptySectionTwoFindsNothing) {
  const Dictionaries d = load("", "", key_dictionary({key_record('f', 0x20, 1)}, {}));
  uint8_t pending = 0x01;
  EXPECT_EQ(key_lookup(d, 'f', 2, pending), 'f');
  EXPECT_EQ(pending, 0);
}

TEST(DictionaryTest, FullWidthReplacementsWorkInFileOrder) {
  const std::string ab = "\x82\x60\x82\x61";  // ＡＢ
  const std::string cd = "\x82\x62\x82\x63";  // ＣＤ
  const std::string dc = "\x82\x63\x82\x62";  // ＤＣ
  const std::string xy = "\x82\x77\x82\x78";  // ＸＹ
  {
    const Dictionaries d = load("", zen_record(ab, cd));
    std::string r = ab + ab;
    apply_fullwidth(d, r);
    EXPECT_EQ(r, cd + cd);
  }
  {
    // The second record finds "ＤＣ" only in what the first one wrote.
    const Dictionaries d = load("", zen_record(ab, cd) + zen_record(dc, xy));
    std::string r = ab + ab;
    apply_fullwidth(d, r);
    EXPECT_EQ(r, "\x82\x62" + xy + "\x82\x63");  // ＣＸＹＤ
  }
}

TEST(DictionaryTest, FullWidthSearchIsByteWise) {
  // The second byte of あ to the first byte of う straddles three characters.
  const Dictionaries d = load("", zen_record("\xa0\x82\xa2\x82", "wxyz"));
  std::string r = "\x82\xa0\x82\xa2\x82\xa4";  // あいう
  apply_fullwidth(d, r);
  EXPECT_EQ(r, "\x82wxyz\xa4");
}

TEST(DictionaryTest, FullWidthPassStopsAtShortSearchText) {
  const std::string ab = "\x82\x60\x82\x61";
  const Dictionaries d =
      load("", zen_record(std::string("ab\0c", 4), "zzzz") + zen_record(ab, "cdcd"));
  std::string r = ab;
  apply_fullwidth(d, r);
  EXPECT_EQ(r, ab);
}

TEST(DictionaryTest, ShortReplacementEndsTheText) {
  const std::string ab = "\x82\x60\x82\x61";
  const Dictionaries d = load("", zen_record(ab, std::string("xy\0\0", 4)));
  std::string r = "\x82\xa0" + ab + ab;
  apply_fullwidth(d, r);
  EXPECT_EQ(r, "\x82\xa0xy");
}

TEST(DictionaryTest, OversizeFilesAreBoundedByTheirTables) {
  // Every byte non-zero, so no record ends a walk before the table does.
  const std::string main(600, '\x05');
  const std::string zen(1400, 'a');
  std::string keys = "\xff\xff" + std::string(700, 'k');
  Dictionaries d;
  load_dictionaries(d, main, zen, keys);
  EXPECT_EQ(d.main[510], 0x05);
  EXPECT_EQ(d.main[511], 0);
  EXPECT_EQ(d.zen[1278], 'a');
  EXPECT_EQ(d.zen[1279], 0);
  EXPECT_EQ(d.keys[510], 'k');
  EXPECT_EQ(d.keys[511], 0);

  for (int p = 0; p < 256; ++p) cell_of_pattern(d, static_cast<uint8_t>(p));
  for (int mode = 0; mode < 3; ++mode) {
    uint8_t pending = 0;
    EXPECT_EQ(key_lookup(d, 'k', mode, pending), 'k');  // kind 'k' is no dot key
    EXPECT_EQ(key_lookup(d, 'z', mode, pending), 'z');  // walks to the end of the table
  }
  // The last whole record's replacement runs into the table's end byte and ends the text.
  std::string r(64, 'a');
  apply_fullwidth(d, r);
  EXPECT_EQ(r, "aaa");
}

TEST(DictionaryTest, SectionTwoStartComesFromTheTrustedCount) {
  // A count far beyond the file: section 2 lies past the table and finds nothing.
  std::string keys = std::string("\xc8\x00", 2) + key_record('f', 0x20, 1);
  Dictionaries d;
  load_dictionaries(d, "", "", keys);
  EXPECT_EQ(d.section2_start, 601);
  uint8_t pending = 0;
  EXPECT_EQ(key_lookup(d, 'f', 2, pending), 'f');
  EXPECT_EQ(key_lookup(d, 'f', 1, pending), '0');
  EXPECT_EQ(pending, 0x20);
}

}  // namespace
}  // namespace hapto

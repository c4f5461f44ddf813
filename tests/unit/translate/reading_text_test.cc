#include "translate/reading_text.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "translate/reading.hh"
#include "translate/test_dictionaries.hh"

namespace hapto {
namespace {

// Every cell reads "c" and its code, except the blank cell, which reads two ASCII spaces as in
// the shipped dictionary, so clean-up has something to remove.
Dictionaries dictionaries() {
  std::string main;
  for (int p = 0; p < 64; ++p) {
    const char code = test::kNabcc[static_cast<size_t>(p)];
    main += test::main_record(static_cast<uint8_t>(p), code,
                              code == ' ' ? std::string("  ") : std::string{'c', code});
  }
  Dictionaries d;
  load_dictionaries(d, main, "", "");
  return d;
}

std::string full_width(char letter) {
  return std::string{'\x82', static_cast<char>(letter + 0x1F)};
}

TEST(ReadingText, ALinePerBrailleLineAndABlankLineBetweenPages) {
  const Dictionaries d = dictionaries();
  EXPECT_EQ(reading_text(d, {{"AB", ""}, {"C"}}, false), "cAcB\n\n\ncC\n");
  EXPECT_EQ(reading_text(d, {{}}, false), "");
}

TEST(ReadingText, IsTheEditorsReadingWithItsStateCarriedOn) {
  const Dictionaries d = dictionaries();
  // A foreign quotation opened on one line goes on over the next line and the next page, as it
  // does when the editor shows the lines one after the other.
  const std::vector<std::vector<std::string>> pages = {{"A8B", "C"}, {"D0E"}};
  ReadingState st;
  std::string expected;
  for (const auto& page : pages) {
    if (!expected.empty()) expected += '\n';
    for (const std::string& cells : page) {
      build_reading(st, d, (cells + "\r\n").c_str());
      expected += st.buffer + '\n';
    }
  }
  const std::string text = reading_text(d, pages, false);
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text, "cAc8" + full_width('B') + "\n" + full_width('C') + "\n\n" + full_width('D') +
                      "\x81\x70"
                      "cE\n");  // the closing mark reads as a brace
}

TEST(ReadingText, CleanUpOnRequest) {
  const Dictionaries d = dictionaries();
  EXPECT_EQ(reading_text(d, {{"A B"}}, false), "cA  cB\n");
  EXPECT_EQ(reading_text(d, {{"A B"}}, true), "cAcB\n");
}

}  // namespace
}  // namespace hapto

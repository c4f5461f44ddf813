// The translation of the benchmark's megabyte of varied print, held to a stored digest: the
// translator's speed work must leave every cell where it was.
#include "translate/print_sample.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "translate/print_translator.hh"

namespace hapto {
namespace {

// FNV-1a over the pages, their lines and the characters reported missing, each ended by a
// byte that no cell or kana uses.
uint64_t digest(const Translation& t) {
  uint64_t h = 0xCBF29CE484222325ull;
  const auto add = [&h](unsigned char b) { h = (h ^ b) * 0x100000001B3ull; };
  for (const std::vector<std::string>& page : t.pages) {
    for (const std::string& line : page) {
      for (char c : line) add(static_cast<unsigned char>(c));
      add('\n');
    }
    add('\f');
  }
  for (const MissingCharacter& m : t.missing) {
    for (int v : {m.page, m.line, m.text_line, static_cast<int>(m.character)}) {
      for (int k = 0; k < 4; ++k) add(static_cast<unsigned char>(v >> (8 * k)));
    }
  }
  return h;
}

TEST(PrintSample, TheMegabyteTranslatesAsBefore) {
  PrintTranslator t;
  if (!t.load_analyser()) GTEST_SKIP() << t.analyser_error();
  // IPADIC's words have 9 features (UniDic's 29): the digest is of IPADIC's analysis.
  const std::string word = t.analyser()->own_output("点字");
  if (std::count(word.begin(), word.begin() + word.find('\n'), ',') != 8) {
    GTEST_SKIP() << "the digest is of IPADIC's analysis, not " << t.analyser()->dictionary();
  }
  const std::string text = sample_print_text(size_t{1} << 20);
  Translation out;
  ASSERT_TRUE(t.translate_print(text, LayoutFormat{}, out));
  size_t lines = 0;
  for (const auto& page : out.pages) lines += page.size();
  EXPECT_EQ(text.size(), 1048780u);
  EXPECT_EQ(out.pages.size(), 1303u);
  EXPECT_EQ(lines, 23449u);
  EXPECT_TRUE(out.missing.empty());
  EXPECT_EQ(digest(out), 10935652063827474669ull);
}

}  // namespace
}  // namespace hapto

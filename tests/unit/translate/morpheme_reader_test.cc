// The reader that keeps what it made of feature texts: it gives what a fresh reading gives,
// and a feature text rewritten at the same address is read again, never taken for the old one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "translate/morpheme.hh"

namespace hapto {
namespace {

void expect_same(const Morpheme& got, const Morpheme& want) {
  EXPECT_EQ(got.surface, want.surface);
  EXPECT_EQ(got.reading, want.reading);
  EXPECT_EQ(got.word_class, want.word_class);
  EXPECT_EQ(got.pronunciation, want.pronunciation);
  EXPECT_EQ(got.base, want.base);
  EXPECT_FALSE(got.blank_before);
  EXPECT_FALSE(got.as_written);
}

TEST(MorphemeReader, GivesWhatAFreshReadingGivesEvenWhereTheAddressIsReused) {
  struct Case {
    const char* surface;
    const char* feature;
  } cases[] = {
      {"行こ", "動詞,自立,*,*,五段・カ行促音便,未然ウ接続,行く,イコ,イコ"},
      {"は", "助詞,係助詞,*,*,*,*,は,ハ,ワ"},
      {"東京", "名詞,固有名詞,地域,一般,*,*,東京,トウキョウ,トーキョー"},
      {"ＵＳＡ", "名詞,固有名詞,組織,*,*,*,*"},
      {"い", "動詞,非自立,*,*,一段,連用形,いる,イ,イ"},
      {"こと", "名詞,非自立,一般,*,*,*,こと,コト,コト"},
      {"\"a,b\"", "\"記号,一般\",*"},
      {"x", ""},
  };
  MorphemeReader reader;
  // One buffer for every feature text: each case comes at the address of the one before.
  char buffer[256];
  Morpheme m;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.feature);
      std::strcpy(buffer, c.feature);
      m.blank_before = true;  // every field is set anew
      m.as_written = true;
      reader.read(c.surface, buffer, m);
      expect_same(m, morpheme_of(c.surface, c.feature));
    }
  }
}

}  // namespace
}  // namespace hapto

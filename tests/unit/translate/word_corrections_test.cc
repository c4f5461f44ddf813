// The analyser's words put right by the words around them: 降り read by what comes down, and
// loanwords that are one word where they come from joined again, nothing else touched.
#include "translate/word_corrections.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hapto {
namespace {

struct Word {
  const char* surface;
  const char* feature;  // as IPADIC gives it
};

std::vector<Morpheme> analysed(std::initializer_list<Word> words) {
  std::vector<Morpheme> out;
  for (const Word& w : words) out.push_back(morpheme_of(w.surface, w.feature));
  return out;
}

const Word kRain{"雨", "名詞,一般,*,*,*,*,雨,アメ,アメ"};
const Word kTrain{"電車", "名詞,一般,*,*,*,*,電車,デンシャ,デンシャ"};
const Word kGa{"が", "助詞,格助詞,一般,*,*,*,が,ガ,ガ"};
const Word kWo{"を", "助詞,格助詞,一般,*,*,*,を,ヲ,ヲ"};
const Word kMata{"また", "副詞,助詞類接続,*,*,*,*,また,マタ,マタ"};
const Word kOri{"降り", "動詞,自立,*,*,一段,連用形,降りる,オリ,オリ"};
const Word kTea{"ティー", "名詞,一般,*,*,*,*,ティー,ティー,ティー"};
const Word kCoffee{"コーヒー", "名詞,一般,*,*,*,*,コーヒー,コーヒー,コーヒー"};
const Word kCup{"カップ", "名詞,一般,*,*,*,*,カップ,カップ,カップ"};

TEST(WordCorrections, FallingIsReadByWhatFalls) {
  struct Case {
    std::vector<Morpheme> words;
    const char* reading;  // of 降り, the last word
  } cases[] = {
      {analysed({kRain, kGa, kOri}), "フリ"},
      {analysed({kRain, kGa, kMata, kOri}), "フリ"},
      {analysed({kTrain, kWo, kOri}), "オリ"},
      {analysed({kTrain, kGa, kOri}), "オリ"},
      {analysed({kOri}), "オリ"},
  };
  for (Case& c : cases) {
    correct_words(c.words, c.words.size());
    const Morpheme& m = c.words.back();
    EXPECT_EQ(m.reading, c.reading);
    EXPECT_EQ(m.base, std::string(c.reading) == "フリ" ? "降る" : "降りる");
  }
}

TEST(WordCorrections, OneWordLoansAreJoinedAndOnlyThey) {
  std::vector<Morpheme> teacup = analysed({kTea, kCup, kWo});
  correct_words(teacup, teacup.size());
  EXPECT_EQ(teacup[0].surface, "ティーカップ");
  EXPECT_EQ(teacup[0].reading, "ティーカップ");
  EXPECT_EQ(teacup[0].word_class, WordClass::kNoun);
  EXPECT_TRUE(teacup[1].surface.empty());
  EXPECT_EQ(teacup[2].surface, "を");

  std::vector<Morpheme> coffee = analysed({kCoffee, kCup});
  std::vector<Morpheme> apart = analysed({kTea, kCup});
  apart[1].blank_before = true;  // ティー カップ in the print
  std::vector<Morpheme> users = analysed({kTea, kCup});
  users[0].as_written = true;  // the user's own word
  for (std::vector<Morpheme>* ms : {&coffee, &apart, &users}) {
    const std::vector<Morpheme> before = *ms;
    correct_words(*ms, ms->size());
    ASSERT_EQ(ms->size(), before.size());
    for (size_t i = 0; i < ms->size(); ++i) {
      EXPECT_EQ((*ms)[i].surface, before[i].surface);
      EXPECT_EQ((*ms)[i].reading, before[i].reading);
    }
  }
}

}  // namespace
}  // namespace hapto

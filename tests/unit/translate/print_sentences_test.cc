// The sentence table: print and the braille a transcriber writes for it, as braille kana
// (blanks between words). The kana layer's own tests show that kana become the right cells,
// so the table compares the translation of the print with the translation of that kana.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "translate/print_text.hh"
#include "translate/print_translator.hh"

namespace hapto {
namespace {

struct Sentence {
  const char* print;
  const char* braille;  // kana as written, full-width blanks between words
  // Where the analyser is known to get it wrong: why. Such a row is shown, not failed.
  const char* known_miss = nullptr;
};

constexpr Sentence kSentences[] = {
    // Particles は・へ・を
    {"私は学生です。", "わたしわ　がくせいです。"},
    {"学校へ行きます。", "がっこーえ　いきます。"},
    {"本を読む。", "ほんを　よむ。"},
    {"こんにちは。", "こんにちわ。"},
    {"今日は晴れです。", "きょーわ　はれです。"},
    // Long vowels
    {"お父さんが来た。", "おとーさんが　きた。"},
    {"空気がきれいだ。", "くーきが　きれいだ。"},
    {"行こう。", "いこー。"},
    {"書こう。", "かこー。"},
    {"そう思う。", "そー　おもう。"},
    {"彼はそう言う。", "かれわ　そー　いう。"},
    {"先生が来る。", "せんせいが　くる。"},
    {"映画を見る。", "えいがを　みる。"},
    {"大きい木がある。", "おおきい　きが　ある。"},
    {"お母さんは元気です。", "おかあさんわ　げんきです。"},
    {"ありがとう。", "ありがとー。"},
    {"勉強しましょう。", "べんきょーしましょー。"},
    {"明日は雨でしょう。", "あしたわ　あめでしょー。"},
    {"ゆっくり歩こう。", "ゆっくり　あるこー。"},
    // Helping verbs after て・で
    {"本を読んでいる。", "ほんを　よんで　いる。"},
    {"全部読んでしまった。", "ぜんぶ　よんで　しまった。"},
    {"窓を開けておく。", "まどを　あけて　おく。"},
    {"書いてみる。", "かいて　みる。"},
    {"絵が書いてある。", "えが　かいて　ある。"},
    {"雨が降っている。", "あめが　ふって　いる。"},
    // Formal nouns
    {"食べることが好きだ。", "たべる　ことが　すきだ。"},
    {"暇なときに読む。", "ひまな　ときに　よむ。"},
    {"面白いものを見た。", "おもしろい　ものを　みた。"},
    {"分かるように書く。", "わかる　よーに　かく。"},
    {"読むのが好きだ。", "よむのが　すきだ。"},
    // Compounds
    {"点字図書館に行く。", "てんじ　としょかんに　いく。"},
    {"電話番号を書く。", "でんわ　ばんごーを　かく。"},
    {"東京都に住む。", "とーきょーとに　すむ。"},
    {"子供たちが遊ぶ。", "こどもたちが　あそぶ。"},
    {"お茶を飲む。", "おちゃを　のむ。"},
    {"山田太郎さんが来た。", "やまだ　たろーさんが　きた。"},
    {"学生らが集まった。", "がくせいらが　あつまった。"},
    // する and auxiliaries
    {"毎日勉強する。", "まいにち　べんきょーする。"},
    {"本を読まない。", "ほんを　よまない。"},
    {"水が飲みたい。", "みずが　のみたい。"},
    {"読みやすい本だ。", "よみやすい　ほんだ。"},
    {"雨が降りそうだ。", "あめが　ふりそーだ。"},
    {"雪もまた降りそうだ。", "ゆきも　また　ふりそーだ。"},
    {"電車を降りそうだ。", "でんしゃを　おりそーだ。"},
    {"手紙を書かせる。", "てがみを　かかせる。"},
    {"先生に褒められた。", "せんせいに　ほめられた。"},
    // Punctuation
    {"はい、そうです。", "はい、　そーです。"},
    {"本当ですか？", "ほんとーですか？"},
    {"すごい！", "すごい！"},
    {"雨です。風も強い。", "あめです。　　かぜも　つよい。"},
    {"「はい」と言った。", "「はい」と　いった。"},
    {"彼は「行こう」と言った。", "かれわ　「いこー」と　いった。"},
    {"赤・青・黄", "あか・あお・き"},
    {"東京（日本）", "とーきょー　（にっぽん）"},
    // Numbers
    {"12,345円", "12,345えん"},
    {"3.14", "3.14"},
    {"5円です。", "5えんです。"},
    {"3人で行く。", "3にんで　いく。"},
    {"100メートル", "100めーとる"},
    {"2026年", "2026ねん"},
    // Letters
    {"USA", "USA"},
    {"Aさん", "Aさん"},
    {"CDを買う。", "CDを　かう。"},
    {"Tokyo", "Tokyo"},
    // Katakana words
    {"コーヒーを飲む。", "こーひーを　のむ。"},
    {"パソコンで書く。", "ぱそこんで　かく。"},
    {"ヴァイオリンを弾く。", "ゔぁいおりんを　ひく。"},
    {"ティーカップ", "てぃーかっぷ"},
    {"ベッドルームで休む。", "べっどるーむで　やすむ。"},
    {"コーヒーカップを洗う。", "こーひー　かっぷを　あらう。"},
};

std::string cells_of(PrintTranslator& t, const char* text, bool kana) {
  std::string cells;
  std::u32string missing;
  EXPECT_TRUE(t.translate_sentence(text, kana, cells, missing));
  EXPECT_TRUE(missing.empty()) << text;
  return cells;
}

TEST(PrintSentences, TranslateAsATranscriberWrites) {
  PrintTranslator t;
  if (!t.load_analyser()) GTEST_SKIP() << t.analyser_error();
  int passed = 0;
  for (const Sentence& s : kSentences) {
    const std::string want = cells_of(t, s.braille, true);
    const std::string got = cells_of(t, s.print, false);
    if (want == got) {
      ++passed;
    } else if (s.known_miss != nullptr) {
      std::printf("known miss: %s (%s)\n", s.print, s.known_miss);
    } else {
      ADD_FAILURE() << s.print << "\n  want " << want << "\n  got  " << got;
    }
  }
  std::printf("%d of %zu sentences\n", passed, std::size(kSentences));
}

}  // namespace
}  // namespace hapto

// Speed of the print-to-braille translator on a 1 MB print text, beside the analyser's own
// analysis of the same text (the pair shows what the translator adds to the analyser), and of
// one typed sentence after the analyser is loaded.
#include <benchmark/benchmark.h>

#include <string>

#include "translate/print_translator.hh"

namespace {

constexpr const char* kParagraphs[] = {
    "お父さんは東京都に行こうとしている。私は点字図書館へ行きます。",
    "子供たちが本を読んでいる。窓を開けておくことにした。",
    "今日は12,345円の本を買いました。3.14は円周率です。",
    "山田太郎さんはUSAの大学で勉強しています。",
    "「はい」と言った。雨が降っていたので、傘を持って出かけた。",
    "彼はそう思うと言って、ゆっくり歩き始めた。ありがとう。",
    "点字は指で読む文字です。一マスは六つの点でできています。",
    "コーヒーを飲みながら、新しい電話番号を書いてみる。",
};

// About 1 MB of print: the paragraphs over and over, one a line.
const std::string& megabyte_of_print() {
  static const std::string text = [] {
    std::string t;
    for (size_t i = 0; t.size() < (1u << 20); ++i) {
      t += kParagraphs[i % std::size(kParagraphs)];
      t += '\n';
    }
    return t;
  }();
  return text;
}

hapto::PrintTranslator& loaded_translator(benchmark::State& state) {
  static hapto::PrintTranslator t;
  if (!t.load_analyser()) state.SkipWithError(t.analyser_error().c_str());
  return t;
}

// The analyser alone, line by line, as the translator calls it.
void BM_AnalyserOfAMegabyte(benchmark::State& state) {
  hapto::PrintTranslator& t = loaded_translator(state);
  if (t.analyser() == nullptr) return;
  const std::string& text = megabyte_of_print();
  for (auto _ : state) {
    size_t words = 0;
    for (size_t pos = 0; pos < text.size();) {
      const size_t end = text.find('\n', pos);
      words += t.analyser()->count_words(std::string_view(text).substr(pos, end - pos));
      pos = end + 1;
    }
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AnalyserOfAMegabyte)->Unit(benchmark::kMillisecond);

// The analyser with its own text output (a word a line and its features), as the mecab
// command gives it.
void BM_AnalyserOutputOfAMegabyte(benchmark::State& state) {
  hapto::PrintTranslator& t = loaded_translator(state);
  if (t.analyser() == nullptr) return;
  const std::string& text = megabyte_of_print();
  for (auto _ : state) {
    size_t bytes = 0;
    for (size_t pos = 0; pos < text.size();) {
      const size_t end = text.find('\n', pos);
      bytes += t.analyser()->own_output(std::string_view(text).substr(pos, end - pos)).size();
      pos = end + 1;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AnalyserOutputOfAMegabyte)->Unit(benchmark::kMillisecond);

// The whole translation of the same text into pages of 32 cells by 18 lines.
void BM_TranslateAMegabyte(benchmark::State& state) {
  hapto::PrintTranslator& t = loaded_translator(state);
  if (t.analyser() == nullptr) return;
  const std::string& text = megabyte_of_print();
  for (auto _ : state) {
    hapto::Translation out;
    t.translate_print(text, hapto::LayoutFormat{}, out);
    benchmark::DoNotOptimize(out.pages.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TranslateAMegabyte)->Unit(benchmark::kMillisecond);

// A 40-character sentence typed at the line editor's prompt, the analyser already loaded.
void BM_TranslateATypedSentence(benchmark::State& state) {
  hapto::PrintTranslator& t = loaded_translator(state);
  if (t.analyser() == nullptr) return;
  const std::string sentence =  // 40 characters
      "お父さんは東京都に行こうとしている。私は、今日も点字図書館へ毎朝歩いて行きます！";
  std::string cells;
  std::u32string missing;
  for (auto _ : state) {
    t.translate_sentence(sentence, false, cells, missing);
    benchmark::DoNotOptimize(cells.data());
  }
}
BENCHMARK(BM_TranslateATypedSentence)->Unit(benchmark::kMicrosecond);

// Loading the analyser and its dictionary: what the first translation of a run waits for.
void BM_LoadTheAnalyser(benchmark::State& state) {
  for (auto _ : state) {
    hapto::PrintTranslator t;
    if (!t.load_analyser()) {
      state.SkipWithError(t.analyser_error().c_str());
      return;
    }
  }
}
BENCHMARK(BM_LoadTheAnalyser)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

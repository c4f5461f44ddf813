// Speed of the print-to-braille translator on a 1 MB print text, beside the analyser's own
// analysis of the same text (the pair shows what the translator adds to the analyser), and of
// one typed sentence after the analyser is loaded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "translate/print_sample.hh"
#include "translate/print_translator.hh"

namespace {

// About 1 MB of varied print, one paragraph a line.
const std::string& megabyte_of_print() {
  static const std::string text = hapto::sample_print_text(size_t{1} << 20);
  return text;
}

hapto::PrintTranslator& loaded_translator(benchmark::State& state) {
  static hapto::PrintTranslator t;
  if (!t.load_analyser()) state.SkipWithError(t.analyser_error().c_str());
  return t;
}

// The analyser alone, line by line as the translator calls it: the number of words.
size_t analyse_lines(hapto::Analyser& a, std::string_view text) {
  size_t words = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = text.find('\n', pos);
    words += a.count_words(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

// The analyser alone.
void BM_AnalyserOfAMegabyte(benchmark::State& state) {
  hapto::PrintTranslator& t = loaded_translator(state);
  if (t.analyser() == nullptr) return;
  const std::string& text = megabyte_of_print();
  for (auto _ : state) benchmark::DoNotOptimize(analyse_lines(*t.analyser(), text));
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

double seconds_of(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The whole translation of the same text into pages of 32 cells by 18 lines. Each round also
// times the analyser alone on the text just before: analyser_ratio is the median of the
// rounds' translation over analysis, which holds on a busy machine.
void BM_TranslateAMegabyte(benchmark::State& state) {
  hapto::PrintTranslator& t = loaded_translator(state);
  if (t.analyser() == nullptr) return;
  const std::string& text = megabyte_of_print();
  std::vector<double> ratios;
  for (auto _ : state) {
    size_t words = 0;
    state.PauseTiming();
    const double analysis = seconds_of([&] { words = analyse_lines(*t.analyser(), text); });
    benchmark::DoNotOptimize(words);
    state.ResumeTiming();
    hapto::Translation out;
    const double whole = seconds_of([&] { t.translate_print(text, hapto::LayoutFormat{}, out); });
    benchmark::DoNotOptimize(out.pages.size());
    ratios.push_back(whole / analysis);
  }
  std::sort(ratios.begin(), ratios.end());
  if (!ratios.empty()) state.counters["analyser_ratio"] = ratios[ratios.size() / 2];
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

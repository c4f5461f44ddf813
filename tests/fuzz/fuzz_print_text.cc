// Print text of any bytes through the translator's layers that need no analyser: the UTF-8 and
// Shift-JIS checks, the user dictionary, the kana layout, and the word spacing of analysed words
// made up from the input (any class, any reading). Every line fits its width, ends without a
// blank and holds only cell codes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hh"
#include "translate/line_layout.hh"
#include "translate/print_text.hh"
#include "translate/print_translator.hh"
#include "translate/user_dictionary.hh"
#include "translate/word_spacing.hh"

namespace {

void check_lines(const hapto::Translation& t, int width) {
  for (const auto& page : t.pages) {
    for (const std::string& line : page) {
      if (line.size() > static_cast<size_t>(width)) __builtin_trap();
      if (!line.empty() && line.back() == ' ') __builtin_trap();
      for (char c : line) {
        if (c < 0x20 || c > 0x5F) __builtin_trap();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  LayoutFormat f;
  f.line_width = 1 + in.byte() % 40;
  f.lines_per_page = 1 + in.byte() % 30;
  f.indent = in.byte() % 8;
  const std::string_view dictionary = in.part();
  const std::string_view morphemes = in.part();
  const std::string_view text = in.rest();

  UserDictionary d;
  d.load(dictionary);
  const std::string* reading = nullptr;
  for (size_t i = 0; i < text.size(); ++i) d.match(text, i, reading);

  std::string utf8;
  int line = 0;
  sjis_text_to_utf8(text, utf8, line);
  if (first_bad_utf8_line(text) != 0) return 0;

  PrintTranslator translator;
  Translation t;
  translator.translate_kana(text, f, t);
  check_lines(t, f.line_width);

  // Made-up analysed words: a class byte, then surface and reading parts.
  fuzz::Input m(reinterpret_cast<const uint8_t*>(morphemes.data()), morphemes.size());
  std::vector<Morpheme> words;
  while (!m.rest().empty()) {
    Morpheme w;
    w.word_class = static_cast<WordClass>(m.byte() % (static_cast<int>(WordClass::kUnknown) + 1));
    w.surface = std::string(m.part());
    w.reading = std::string(m.part());
    w.base = std::string(m.part());
    if (first_bad_utf8_line(w.surface + w.reading + w.base) != 0) continue;
    words.push_back(std::move(w));
  }
  for (const SpacedWord& w : spaced_words(words)) {
    if (w.blanks_before < 0 || w.blanks_before > 2) __builtin_trap();
  }
  return 0;
}

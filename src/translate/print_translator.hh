#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "translate/analyser.hh"
#include "translate/line_layout.hh"
#include "translate/user_dictionary.hh"
#include "translate/word_spacing.hh"

namespace hapto {

// A character of the text that has no braille form: where it would have stood in the braille
// (1-based page and line) and where it stands in the text (1-based line).
struct MissingCharacter {
  int page = 0;
  int line = 0;
  int text_line = 0;
  char32_t character = 0;
};

// A translated text: pages of lines of cell codes (ASCII braille), at least one page.
struct Translation {
  std::vector<std::vector<std::string>> pages;
  std::vector<MissingCharacter> missing;
};

// Print Japanese into braille, the way a transcriber writes it. Each line of the text is a
// paragraph. Print text goes through the analyser, which is loaded at the first translation
// of print (not before) and kept; text already written as braille kana needs no analyser.
class PrintTranslator {
 public:
  // analyser_options: MeCab's own options, such as {"-d", DIR} for another dictionary.
  explicit PrintTranslator(std::vector<std::string> analyser_options = {});
  ~PrintTranslator();

  void set_user_dictionary(UserDictionary d) { user_ = std::move(d); }

  // Loads the analyser if that was not done yet; false (see analyser_error) when it cannot be.
  bool load_analyser();
  const std::string& analyser_error() const { return analyser_error_; }
  // The analyser, once loaded (for measuring it alone); nullptr before.
  Analyser* analyser() { return analyser_.get(); }

  // Translates UTF-8 print text. False when the analyser cannot be loaded.
  bool translate_print(std::string_view utf8, const LayoutFormat& f, Translation& out);
  // Translates UTF-8 text written as braille kana (kana, ー, blanks between words).
  void translate_kana(std::string_view utf8, const LayoutFormat& f, Translation& out);
  // One typed sentence into the cells of one line: no indent, no wrapping. False when print
  // needs the analyser and it cannot be loaded.
  bool translate_sentence(std::string_view utf8, bool kana, std::string& cells,
                          std::u32string& missing);

 private:
  void analyse(std::string_view line);
  // The words of the line last translated (the first morpheme_count_ of morphemes_): kept
  // from line to line for their room.
  std::vector<Morpheme> morphemes_;
  size_t morpheme_count_ = 0;
  std::vector<SpacedWord> words_;
  void translate(std::string_view utf8, bool kana, const LayoutFormat& f, Translation& out);

  std::vector<std::string> options_;
  std::unique_ptr<Analyser> analyser_;
  bool tried_ = false;
  std::string analyser_error_;
  UserDictionary user_;
};

}  // namespace hapto

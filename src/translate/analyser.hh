#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "translate/morpheme.hh"

namespace hapto {

// The morphological analyser (MeCab) with its dictionary, found the way MeCab finds it: its
// mecabrc (MECABRC, ~/.mecabrc or the system one) names the dictionary, unless the options
// name one with -d DIR or -r RCFILE. Loading takes a while and a good deal of memory, so it is
// done once, on demand, and the analyser is then reused.
class Analyser {
 public:
  // Loads the analyser with MeCab's own options (none for its defaults; {"-d", DIR} for
  // another dictionary). On failure returns nothing and sets why to a message that names
  // what to install.
  static std::unique_ptr<Analyser> load(const std::vector<std::string>& options, std::string& why);
  // Whether this program was built with the analyser at all.
  static bool built_in();

  virtual ~Analyser() = default;
  // The words of one line of UTF-8 text, in order, written into out from out[used] on; the
  // blanks between them are not words. Returns how many of out's words are now in use. The
  // words already in out are written over and keep their strings' room; out grows where it
  // must and never shrinks, so from line to line nothing is allocated again.
  virtual size_t analyse(std::string_view line, std::vector<Morpheme>& out, size_t used) = 0;
  // Only the analysis, for measuring the analyser alone: the number of words.
  virtual size_t count_words(std::string_view line) = 0;
  // MeCab's own text output for the line (a word a line, with its features), for measuring
  // and for looking into a reading.
  virtual std::string own_output(std::string_view line) = 0;
  // The dictionary in use, as MeCab describes it (its file name and charset).
  virtual std::string dictionary() const = 0;
};

}  // namespace hapto

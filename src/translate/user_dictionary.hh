#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hapto {

// The transcriber's own readings: a UTF-8 text of "surface,reading" lines (the reading in kana
// as braille writes it), which override the analyser for those words. Empty lines and lines
// starting with # are skipped.
class UserDictionary {
 public:
  // Reads the entries of a file's text; returns the 1-based numbers of the lines that are no
  // entry (no comma, an empty side, a reading that is not kana, or not UTF-8).
  std::vector<int> load(std::string_view text);
  bool empty() const { return by_first_byte_.empty(); }

  // The longest entry whose surface starts at text[pos]: its surface length in bytes (0 for
  // none) and its reading.
  size_t match(std::string_view text, size_t pos, const std::string*& reading) const;

 private:
  struct Entry {
    std::string surface, reading;
  };
  // The entries by the first byte of their surface, longest surface first.
  std::unordered_map<unsigned char, std::vector<Entry>> by_first_byte_;
};

}  // namespace hapto

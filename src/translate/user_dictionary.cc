/*
 * Parses the transcriber's entries and finds the one that starts at a given place in a text.
 * Loading groups entries by the first byte of their surface and sorts each group by length, so
 * matching looks at one group and can stop at its first hit.
 */
#include "translate/user_dictionary.hh"

#include <algorithm>

#include "translate/kana_cells.hh"
#include "translate/print_text.hh"

namespace hapto {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

bool all_kana(std::string_view s) {
  for (char32_t c : decode_utf8(s)) {
    if (!is_kana(c)) return false;
  }
  return true;
}

}  // namespace

// Adds to the entries already held. Of two entries with the same surface the earlier one wins,
// since the sort is stable.
std::vector<int> UserDictionary::load(std::string_view text) {
  std::vector<int> bad;
  int number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trimmed(text.substr(pos, end - pos));
    pos = end + 1;
    // Skipped lines count too, so the numbers returned are those of the file.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const size_t comma = line.find(',');
    const std::string_view surface =
        comma == std::string_view::npos ? std::string_view() : trimmed(line.substr(0, comma));
    const std::string_view reading =
        comma == std::string_view::npos ? std::string_view() : trimmed(line.substr(comma + 1));
    // The UTF-8 check must come before all_kana, which decodes the reading and relies on checked
    // text.
    if (surface.empty() || reading.empty() || first_bad_utf8_line(line) != 0 ||
        !all_kana(reading)) {
      bad.push_back(number);
      continue;
    }
    auto& list = by_first_byte_[static_cast<unsigned char>(surface[0])];
    list.push_back({std::string(surface), std::string(reading)});
  }
  for (auto& [first, list] : by_first_byte_) {
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
      return a.surface.size() > b.surface.size();
    });
  }
  return bad;
}

// When nothing matches, reading is left as it was. Otherwise it points into the dictionary, so it
// must not be used after the entries change.
size_t UserDictionary::match(std::string_view text, size_t pos, const std::string*& reading) const {
  if (pos >= text.size()) return 0;
  const auto it = by_first_byte_.find(static_cast<unsigned char>(text[pos]));
  if (it == by_first_byte_.end()) return 0;
  for (const Entry& e : it->second) {
    // Near the end of the text compare takes only the bytes left, so a longer surface simply fails
    // to match.
    if (text.compare(pos, e.surface.size(), e.surface) == 0) {
      reading = &e.reading;
      return e.surface.size();
    }
  }
  return 0;
}

}  // namespace hapto

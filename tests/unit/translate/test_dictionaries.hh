#pragma once
// Small dictionaries for the translation tests, built as the byte strings the files would hold.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace hapto::test {

// The ASCII braille code of each six-dot pattern 0-63.
inline constexpr std::string_view kNabcc =
    " ,\";@.^_'-90/+>#1534I[JW2867S!T)A*E:C%D?KUOZMXNYB<H\\F$G]LVR(P&Q=";

// One main record: pattern, cell code, 2-byte reading.
inline std::string main_record(uint8_t pattern, char code, std::string_view reading) {
  std::string r;
  r.push_back(static_cast<char>(pattern));
  r.push_back(code);
  r.append(reading.substr(0, 2));
  r.resize(4, '\0');
  return r;
}

// A full main dictionary in pattern order; every cell reads as two half-width bytes: 'c' and
// its code, so tests can tell the cells apart.
inline std::string full_main_dictionary() {
  std::string s;
  for (int p = 0; p < 64; ++p) {
    const char code = kNabcc[p];
    s += main_record(static_cast<uint8_t>(p), code, std::string{'c', code});
  }
  return s;
}

// One key record.
inline std::string key_record(char key, uint8_t value, uint8_t kind) {
  return std::string{key, static_cast<char>(value), static_cast<char>(kind)};
}

// A key dictionary: count, section 1, its end byte, section 2.
inline std::string key_dictionary(std::initializer_list<std::string> section1,
                                  std::initializer_list<std::string> section2) {
  std::string s;
  s.push_back(static_cast<char>(section1.size() & 0xFF));
  s.push_back(static_cast<char>(section1.size() >> 8));
  for (const auto& r : section1) s += r;
  s.push_back('\0');
  for (const auto& r : section2) s += r;
  return s;
}

// One full-width record: 4 bytes searched, 4 bytes put in their place.
inline std::string zen_record(std::string_view search, std::string_view replacement) {
  std::string s(search.substr(0, 4));
  s.resize(4, '\0');
  std::string t(replacement.substr(0, 4));
  t.resize(4, '\0');
  return s + t;
}

}  // namespace hapto::test

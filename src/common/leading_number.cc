#include "common/leading_number.hh"

#include <cstdint>

namespace hapto {

int16_t leading_number(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i++] - '0');
    if (v > 1000000) v = 1000000;  // bounded; the 16-bit cut below keeps the low bits
  }
  return static_cast<int16_t>(negative ? -v : v);
}

int32_t leading_number32(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  constexpr int64_t kPast = int64_t{INT32_MAX} + 1;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i++] - '0');
    if (v > kPast) v = kPast;
  }
  if (negative) return static_cast<int32_t>(-v);
  return static_cast<int32_t>(v >= kPast ? INT32_MAX : v);
}

}  // namespace hapto

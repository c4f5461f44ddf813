#include "common/leading_number.hh"

#include <algorithm>
#include <cstdint>

namespace hapto {
namespace {

// Blanks and tabs skipped, an optional sign, digits up to the first other character; the
// magnitude stops growing past cap, so no text can overflow it.
int64_t leading_value(std::string_view s, int64_t cap) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = std::min(v * 10 + (s[i++] - '0'), cap);
  }
  return negative ? -v : v;
}

}  // namespace

int16_t leading_number(std::string_view s) {
  // Bounded first; the 16-bit cut then keeps the low bits.
  return static_cast<int16_t>(leading_value(s, 1000000));
}

int32_t leading_number32(std::string_view s) {
  const int64_t v = leading_value(s, int64_t{INT32_MAX} + 1);
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace hapto

#include "common/leading_number.hh"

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

}  // namespace hapto

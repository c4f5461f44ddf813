#pragma once
#include <string>
#include <string_view>

namespace hapto {

// Print text as it comes in: UTF-8 (or Shift-JIS) bytes, checked before anything is made of
// them.

// The 1-based line of the first byte sequence that is not UTF-8; 0 when the text is UTF-8.
int first_bad_utf8_line(std::string_view text);

// Shift-JIS (CP932) text as UTF-8. On a byte sequence that is not Shift-JIS returns false and
// sets bad_line to its 1-based line.
bool sjis_text_to_utf8(std::string_view sjis, std::string& utf8, int& bad_line);

// UTF-8 (already checked) as code points, and back.
std::u32string decode_utf8(std::string_view text);
// The same into out, whose room is reused (no allocation once it is large enough).
void decode_utf8(std::string_view text, std::u32string& out);
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view text);

}  // namespace hapto

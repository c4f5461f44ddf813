#pragma once
#include <string>
#include <string_view>

namespace hapto {

// Shift-JIS (CP932) text as UTF-8; a byte that does not convert becomes U+FFFD.
std::string sjis_to_utf8(std::string_view sjis);

// UTF-8 text as Shift-JIS (CP932); empty when it does not convert.
std::string utf8_to_sjis(std::string_view utf8);

// The length of the well-formed UTF-8 sequence at text[i] (i < size) and its code point in
// cp; 0 for a byte that starts none (overlong forms and surrogates included).
size_t utf8_sequence(std::string_view text, size_t i, unsigned& cp);

// Whether the bytes are well-formed UTF-8 throughout.
bool is_utf8(std::string_view text);

// A file name as UTF-8 text: as it is when it is UTF-8, else read as CP932 (names copied from
// Windows), a byte that is neither becoming U+FFFD. For titles and messages, never for opening.
std::string name_to_utf8(std::string_view name);

}  // namespace hapto

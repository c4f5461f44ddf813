#pragma once
#include <string>
#include <string_view>

namespace hapto {

// Shift-JIS (CP932) text as UTF-8; a byte that does not convert becomes U+FFFD.
std::string sjis_to_utf8(std::string_view sjis);

// UTF-8 text as Shift-JIS (CP932); empty when it does not convert.
std::string utf8_to_sjis(std::string_view utf8);

}  // namespace hapto

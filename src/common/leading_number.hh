#pragma once
#include <cstdint>
#include <string_view>

namespace hapto {

// The leading decimal integer of a typed or read text: blanks and tabs skipped, an optional
// sign, digits up to the first other character; 0 when no digit follows. Kept in 16 bits.
int16_t leading_number(std::string_view text);

// The same in 32 bits (positions, time-outs), saturated at the 32-bit limits.
int32_t leading_number32(std::string_view text);

}  // namespace hapto

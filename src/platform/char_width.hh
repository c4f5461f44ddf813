#pragma once

namespace hapto {

// East Asian width of a character as terminals draw it: narrow (one column), wide (two), or
// ambiguous (two in a CJK setting, one in most UTF-8 terminals and in tmux).
enum class CharWidth { kNarrow, kWide, kAmbiguous };

CharWidth char_width(char32_t code_point);

}  // namespace hapto

#pragma once
#include <string_view>

namespace hapto {

struct Editor;

// Screen mode 5: one key per command changes a setting; Space shows them all. A pending
// settings key (the line editor's time-out keys, the measurement at start) runs first.
void settings_screen(Editor& ed);

// Sets the chord time-out from text: "." measures it in polling passes between Enter and the
// next key; anything else is a number of display units (times the time-out divisor).
void timeout_entry(Editor& ed, std::string_view text);

// Every setting on rows 1-20, until the next key.
void settings_summary(Editor& ed);

}  // namespace hapto

#pragma once
#include <string_view>

namespace hapto {

struct Editor;

// The editor's steps on the braille display. Each does nothing while no display is open
// (always in the screen-only edition), so the screens call them without asking.

// Shows the part of the current line that holds column, with the cursor mark.
void device_line_refresh(Editor& ed, int column);
// Shows a line of braille cell codes (a guide, a help line), padded or cut to the display.
void device_text_line(Editor& ed, std::string_view cells);
// Whether the display has input for the editor (device input on and an event waiting).
bool device_input_waiting(Editor& ed);
// Reads one event from the display and keeps it as the last one; the key it stands for, 0 for
// none. A braille-key event sets *braille_pattern (>= 0); *complete says an event was read.
int read_device_key(Editor& ed, bool* complete, int* braille_pattern);
// True when the last event was a routing key, which has already moved the column.
bool device_routing_event(const Editor& ed);
// The last event is forgotten after each key.
void device_forget_event(Editor& ed);
// The end of the run: an empty line, the closing guide, a second's pause, and the link closed.
void close_device_link(Editor& ed);

}  // namespace hapto

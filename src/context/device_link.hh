#pragma once
#include <cstdint>
#include <string_view>

#include "braille/display.hh"
#include "common/key.hh"

namespace hapto {

struct Editor;

// The editor's steps on the braille display. Each does nothing while no display is open
// (always in the screen-only edition), so the screens call them without asking.

// What one display event means to the editor, as the keyboard would have said it.
struct DeviceKey {
  enum class Window : uint8_t { kNone, kLeft, kRight, kRoute };
  int key = 0;                    // a key character, 0 for none
  uint8_t ext = 0;                // an extended-key code, 0 for none
  int16_t mode = -1;              // the screen mode the key selects, -1 for none
  int pattern = -1;               // a six-dot pattern (bit 5 dot 1 ... bit 0 dot 6) for key entry
  Window window = Window::kNone;  // a scroll of the display window or a routing key
  int cell = 0;                   // the routing key's cell, 1 = first cell of the display
};

// The decoding table: what a display event stands for. Events it does not know give nothing.
DeviceKey decode_display_input(const DisplayInput& in);
// The six-dot pattern of dots 1-6 of a device cell byte (dots 7 and 8 ignored).
int six_dot_pattern(uint8_t device_byte);

// Shows the part of the current line that holds column, with the cursor mark.
void device_line_refresh(Editor& ed, int column);
// Shows a line of braille cell codes (a guide, a help line), padded or cut to the display.
void device_text_line(Editor& ed, std::string_view cells);
// Whether the display has input for the editor (device input on and an event waiting).
bool device_input_waiting(Editor& ed);
// The wait of a loop that takes the display's keys beside the keyboard's (or, with device input
// off, waits for a key while the display is open): with no time-out while the display can say
// when input comes and none has (it also ends when bytes for the display can go out), else one
// polling pass. True when a key waits.
bool wait_for_key_or_device(Editor& ed);
// Reads one event from the display and keeps it as the last one; the key it stands for, no key
// for none. Takes the loop step like the keyboard reader; a scroll or a
// routing key moves the column and shows the line again (a scroll past the line's end gives
// Down and column 0). A braille-key event sets *braille_pattern (>= 0); *complete says an
// event was read.
Key read_device_key(Editor& ed, bool* complete, int* braille_pattern);
// The display's key on a screen of commands typed on the keyboard (settings, output): a
// function, cursor or editing key, Enter, Esc or Tab is read like read_device_key reads it and
// sets *taken; any other event is read and dropped.
Key read_command_device_key(Editor& ed, bool* taken);
// True when the last event was a routing key, which has already moved the column.
bool device_routing_event(const Editor& ed);
// True when the last event was braille keys other than the two single keys.
bool device_braille_event(const Editor& ed);
// The last event is forgotten after each key.
void device_forget_event(Editor& ed);
// Drops what the display has sent.
void drain_device_input(Editor& ed);

// Device help of the current screen mode: step 0 its first line, 2 the next line, 1 browsing
// with the cursor keys until another key. Each line is shown as guide 0.
void show_device_help(Editor& ed, int step);
// The position report on the display: the line's start and " P%dL%dC%d", until a key.
void device_position_report(Editor& ed);

// A lost link is noticed: the display closed itself when its device went away or its server
// ended. A serial display's link goes off (settings R opens it again); the braille server's
// stays set on and is sought again (seek_lost_link). The user is told on the notice row. True
// when the loss was noticed now.
bool notice_link_loss(Editor& ed);
// Looks at an open link (a screen that does not wait on the display learns of a loss so) and
// notices a loss as notice_link_loss does.
void check_device_link(Editor& ed);
// Seconds between two tries to reach a lost braille server.
inline constexpr int kLinkRetrySeconds = 2;
// While the braille server is sought: waits for a key until the next try is due, then tries.
// The wait is a timer, so an idle editor wakes only for the tries. True when the link is back
// (the user is told; the caller redraws the screen); false when a key waits or the try failed.
bool seek_lost_link(Editor& ed);

// Opens the display with the device settings (path, cells, header variant). 0 when it is
// open; the flags are the caller's. An open link is left as it is.
int open_device_link(Editor& ed);
// The settings screen. R: opens the link if it is closed; on success the link and device input
// go on and a second's pause follows. Returns whether the link is open now.
bool device_link_switch_on(Editor& ed);
// r: the closing guide, a second's pause and the link closed, if it was open; the link and
// device input are off afterwards.
void device_link_switch_off(Editor& ed);
// T: device input on, only while the link is open. Returns whether it is on now.
bool device_input_switch_on(Editor& ed);
// t: device input off.
void device_input_switch_off(Editor& ed);
// The end of the run: an empty line, the closing guide, a second's pause, and the link closed.
void close_device_link(Editor& ed);

}  // namespace hapto

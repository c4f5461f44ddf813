#pragma once
#include <cstdint>
#include <string>

#include "common/screen_mode.hh"

namespace hapto {

// Which way the search screen is to search: set by the key that ends the pattern or starts the
// search, taken by the search screen.
enum class SearchDirection : uint8_t { kNone, kForward, kBackward };

// Values shared by the screen-mode loop and the screens.
struct LoopState {
  int16_t screen_mode = mode::kEdit;
  int16_t previous_mode = 0;
  int16_t help_request = 0;
  int16_t search_pass = 0;
  SearchDirection search_direction = SearchDirection::kNone;
  uint8_t pending_settings_key = 0;
  // A notice is on the notice row: the next key of the edit screen or the line editor clears it.
  bool notice_shown = false;
  // A notice the edit screen shows once it has drawn itself again (a save's outcome), so that
  // the notices of its own redraw come first; 0 = none.
  int16_t pending_notice = 0;
  std::string pending_notice_arg;  // its %s, when it has one
  // A guide the braille display shows once the line is on it again (after an undo), with its
  // suffix; 0 = none.
  int16_t pending_guide = 0;
  std::string pending_guide_suffix;
  // The screens run under the screen loop, which finishes what a screen left to do after the
  // next one has drawn its frame: the line editor's Tab then answers before the rest of the
  // document moves (see line_editor.hh).
  bool answer_first = false;
  // The line editor's way out is recorded and not yet done: the edit screen does it once its
  // frame is out, before it reads a key; any other screen first.
  bool way_out_pending = false;
};

}  // namespace hapto

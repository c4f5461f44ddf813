#include "translate/event_chord.hh"

namespace hapto {

void EventChord::press(uint8_t keys) {
  held_ |= keys;
  chord_ |= keys;
}

bool EventChord::release(uint8_t keys) {
  // A release of a key not held (pressed before the chord was looked for) ends nothing.
  if ((held_ & keys) == 0) return false;
  held_ &= static_cast<uint8_t>(~keys);
  return held_ == 0 && chord_ != 0;
}

}  // namespace hapto

#pragma once
#include <cstdint>

namespace hapto {

// A six-key chord from key events: the set of dot keys (and the space bar) pressed while any of
// them is held, complete when the last one is released. Presses of a key already down (a
// repeat, or a second press without its release) change nothing.
class EventChord {
 public:
  // The space bar's bit beside the six dots.
  static constexpr uint8_t kSpace = 0x40;

  void press(uint8_t keys);
  // True when this release let go of the last held key of a chord under way.
  bool release(uint8_t keys);
  // The dots of the chord (bits 0-5: dots 1-6), and whether the space bar was in it.
  uint8_t dots() const { return chord_ & 0x3F; }
  bool space() const { return (chord_ & kSpace) != 0; }
  bool under_way() const { return chord_ != 0; }
  uint8_t held() const { return held_; }
  void clear() { held_ = chord_ = 0; }

 private:
  uint8_t held_ = 0;
  uint8_t chord_ = 0;
};

}  // namespace hapto

#pragma once
#include <cstdint>

#include "common/key.hh"
#include "translate/dictionary.hh"

namespace hapto {

// What braille key entry needs from the editor around it.
class KeyEntryHost {
 public:
  virtual ~KeyEntryHost() = default;
  // The keyboard reader: waits for a key; switches screen modes on function keys.
  virtual Key keyboard_reader() = 0;
  // True when a key is waiting; never waits.
  virtual bool key_waiting() = 0;
  // One polling pass: waits at most about 1 ms for input, true when a key is waiting.
  virtual bool poll_pass() = 0;
  // Waits for input as long as max_passes polling passes would (negative: with no limit) and
  // returns how many passes the wait stood for, at least 1; *key tells whether a key waits.
  // Without a faster way this is one polling pass.
  virtual int64_t wait_passes(int64_t max_passes, bool* key) {
    (void)max_passes;
    *key = poll_pass();
    return 1;
  }
  virtual int16_t screen_mode() = 0;
  virtual int key_entry_mode() = 0;
  virtual int32_t chord_timeout() = 0;
  // Device edition: the display is open with its input on, so it is polled beside the keyboard
  // also when cell codes are typed.
  virtual bool device_polled() { return false; }
  // Device edition: the wait between two looks at the keyboard and the display, with no
  // time-out where the display can say when input comes. Without that, one polling pass.
  virtual bool wait_for_input() { return poll_pass(); }
  // Device edition: received bytes waiting on the braille display link.
  virtual bool device_input_waiting() { return false; }
  // Device edition: reads one device packet. Returns the key it stands for; sets *complete
  // when a whole packet arrived and *braille_pattern (>= 0) for a braille-key packet.
  virtual Key read_device_key(bool* complete, int* braille_pattern) {
    *complete = false;
    *braille_pattern = -1;
    return {};
  }
  // Device edition: the last packet from the device was a braille-key packet.
  virtual bool last_packet_was_braille() { return false; }
  // True when the keyboard reports the releases of character keys (the terminal's key
  // events): a chord then ends when its last key is released, with no time-out.
  virtual bool key_events() { return false; }
  // While wanted, releases come out of keyboard_reader() as the key KeyName::kKeyUp;
  // take_key_up() then gives the released character (-1: none).
  virtual void want_key_ups(bool on) { (void)on; }
  virtual int take_key_up() { return -1; }
  // Key entry mode 3: the dot keys' presses and releases come from the keyboard's device, the
  // terminal still gives every other key. next_device_key() never waits: the character of the
  // next dot key event, -1 when none.
  virtual bool dot_device() { return false; }
  virtual int next_device_key(bool* press) {
    (void)press;
    return -1;
  }
  virtual bool device_keys_held() { return false; }
  // Waits with no time-out for a key or for the device; true when a key waits.
  virtual bool wait_key_or_dots() { return poll_pass(); }
};

// State of braille key entry kept across calls.
struct KeyEntryState {
  uint8_t pending_pattern = 0;
  uint8_t last_pattern = 0;
  uint8_t last_code = 0;
  // Outputs of the last call.
  uint8_t entered_cell = 0;
  uint8_t end_key = 0;
};

// Reads one braille cell (typed code or six-key chord). Returns '.' when a cell was entered,
// no key when only the outputs matter, or another key for the caller.
Key read_cell_key(KeyEntryState& st, const Dictionaries& d, KeyEntryHost& host);

}  // namespace hapto

#include "translate/key_entry.hh"

#include <algorithm>
#include <bit>

#include "common/constants.hh"
#include "common/screen_mode.hh"
#include "translate/event_chord.hh"

namespace hapto {

namespace {

bool writes_braille(int16_t screen_mode) {
  return screen_mode == mode::kLineEditor || screen_mode == mode::kSearch;
}

// The next key of the keyboard or of the display. The display's braille keys give the cell
// code of their pattern, as if it had been typed; *display_key says that another key of the
// display gave the key.
Key typed_or_device_key(const Dictionaries& d, KeyEntryHost& host, bool* display_key) {
  *display_key = false;
  if (!host.device_polled()) return host.keyboard_reader();
  for (;;) {
    if (host.key_waiting()) return host.keyboard_reader();
    if (host.device_input_waiting()) {
      bool complete = false;
      int pattern = -1;
      const Key k = host.read_device_key(&complete, &pattern);
      if (complete && pattern >= 0) {
        return Key::character(cell_of_pattern(d, static_cast<uint8_t>(pattern)));
      }
      if (complete) {
        *display_key = true;
        return k;
      }
    }
    if (!host.device_polled()) return host.keyboard_reader();
    host.wait_for_input();
  }
}

// Key entry mode 0: the user types the cell code characters themselves.
Key read_typed_cell(KeyEntryState& st, const Dictionaries& d, KeyEntryHost& host) {
  Key key;
  bool display_key = false;
  if (st.pending_pattern != 0 && host.last_packet_was_braille()) {
    // Braille keys on the display that opened the line editor: their cell comes first.
    key = Key::character(cell_of_pattern(d, st.pending_pattern));
    st.pending_pattern = 0;
  } else {
    key = typed_or_device_key(d, host, &display_key);
  }
  if (!writes_braille(host.screen_mode()) || !key.is_character()) return key;
  int k = key.character();
  // The display's character keys ('/' the position report, '*' the line) stay keys: the
  // display writes cells with its braille keys only, and its space key enters the blank.
  if (display_key && k != ' ') return key;
  if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
  if (k >= 0x20 && k <= 0x5F) {
    st.entered_cell = static_cast<uint8_t>(k);
    if (k != 0x20) return Key::character('.');
  }
  return Key::character(static_cast<uint8_t>(k));
}

// The chord's cell becomes the entered cell (the last one again for '.' without dots); a blank
// or a break key that ended it is the end key.
int finish_chord(KeyEntryState& st, const Dictionaries& d, int result, uint8_t chord) {
  if (result == '.' && chord == 0) {
    st.entered_cell = st.last_code;
    return '.';
  }
  if (chord != 0) {
    if (chord != st.last_pattern) {
      st.last_pattern = chord;
      st.last_code = cell_of_pattern(d, chord);
    }
    st.entered_cell = st.last_code;
  }
  if (result == ' ' || result == '\r' || result == '\n') {
    st.end_key = static_cast<uint8_t>(result);
    result = 0;
  }
  return result;
}

// A key read: a character into result, another key into named.
void take_key(const Key& k, int& result, Key& named) {
  if (k.is_character()) {
    result = k.character();
  } else if (!k.none()) {
    named = k;
  }
}

// Key entry modes 1 and 2: one dot per key, collected into a chord.
Key read_chord(KeyEntryState& st, const Dictionaries& d, KeyEntryHost& host) {
  const int mode = host.key_entry_mode();
  const int64_t timeout = host.chord_timeout();
  Key named;  // a key that is no character ends the chord and goes to the caller
  int result = 0;
  uint8_t chord = 0;
  bool dots_seen = false;
  int64_t passes = 0;

  if (st.pending_pattern != 0) {
    chord = st.pending_pattern;
    dots_seen = true;
    if (host.last_packet_was_braille()) result = '.';
  }
  st.pending_pattern = 0;

  while (result == 0) {
    // Passes only count toward the time-out while a chord is under way; until then the wait
    // needs no limit, and with one it needs none shorter than the rest of the time-out.
    const bool counting = timeout != 0 && (dots_seen || chord != 0);
    const int64_t limit = counting && timeout > passes ? timeout - passes : -1;
    bool key = false;
    const int64_t waited = host.wait_passes(limit, &key);
    if (key) take_key(host.keyboard_reader(), result, named);
    if (named.is(KeyName::kRedraw)) {
      // Not a key: the dots pressed so far stay pending for the chord to go on after it.
      st.pending_pattern = chord;
      return named;
    }
    if (host.device_input_waiting()) {
      bool complete = false;
      int pattern = -1;
      const Key device_key = host.read_device_key(&complete, &pattern);
      // Only a whole packet answers: a keyboard key of the same pass is not lost to a packet
      // still on its way.
      if (complete) {
        result = 0;
        named = Key();
        take_key(device_key, result, named);
        if (pattern >= 0) chord = static_cast<uint8_t>(pattern & 0x3F);
        break;
      }
    }
    result = key_lookup(d, static_cast<uint8_t>(result), mode, st.pending_pattern);
    // Key records can turn keys into the arrow keys.
    if (result >= 0x1C && result <= 0x1F) {
      static constexpr KeyName kArrows[] = {KeyName::kUp, KeyName::kDown, KeyName::kLeft,
                                            KeyName::kRight};
      named = Key::named(kArrows[result - 0x1C]);
    }
    if (!writes_braille(host.screen_mode()) || !named.none()) break;
    if (chord != 0) dots_seen = true;
    if (timeout != 0 && dots_seen) {
      passes += waited;
      if (passes == timeout) result = '.';
    }
    if (result == '0') {
      // A key mapped to "0" that is no dot key leaves nothing pending: it empties the chord.
      // The time-out then waits for new dots instead of entering the last cell again.
      if (st.pending_pattern == 0) {
        chord = 0;
        dots_seen = false;
      }
      if ((st.pending_pattern & chord) == 0) {
        chord |= st.pending_pattern;
        st.pending_pattern = 0;
        // The chord ends a little sooner the more dots it has.
        passes = (timeout / 10) * std::max(3, std::popcount(chord));
      } else if (timeout > 0) {
        result = '.';  // the same dot again ends the chord and starts the next one
      }
      if (result != '.') result = 0;
    }
  }

  result = finish_chord(st, d, result, chord);
  return named.none() ? Key::character(static_cast<uint8_t>(result)) : named;
}

// The keys a character stands for in a chord: its dots, the space bar, or none.
uint8_t chord_keys_of(const Dictionaries& d, int mode, int c) {
  if (c == ' ') return EventChord::kSpace;
  uint8_t dots = 0;
  if (c > 0 && c < 0x100 && key_lookup(d, static_cast<uint8_t>(c), mode, dots) == '0') {
    return static_cast<uint8_t>(dots & 0x3F);
  }
  return 0;
}

// What a chord read from key events gives the caller: a key that ended it, or the character
// (key records can turn keys into the arrow keys).
Key chord_result(int result, const Key& named) {
  if (!named.none()) return named;
  if (result >= 0x1C && result <= 0x1F) {
    static constexpr KeyName kArrows[] = {KeyName::kUp, KeyName::kDown, KeyName::kLeft,
                                          KeyName::kRight};
    return Key::named(kArrows[result - 0x1C]);
  }
  return Key::character(static_cast<uint8_t>(result));
}

// A chord from key events: written when its last key is released, however long it was held.
// A blank is the space bar (alone, or with dots: the cell and then a blank).
Key read_event_chord(KeyEntryState& st, const Dictionaries& d, KeyEntryHost& host) {
  const int mode = host.key_entry_mode();
  EventChord chord;
  // A dot key of the screen that opened the line editor is down already.
  chord.press(st.pending_pattern);
  st.pending_pattern = 0;
  host.want_key_ups(true);
  int result = 0;
  Key named;  // a key that is no character ends the chord and goes to the caller
  for (;;) {
    const Key k = host.keyboard_reader();
    if (k.is(KeyName::kKeyUp)) {
      if (chord.release(chord_keys_of(d, mode, host.take_key_up()))) break;
      continue;
    }
    if (k.is(KeyName::kRedraw)) {
      st.pending_pattern = chord.dots();  // the chord goes on after the redraw
      host.want_key_ups(false);
      return k;
    }
    const uint8_t keys = k.is_character() ? chord_keys_of(d, mode, k.character()) : 0;
    if (keys == 0 || !writes_braille(host.screen_mode())) {
      // Any other key keeps its meaning.
      if (k.is_character()) {
        result = key_lookup(d, k.character(), mode, st.pending_pattern);
      } else {
        named = k;
      }
      break;
    }
    chord.press(keys);
  }
  host.want_key_ups(false);
  if (result == 0 && chord.space()) result = ' ';
  if (result == 0 && chord.dots() != 0) result = '.';
  return chord_result(finish_chord(st, d, result, chord.dots()), named);
}

// The device's dot key events into the chord; true when it is complete (no dot key is down).
bool take_device_keys(EventChord& chord, const Dictionaries& d, KeyEntryHost& host) {
  bool press = false;
  for (int c = host.next_device_key(&press); c >= 0; c = host.next_device_key(&press)) {
    const uint8_t keys = chord_keys_of(d, 1, c);
    if (press) {
      chord.press(keys);
    } else if (chord.release(keys)) {
      return true;
    }
  }
  // The key that opened the line editor may have gone up before its release was looked for.
  return chord.under_way() && !host.device_keys_held();
}

// Key entry mode 3: the chord from the keyboard's device, the terminal's copies of the dot
// keys ignored, its other keys with their meaning.
Key read_device_chord(KeyEntryState& st, const Dictionaries& d, KeyEntryHost& host) {
  EventChord chord;
  chord.press(st.pending_pattern);
  st.pending_pattern = 0;
  host.want_key_ups(true);
  int result = 0;
  Key named;
  for (;;) {
    if (take_device_keys(chord, d, host)) break;
    if (!host.key_waiting() && !host.wait_key_or_dots()) continue;
    const Key k = host.keyboard_reader();
    if (k.is(KeyName::kRedraw)) {
      st.pending_pattern = chord.dots();
      host.want_key_ups(false);
      return k;
    }
    if (k.is_character() && chord_keys_of(d, 1, k.character()) != 0 &&
        writes_braille(host.screen_mode())) {
      continue;
    }
    if (k.is_character()) {
      result = key_lookup(d, k.character(), 1, st.pending_pattern);
    } else {
      named = k;
    }
    break;
  }
  host.want_key_ups(false);
  if (result == 0 && chord.space()) result = ' ';
  if (result == 0 && chord.dots() != 0) result = '.';
  return chord_result(finish_chord(st, d, result, chord.dots()), named);
}

}  // namespace

Key read_cell_key(KeyEntryState& st, const Dictionaries& d, KeyEntryHost& host) {
  st.entered_cell = 0;
  st.end_key = 0;
  if (host.key_entry_mode() == 0) return read_typed_cell(st, d, host);
  if (host.key_events() && !host.device_polled() && writes_braille(host.screen_mode())) {
    return read_event_chord(st, d, host);
  }
  if (host.dot_device() && !host.device_polled() && writes_braille(host.screen_mode())) {
    return read_device_chord(st, d, host);
  }
  return read_chord(st, d, host);
}

}  // namespace hapto

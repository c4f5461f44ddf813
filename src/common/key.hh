#pragma once
#include <cstdint>
#include <string_view>

#include "common/constants.hh"

namespace hapto {

// The keys that are no character, each with Ctrl where it has a form of its own with it.
enum class KeyName : uint8_t {
  kNone,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  kBackspace,
  // No key at all: the terminal changed its size and the current screen is to be drawn again.
  kRedraw,
  // No key either: a character key went up (key events on); the key entry reader asks which.
  kKeyUp,
};

// What a key did, where the keyboard reports it (the terminal's key events, an input device).
enum class KeyEvent : uint8_t { kPress, kRepeat, kRelease };

// One key as the editor reads it: a character byte (in the terminal's encoding; control
// characters such as Enter, Esc and Tab included), or a named key with its modifier.
class Key {
 public:
  constexpr Key() = default;
  static constexpr Key character(uint8_t c) { return Key(c, KeyName::kNone, false); }
  static constexpr Key named(KeyName n, bool ctrl = false) { return Key(0, n, ctrl); }
  // The key of a PC scan code (the keyboard's extended-key form); no key for an unknown code.
  static Key of_scan_code(uint8_t code);

  constexpr bool is_character() const { return name_ == KeyName::kNone && char_ != 0; }
  constexpr bool none() const { return name_ == KeyName::kNone && char_ == 0; }
  constexpr uint8_t character() const { return char_; }
  constexpr KeyName name() const { return name_; }
  constexpr bool ctrl() const { return ctrl_; }
  constexpr bool is(KeyName n, bool ctrl = false) const { return name_ == n && ctrl_ == ctrl; }
  // The PC scan code of a named key; 0 for a character or no key.
  uint8_t scan_code() const;
  // The key's name as the key table spells it ("Ctrl+Left", "F2"); a character's is empty.
  std::string_view text() const;

  constexpr bool operator==(const Key&) const = default;

 private:
  constexpr Key(uint8_t c, KeyName n, bool ctrl) : char_(c), name_(n), ctrl_(ctrl) {}
  uint8_t char_ = 0;
  KeyName name_ = KeyName::kNone;
  bool ctrl_ = false;
};

// The character keys the screens take by name.
namespace keys {
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kLineFeed = 0x0A;  // Ctrl+Enter: a page break
inline constexpr uint8_t kEnter = 0x0D;
inline constexpr uint8_t kCtrlQ = 0x11;
inline constexpr uint8_t kCtrlY = 0x19;
inline constexpr uint8_t kCtrlZ = 0x1A;
inline constexpr uint8_t kEsc = 0x1B;
}  // namespace keys

}  // namespace hapto

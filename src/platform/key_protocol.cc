#include "platform/key_protocol.hh"

namespace hapto {
namespace {

// The fields of ESC [ code:shifted:base ; modifiers:event ; text u (all but code optional).
struct Fields {
  uint32_t code = 0;
  uint32_t shifted = 0;
  int modifiers = 1;
  int event = 1;
};

// Reads the fields; false when a byte is no digit, ":" or ";" or a number runs too long.
bool parse_fields(std::string_view params, Fields* f) {
  uint32_t value[2][3] = {{0, 0, 0}, {1, 1, 0}};
  bool given[2][3] = {};
  int field = 0;
  int sub = 0;
  for (char c : params) {
    if (c == ';') {
      ++field;
      sub = 0;
    } else if (c == ':') {
      ++sub;
    } else if (c >= '0' && c <= '9') {
      if (field > 1 || sub > 2) continue;  // the text field: not needed
      uint32_t& v = value[field][sub];
      if (!given[field][sub]) v = 0;
      given[field][sub] = true;
      if (v > 0x10FFFF) return false;
      v = v * 10 + static_cast<uint32_t>(c - '0');
    } else {
      return false;
    }
  }
  f->code = value[0][0];
  f->shifted = given[0][1] ? value[0][1] : 0;
  f->modifiers = static_cast<int>(value[1][0] == 0 ? 1 : value[1][0]);
  f->event = static_cast<int>(value[1][1]);
  return true;
}

// The modifier field is 1 + bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Super, 64 Caps Lock, 128 Num Lock.
constexpr int kShift = 1, kCtrl = 4;

KeyEvent event_of(int e) {
  if (e == 2) return KeyEvent::kRepeat;
  if (e == 3) return KeyEvent::kRelease;
  return KeyEvent::kPress;
}

// The keypad and the other keys the protocol numbers in the private use area.
Key private_use_key(uint32_t code) {
  static constexpr char kKeypadText[] = "0123456789./*-+\r=,";
  if (code >= 57399 && code <= 57416) return Key::character(kKeypadText[code - 57399]);
  static constexpr KeyName kKeypadNamed[] = {
      KeyName::kLeft, KeyName::kRight, KeyName::kUp,  KeyName::kDown, KeyName::kPgUp,
      KeyName::kPgDn, KeyName::kHome,  KeyName::kEnd, KeyName::kIns,  KeyName::kDel};
  if (code >= 57417 && code <= 57426) return Key::named(kKeypadNamed[code - 57417]);
  return Key();  // modifier keys alone, media keys, F13 and up
}

// The key of ESC [ code ... u.
ProtocolForm code_key(const Fields& f, KeyStroke* out) {
  const int mods = f.modifiers - 1;
  const bool ctrl = (mods & kCtrl) != 0;
  const bool shift = (mods & kShift) != 0;
  uint32_t code = f.code;
  if (code == 13) {
    out->key = Key::character(ctrl ? keys::kLineFeed : keys::kEnter);
  } else if (code == 9 || code == 27) {
    out->key = Key::character(static_cast<uint8_t>(code));
  } else if (code == 127 || code == 8) {
    out->key = Key::character(0x08);  // the reader's Backspace, as the legacy form gives it
  } else if (code >= 57344 && code <= 63743) {
    out->key = private_use_key(code);
  } else if (code >= 32 && code != 127) {
    if (shift && f.shifted != 0) {
      code = f.shifted;
    } else if (shift && code >= 'a' && code <= 'z') {
      code -= 'a' - 'A';
    }
    if (ctrl) {
      // Ctrl with a letter is its control character; with anything else the key itself.
      const uint32_t lower = code | 0x20;
      if (lower >= 'a' && lower <= 'z') code = lower & 0x1F;
      if (code == ' ') return ProtocolForm::kIgnored;  // Ctrl+Space: no key of ours
    }
    if (code < 0x80) {
      out->key = Key::character(static_cast<uint8_t>(code));
    } else if (code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
      out->text = code;
    }
  }
  return out->key.none() && out->text == 0 ? ProtocolForm::kIgnored : ProtocolForm::kStroke;
}

bool is_protocol(std::string_view params, uint8_t final) {
  if (final == 'u') return true;
  return params.find(':') != std::string_view::npos;
}

}  // namespace

ProtocolForm decode_protocol(std::string_view params, uint8_t final, LegacyLookUp legacy,
                             KeyStroke* out) {
  *out = KeyStroke();
  if (!params.empty() && params.front() == '?') {
    if (final == 'u') return ProtocolForm::kFlagsReply;
    if (final == 'c') return ProtocolForm::kAttributes;
    return ProtocolForm::kNotProtocol;
  }
  if (!is_protocol(params, final)) return ProtocolForm::kNotProtocol;
  Fields f;
  if (!parse_fields(params, &f)) return ProtocolForm::kIgnored;
  out->event = event_of(f.event);
  if (final == 'u') return code_key(f, out);
  // A legacy form with the event type: ESC [ 1 ; m:e A, ESC [ n ; m:e ~.
  const bool ctrl = ((f.modifiers - 1) & kCtrl) != 0;
  const int number = final == '~' ? static_cast<int>(f.code) : 0;
  if (final != '~' && f.code > 1) return ProtocolForm::kIgnored;
  out->key = legacy(final, number, ctrl);
  return out->key.none() ? ProtocolForm::kIgnored : ProtocolForm::kStroke;
}

}  // namespace hapto

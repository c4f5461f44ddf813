#include "platform/key_decoder.hh"

#include "common/constants.hh"
#include "common/key.hh"
#include "platform/key_protocol.hh"

namespace hapto {
namespace {

// Which introducer a form follows: ESC [ (CSI), ESC O (SS3), or the Linux console's ESC [ [.
enum : uint8_t { kCsi = 1, kSs3 = 2, kLinux = 4 };

struct KeyForm {
  uint8_t intro;
  uint8_t final;   // final byte; "~" for the numbered VT220 forms
  uint8_t number;  // first parameter of a "~" form, 0 for the lettered forms
  Key plain;
  Key ctrl;  // with Ctrl; no key when the key has no Ctrl form of its own
};

// Every key the editor tests, in the forms xterm, VT220, rxvt, tmux and the Linux console send.
// Modifier parameters (ESC [1;5A) are read separately: Ctrl picks the ctrl column, any other
// modifier gives the plain key.
constexpr KeyForm kForms[] = {
    // Cursor keys, normal (ESC [ A) and application mode (ESC O A).
    {kCsi | kSs3, 'A', 0, Key::named(KeyName::kUp), Key::named(KeyName::kUp, true)},
    {kCsi | kSs3, 'B', 0, Key::named(KeyName::kDown), Key::named(KeyName::kDown, true)},
    {kCsi | kSs3, 'C', 0, Key::named(KeyName::kRight), Key::named(KeyName::kRight, true)},
    {kCsi | kSs3, 'D', 0, Key::named(KeyName::kLeft), Key::named(KeyName::kLeft, true)},
    {kCsi | kSs3, 'H', 0, Key::named(KeyName::kHome), Key::named(KeyName::kHome, true)},
    {kCsi | kSs3, 'F', 0, Key::named(KeyName::kEnd), Key::named(KeyName::kEnd, true)},
    // F1-F4 as VT100 PF keys (ESC O P), and with modifiers (ESC [1;5P).
    {kCsi | kSs3, 'P', 0, Key::named(KeyName::kF1), Key()},
    {kCsi | kSs3, 'Q', 0, Key::named(KeyName::kF2), Key()},
    {kCsi | kSs3, 'R', 0, Key::named(KeyName::kF3), Key()},
    {kCsi | kSs3, 'S', 0, Key::named(KeyName::kF4), Key()},
    // rxvt: Shift+cursor as ESC [ a, Ctrl+cursor as ESC O a.
    {kCsi, 'a', 0, Key::named(KeyName::kUp), Key()},
    {kCsi, 'b', 0, Key::named(KeyName::kDown), Key()},
    {kCsi, 'c', 0, Key::named(KeyName::kRight), Key()},
    {kCsi, 'd', 0, Key::named(KeyName::kLeft), Key()},
    {kSs3, 'a', 0, Key::named(KeyName::kUp, true), Key()},
    {kSs3, 'b', 0, Key::named(KeyName::kDown, true), Key()},
    {kSs3, 'c', 0, Key::named(KeyName::kRight, true), Key()},
    {kSs3, 'd', 0, Key::named(KeyName::kLeft, true), Key()},
    // Shift+Tab is a Tab.
    {kCsi, 'Z', 0, Key::character(0x09), Key()},
    // The keypad in application mode sends its characters as SS3 forms.
    {kSs3, 'M', 0, Key::character(0x0D), Key()},
    {kSs3, 'X', 0, Key::character('='), Key()},
    {kSs3, 'j', 0, Key::character('*'), Key()},
    {kSs3, 'k', 0, Key::character('+'), Key()},
    {kSs3, 'l', 0, Key::character(','), Key()},
    {kSs3, 'm', 0, Key::character('-'), Key()},
    {kSs3, 'n', 0, Key::character('.'), Key()},
    {kSs3, 'o', 0, Key::character('/'), Key()},
    {kSs3, 'p', 0, Key::character('0'), Key()},
    {kSs3, 'q', 0, Key::character('1'), Key()},
    {kSs3, 'r', 0, Key::character('2'), Key()},
    {kSs3, 's', 0, Key::character('3'), Key()},
    {kSs3, 't', 0, Key::character('4'), Key()},
    {kSs3, 'u', 0, Key::character('5'), Key()},
    {kSs3, 'v', 0, Key::character('6'), Key()},
    {kSs3, 'w', 0, Key::character('7'), Key()},
    {kSs3, 'x', 0, Key::character('8'), Key()},
    {kSs3, 'y', 0, Key::character('9'), Key()},
    // VT220 editing and function keys: ESC [ n ~ (rxvt ends them with ^ for Ctrl, $ for
    // Shift, @ for both). 1/4 are Home/End in tmux and VT220, 7/8 in rxvt.
    {kCsi, '~', 1, Key::named(KeyName::kHome), Key::named(KeyName::kHome, true)},
    {kCsi, '~', 2, Key::named(KeyName::kIns), Key()},
    {kCsi, '~', 3, Key::named(KeyName::kDel), Key::named(KeyName::kDel, true)},
    {kCsi, '~', 4, Key::named(KeyName::kEnd), Key::named(KeyName::kEnd, true)},
    {kCsi, '~', 5, Key::named(KeyName::kPgUp), Key::named(KeyName::kPgUp, true)},
    {kCsi, '~', 6, Key::named(KeyName::kPgDn), Key::named(KeyName::kPgDn, true)},
    {kCsi, '~', 7, Key::named(KeyName::kHome), Key::named(KeyName::kHome, true)},
    {kCsi, '~', 8, Key::named(KeyName::kEnd), Key::named(KeyName::kEnd, true)},
    {kCsi, '~', 11, Key::named(KeyName::kF1), Key()},
    {kCsi, '~', 12, Key::named(KeyName::kF2), Key()},
    {kCsi, '~', 13, Key::named(KeyName::kF3), Key()},
    {kCsi, '~', 14, Key::named(KeyName::kF4), Key()},
    {kCsi, '~', 15, Key::named(KeyName::kF5), Key()},
    {kCsi, '~', 17, Key::named(KeyName::kF6), Key()},
    {kCsi, '~', 18, Key::named(KeyName::kF7), Key()},
    {kCsi, '~', 19, Key::named(KeyName::kF8), Key()},
    {kCsi, '~', 20, Key::named(KeyName::kF9), Key()},
    {kCsi, '~', 21, Key::named(KeyName::kF10), Key()},
    // Linux console F1-F5: ESC [ [ A..E.
    {kLinux, 'A', 0, Key::named(KeyName::kF1), Key()},
    {kLinux, 'B', 0, Key::named(KeyName::kF2), Key()},
    {kLinux, 'C', 0, Key::named(KeyName::kF3), Key()},
    {kLinux, 'D', 0, Key::named(KeyName::kF4), Key()},
    {kLinux, 'E', 0, Key::named(KeyName::kF5), Key()},
};

// The key of a finished sequence, no key when no form matches.
Key look_up(uint8_t intro, uint8_t final, int number, bool ctrl) {
  for (const KeyForm& f : kForms) {
    if ((f.intro & intro) && f.final == final && f.number == number) {
      return (ctrl && !f.ctrl.none()) ? f.ctrl : f.plain;
    }
  }
  return Key();
}

// The protocol's legacy forms are CSI forms.
Key legacy_csi(uint8_t final, int number, bool ctrl) {
  return look_up(kCsi, final, number, ctrl);
}

// An xterm modifier parameter is 1 + a bit set (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
bool has_ctrl(int modifier) {
  return modifier >= 2 && ((modifier - 1) & 4) != 0;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) feed(static_cast<uint8_t>(c));
}

void KeyDecoder::feed(uint8_t byte) {
  switch (state_) {
    case State::kGround:
      ground(byte);
      return;
    case State::kEsc:
      after_escape(byte);
      return;
    case State::kEscEsc:
      // ESC ESC [ ... is rxvt's Alt+key: the key alone. Otherwise the first ESC was a key.
      if (byte == '[') {
        start_sequence(State::kCsi);
      } else if (byte == 'O') {
        start_sequence(State::kSs3);
      } else {
        emit_key(Key::character(0x1B));
        state_ = State::kEsc;
        feed(byte);
      }
      return;
    case State::kCsi:
    case State::kSs3:
      in_sequence(byte);
      return;
    case State::kLinuxFn:
      if (byte >= 0x40 && byte <= 0x7E) {
        emit_key(look_up(kLinux, byte, 0, false));
        state_ = State::kGround;
      } else {
        state_ = State::kGround;
        ground(byte);
      }
      return;
    case State::kString:
      string_body_ = true;
      if (byte == 0x07) state_ = State::kGround;  // BEL ends it
      if (byte == 0x1B) state_ = State::kStringEsc;
      return;
    case State::kStringEsc:
      if (byte == '\\') {
        state_ = State::kGround;  // ESC \ ends it
      } else {
        // Broken off by a new sequence.
        state_ = State::kEsc;
        feed(byte);
      }
      return;
  }
}

// The byte after an ESC.
void KeyDecoder::after_escape(uint8_t byte) {
  if (byte == '[') {
    start_sequence(State::kCsi);
  } else if (byte == 'O') {
    start_sequence(State::kSs3);
  } else if (byte == 0x1B) {
    state_ = State::kEscEsc;
  } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
    // A terminal's string reply (a title, a colour, a clipboard): never keys.
    string_intro_ = byte;
    string_body_ = false;
    state_ = State::kString;
  } else {
    // Esc followed by an ordinary key (Alt+key sends this): both keys, in order.
    emit_key(Key::character(0x1B));
    state_ = State::kGround;
    ground(byte);
  }
}

// A byte inside an ESC [ or ESC O sequence.
void KeyDecoder::in_sequence(uint8_t byte) {
  if (state_ == State::kCsi && byte == '[' && param_len_ == 0 && !malformed_) {
    state_ = State::kLinuxFn;
  } else if (byte >= 0x30 && byte <= 0x3F) {
    if (param_len_ < kMaxParams) {
      params_[param_len_++] = static_cast<char>(byte);
    } else {
      malformed_ = true;
    }
  } else if (byte == '$' && state_ == State::kCsi) {
    finish(byte);  // rxvt's Shift form ESC [ 2 $ ends here
  } else if (byte >= 0x20 && byte <= 0x2F) {
    malformed_ = true;  // intermediate bytes: no key of ours
  } else if (byte >= 0x40 && byte <= 0x7E) {
    finish(byte);
  } else if (byte == 0x1B) {
    state_ = State::kEsc;  // broken off by a new sequence
  } else {
    // A control or 8-bit byte inside a sequence breaks it off; the byte is a key.
    state_ = State::kGround;
    ground(byte);
  }
}

void KeyDecoder::timeout() {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscEsc:
      emit_key(Key::character(0x1B));
      [[fallthrough]];
    case State::kEsc:
      emit_key(Key::character(0x1B));
      break;
    case State::kCsi:
    case State::kSs3:
      // Esc and then "[" or "O" typed on their own; anything longer was a broken sequence.
      if (param_len_ == 0 && !malformed_) {
        emit_key(Key::character(0x1B));
        emit_key(Key::character(state_ == State::kCsi ? '[' : 'O'));
      }
      break;
    case State::kLinuxFn:
    case State::kStringEsc:
      break;
    case State::kString:
      // Alt and one of the intro keys, typed on their own.
      if (!string_body_) {
        emit_key(Key::character(0x1B));
        emit_key(Key::character(string_intro_));
      }
      break;
  }
  state_ = State::kGround;
}

int KeyDecoder::next_key() {
  if (out_.empty()) return -1;
  int k = out_.front();
  out_.pop_front();
  return k;
}

void KeyDecoder::ground(uint8_t byte) {
  if (byte == 0x1B) {
    state_ = State::kEsc;
  } else if (byte == 0x7F || byte == 0x08) {
    emit_key(Key::character(0x08));  // the reader's Backspace: BS, as a typed line takes it
  } else if (byte != 0) {
    // A raw 0 byte (Ctrl+Space) is dropped: the reader would take it for an extended key.
    emit_key(Key::character(byte));
  }
}

void KeyDecoder::start_sequence(State s) {
  state_ = s;
  param_len_ = 0;
  malformed_ = false;
}

void KeyDecoder::finish(uint8_t final) {
  State intro = state_;
  state_ = State::kGround;
  if (malformed_) return;
  if (intro == State::kCsi && finish_protocol(final)) return;
  // Up to two decimal parameters separated by ";"; anything else is not a key form.
  int p[2] = {0, 0};
  int count = 0;
  bool digits = false;
  for (int i = 0; i < param_len_; ++i) {
    char c = params_[i];
    if (c >= '0' && c <= '9') {
      if (count < 2 && p[count] < 1000) p[count] = p[count] * 10 + (c - '0');
      digits = true;
    } else if (c == ';') {
      ++count;
      digits = false;
    } else {
      return;  // private markers (?, <, =, >) and sub-parameters: reports, not keys
    }
  }
  if (digits || count > 0) ++count;
  if (count > 2) return;  // more parameters than any key form of ours
  Key key;
  if (intro == State::kCsi && (final == '~' || final == '^' || final == '$' || final == '@')) {
    bool ctrl = final == '^' || final == '@' || (count >= 2 && has_ctrl(p[1]));
    if (p[0] > 0) key = look_up(kCsi, '~', p[0], ctrl);
  } else {
    // Lettered forms: ESC [ 1 ; m X, or the modifier alone (ESC [ m X, ESC O m X).
    int modifier = count >= 2 ? p[1] : p[0];
    if (count >= 2 && p[0] > 1) return;
    key = look_up(intro == State::kCsi ? kCsi : kSs3, final, 0, has_ctrl(modifier));
  }
  emit_key(key);
}

bool KeyDecoder::finish_protocol(uint8_t final) {
  KeyStroke k;
  const std::string_view params(params_, static_cast<size_t>(param_len_));
  switch (decode_protocol(params, final, legacy_csi, &k)) {
    case ProtocolForm::kNotProtocol:
      return false;
    case ProtocolForm::kIgnored:
      return true;
    case ProtocolForm::kFlagsReply:
      flags_reply_ = true;
      return true;
    case ProtocolForm::kAttributes:
      attributes_ = true;
      return true;
    case ProtocolForm::kStroke:
      break;
  }
  const bool character = k.key.is_character() && k.key.character() >= 0x20;
  if (k.event == KeyEvent::kRelease) {
    // Only a character key's release makes a chord; other keys act when pressed.
    if (key_ups_ && character) {
      emit_key(Key::named(KeyName::kKeyUp));
      key_ups_queue_.push_back(k.key.character());
    }
    return true;
  }
  if (k.event == KeyEvent::kRepeat && key_ups_ && character) return true;
  if (k.text != 0) {
    emit_text(k.text);
  } else {
    emit_key(k.key);
  }
  return true;
}

int KeyDecoder::take_key_up() {
  if (key_ups_queue_.empty()) return -1;
  const int c = key_ups_queue_.front();
  key_ups_queue_.pop_front();
  return c;
}

void KeyDecoder::emit_text(uint32_t code) {
  if (code < 0x800) {
    out_.push_back(static_cast<uint8_t>(0xC0 | (code >> 6)));
  } else {
    if (code < 0x10000) {
      out_.push_back(static_cast<uint8_t>(0xE0 | (code >> 12)));
    } else {
      out_.push_back(static_cast<uint8_t>(0xF0 | (code >> 18)));
      out_.push_back(static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F)));
    }
    out_.push_back(static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F)));
  }
  out_.push_back(static_cast<uint8_t>(0x80 | (code & 0x3F)));
}

void KeyDecoder::emit_key(Key key) {
  if (key.none()) return;  // unknown sequence: swallowed
  if (key.is_character()) {
    out_.push_back(key.character());
  } else {
    out_.push_back(0);
    out_.push_back(key.scan_code());
  }
}

}  // namespace hapto

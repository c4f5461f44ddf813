#include "platform/key_decoder.hh"

#include "common/constants.hh"

namespace hapto {
namespace {

// A decoded key: a character, or kExt plus the scan code of an extended key.
constexpr uint16_t kExt = 0x100;
constexpr uint16_t ext(uint8_t code) {
  return kExt | code;
}

// Which introducer a form follows: ESC [ (CSI), ESC O (SS3), or the Linux console's ESC [ [.
enum : uint8_t { kCsi = 1, kSs3 = 2, kLinux = 4 };

struct KeyForm {
  uint8_t intro;
  uint8_t final;   // final byte; "~" for the numbered VT220 forms
  uint8_t number;  // first parameter of a "~" form, 0 for the lettered forms
  uint16_t plain;
  uint16_t ctrl;  // with Ctrl; 0 when the key has no Ctrl form of its own
};

using namespace scan;

// Every key the editor tests, in the forms xterm, VT220, rxvt, tmux and the Linux console send.
// Modifier parameters (ESC [1;5A) are read separately: Ctrl picks the ctrl column, any other
// modifier gives the plain key.
constexpr KeyForm kForms[] = {
    // Cursor keys, normal (ESC [ A) and application mode (ESC O A).
    {kCsi | kSs3, 'A', 0, ext(kUp), ext(kCtrlUp)},
    {kCsi | kSs3, 'B', 0, ext(kDown), ext(kCtrlDown)},
    {kCsi | kSs3, 'C', 0, ext(kRight), ext(kCtrlRight)},
    {kCsi | kSs3, 'D', 0, ext(kLeft), ext(kCtrlLeft)},
    {kCsi | kSs3, 'H', 0, ext(kHome), ext(kCtrlHome)},
    {kCsi | kSs3, 'F', 0, ext(kEnd), ext(kCtrlEnd)},
    // F1-F4 as VT100 PF keys (ESC O P), and with modifiers (ESC [1;5P).
    {kCsi | kSs3, 'P', 0, ext(kF1), 0},
    {kCsi | kSs3, 'Q', 0, ext(kF2), 0},
    {kCsi | kSs3, 'R', 0, ext(kF3), 0},
    {kCsi | kSs3, 'S', 0, ext(kF4), 0},
    // rxvt: Shift+cursor as ESC [ a, Ctrl+cursor as ESC O a.
    {kCsi, 'a', 0, ext(kUp), 0},
    {kCsi, 'b', 0, ext(kDown), 0},
    {kCsi, 'c', 0, ext(kRight), 0},
    {kCsi, 'd', 0, ext(kLeft), 0},
    {kSs3, 'a', 0, ext(kCtrlUp), 0},
    {kSs3, 'b', 0, ext(kCtrlDown), 0},
    {kSs3, 'c', 0, ext(kCtrlRight), 0},
    {kSs3, 'd', 0, ext(kCtrlLeft), 0},
    // Shift+Tab is a Tab.
    {kCsi, 'Z', 0, 0x09, 0},
    // The keypad in application mode sends its characters as SS3 forms.
    {kSs3, 'M', 0, 0x0D, 0},
    {kSs3, 'X', 0, '=', 0},
    {kSs3, 'j', 0, '*', 0},
    {kSs3, 'k', 0, '+', 0},
    {kSs3, 'l', 0, ',', 0},
    {kSs3, 'm', 0, '-', 0},
    {kSs3, 'n', 0, '.', 0},
    {kSs3, 'o', 0, '/', 0},
    {kSs3, 'p', 0, '0', 0},
    {kSs3, 'q', 0, '1', 0},
    {kSs3, 'r', 0, '2', 0},
    {kSs3, 's', 0, '3', 0},
    {kSs3, 't', 0, '4', 0},
    {kSs3, 'u', 0, '5', 0},
    {kSs3, 'v', 0, '6', 0},
    {kSs3, 'w', 0, '7', 0},
    {kSs3, 'x', 0, '8', 0},
    {kSs3, 'y', 0, '9', 0},
    // VT220 editing and function keys: ESC [ n ~ (rxvt ends them with ^ for Ctrl, $ for
    // Shift, @ for both). 1/4 are Home/End in tmux and VT220, 7/8 in rxvt.
    {kCsi, '~', 1, ext(kHome), ext(kCtrlHome)},
    {kCsi, '~', 2, ext(kIns), 0},
    {kCsi, '~', 3, ext(kDel), ext(kCtrlDel)},
    {kCsi, '~', 4, ext(kEnd), ext(kCtrlEnd)},
    {kCsi, '~', 5, ext(kPgUp), ext(kCtrlPgUp)},
    {kCsi, '~', 6, ext(kPgDn), ext(kCtrlPgDn)},
    {kCsi, '~', 7, ext(kHome), ext(kCtrlHome)},
    {kCsi, '~', 8, ext(kEnd), ext(kCtrlEnd)},
    {kCsi, '~', 11, ext(kF1), 0},
    {kCsi, '~', 12, ext(kF2), 0},
    {kCsi, '~', 13, ext(kF3), 0},
    {kCsi, '~', 14, ext(kF4), 0},
    {kCsi, '~', 15, ext(kF5), 0},
    {kCsi, '~', 17, ext(kF6), 0},
    {kCsi, '~', 18, ext(kF7), 0},
    {kCsi, '~', 19, ext(kF8), 0},
    {kCsi, '~', 20, ext(kF9), 0},
    {kCsi, '~', 21, ext(kF10), 0},
    // Linux console F1-F5: ESC [ [ A..E.
    {kLinux, 'A', 0, ext(kF1), 0},
    {kLinux, 'B', 0, ext(kF2), 0},
    {kLinux, 'C', 0, ext(kF3), 0},
    {kLinux, 'D', 0, ext(kF4), 0},
    {kLinux, 'E', 0, ext(kF5), 0},
};

// The key of a finished sequence, 0 when no form matches.
uint16_t look_up(uint8_t intro, uint8_t final, int number, bool ctrl) {
  for (const KeyForm& f : kForms) {
    if ((f.intro & intro) && f.final == final && f.number == number) {
      return (ctrl && f.ctrl) ? f.ctrl : f.plain;
    }
  }
  return 0;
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
        emit_key(0x1B);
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
    emit_key(0x1B);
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
      emit_key(0x1B);
      [[fallthrough]];
    case State::kEsc:
      emit_key(0x1B);
      break;
    case State::kCsi:
    case State::kSs3:
      // Esc and then "[" or "O" typed on their own; anything longer was a broken sequence.
      if (param_len_ == 0 && !malformed_) {
        emit_key(0x1B);
        emit_key(state_ == State::kCsi ? '[' : 'O');
      }
      break;
    case State::kLinuxFn:
    case State::kStringEsc:
      break;
    case State::kString:
      // Alt and one of the intro keys, typed on their own.
      if (!string_body_) {
        emit_key(0x1B);
        emit_key(string_intro_);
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
    emit_key(scan::kBackspace);
  } else if (byte != 0) {
    // A raw 0 byte (Ctrl+Space) is dropped: the reader would take it for an extended key.
    emit_key(byte);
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
  uint16_t key = 0;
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

void KeyDecoder::emit_key(uint16_t key) {
  if (key == 0) return;  // unknown sequence: swallowed
  if (key & kExt) {
    out_.push_back(0);
    out_.push_back(static_cast<uint8_t>(key & 0xFF));
  } else {
    out_.push_back(static_cast<uint8_t>(key));
  }
}

}  // namespace hapto

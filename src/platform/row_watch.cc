/*
 * Scans output bytes before passing them on unchanged, following the cursor's row and stamping
 * changed rows from one rising counter. Parser state, parameters and row persist between calls, so
 * a sequence split across two writes is still followed. While the row is unknown, text renews
 * every stamp.
 */
#include "platform/row_watch.hh"

namespace hapto {

void RowWatch::write(std::string_view sjis) {
  scan(sjis);
  inner_.write(sjis);
}

void RowWatch::write_native(std::string_view text) {
  scan(text);
  inner_.write_native(text);
}

RowWatch::Stamp RowWatch::stamp(int row) const {
  return stamps_[row >= 1 && row <= kRows ? row : 0];
}

// With the row at 0, later text renews every stamp until an absolute move such as ESC [ H makes
// the row known again.
void RowWatch::forget_screen() {
  touch_all();
  row_ = 0;
  saved_row_ = 0;
}

void RowWatch::touch(int row) {
  if (row < 1 || row > kRows) {
    touch_all();  // a write at an unknown place could have gone anywhere
    return;
  }
  stamps_[row] = ++next_;
}

// The shared value is newer than each earlier stamp, so none kept from before can match.
void RowWatch::touch_all() {
  ++next_;
  for (Stamp& s : stamps_) s = next_;
}

// Clamped to the screen: from row 3, ESC [ 10 A gives -7 and so row 1. The result is never 0, the
// unknown mark.
void RowWatch::move_to_row(int row) {
  row_ = row < 1 ? 1 : (row > kRows ? kRows : row);
}

void RowWatch::scan(std::string_view bytes) {
  for (char ch : bytes) {
    const unsigned char b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kText:
        if (b == 0x1B) {
          state_ = State::kEsc;
        } else if (b == '\n') {
          // At the bottom row a line feed scrolls the whole screen.
          if (row_ == 0 || row_ == kRows) {
            // An unknown row counts as the bottom one, since the line feed may have scrolled.
            touch_all();
          } else {
            ++row_;
          }
        } else if (b >= 0x20 && b != 0x7F) {
          touch(row_);
        }
        break;
      case State::kEsc:
        if (b == '[') {
          state_ = State::kCsi;
          param_len_ = 0;
        } else {
          state_ = State::kText;
          if (b == '7') saved_row_ = row_;
          if (b == '8') row_ = saved_row_;
          if (b == 'c') forget_screen();
        }
        break;
      case State::kCsi:
        if (b >= 0x40 && b <= 0x7E) {
          state_ = State::kText;
          csi(static_cast<char>(b));
        } else if (b < 0x20 || b >= 0x80) {
          state_ = State::kText;  // broken off
        } else if (param_len_ < static_cast<int>(params_.size())) {
          params_[param_len_++] = static_cast<char>(b);
        }
        break;
    }
  }
}

void RowWatch::csi(char final) {
  int p[2] = {0, 0};
  int n = 0;
  bool private_mode = false;
  for (int i = 0; i < param_len_; ++i) {
    const char c = params_[i];
    if (c == ';') {
      // Stopping at the second ";" keeps n within p.
      if (++n > 1) break;
    } else if (c >= '0' && c <= '9') {
      // Tested before multiplying, so a number ends at 99999 at most.
      if (p[n] < 10000) p[n] = p[n] * 10 + (c - '0');
    } else {
      private_mode = true;
    }
  }
  if (private_mode) return;
  switch (final) {
    case 'H':
    case 'f':
      move_to_row(p[0] ? p[0] : 1);
      break;
    case 'A':
      if (row_ != 0) move_to_row(row_ - (p[0] ? p[0] : 1));
      break;
    case 'B':
      if (row_ != 0) move_to_row(row_ + (p[0] ? p[0] : 1));
      break;
    case 'K':
      touch(row_);
      break;
    case 'J':
      touch_all();
      break;
    case 's':
      saved_row_ = row_;
      break;
    case 'u':
      row_ = saved_row_;
      break;
    case 'L':
    case 'M':
    case 'S':
    case 'T':
      touch_all();  // lines inserted, deleted or scrolled
      break;
    default:
      break;  // column moves and colours leave the rows as they are
  }
}

}  // namespace hapto

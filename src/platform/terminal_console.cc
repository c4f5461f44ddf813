#include "platform/terminal_console.hh"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <utility>

#include "platform/char_width.hh"

namespace hapto {
namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

bool is_lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool is_trail(unsigned char b) {
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}
bool is_kana(unsigned char b) {
  return b >= 0xA1 && b <= 0xDF;
}

// Upper case without "-", "_" and blanks, so "Shift_JIS" and "SHIFT-JIS" compare alike.
std::string squeeze(std::string_view name) {
  std::string s;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    s += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return s;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else {
      return false;  // the terminal is gone; the rest of the frame has nowhere to go
    }
  }
  return true;
}

}  // namespace

TerminalConsole::TerminalConsole(int fd, std::string_view codeset)
    : sink_([fd](std::string_view data) { return write_all(fd, data); }), plain_(!isatty(fd)) {
  winsize ws{};
  if (!plain_ && ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) columns_ = ws.ws_col;
  open_target(codeset.empty() ? std::string_view(locale_codeset()) : codeset);
}

TerminalConsole::TerminalConsole(Sink sink, std::string_view codeset) : sink_(std::move(sink)) {
  open_target(codeset.empty() ? std::string_view(locale_codeset()) : codeset);
}

TerminalConsole::~TerminalConsole() {
  flush();
  if (to_ucs_ != kNoIconv) iconv_close(to_ucs_);
  if (from_ucs_ != kNoIconv) iconv_close(from_ucs_);
}

std::string TerminalConsole::locale_codeset() {
  std::setlocale(LC_CTYPE, "");
  const char* cs = nl_langinfo(CODESET);
  return cs ? cs : "";
}

void TerminalConsole::open_target(std::string_view codeset) {
  std::string name = squeeze(codeset);
  if (name == "SJIS" || name == "SHIFTJIS" || name == "CP932" || name == "MS932" ||
      name == "WINDOWS31J" || name == "MSKANJI" || name == "IBM943") {
    target_ = Target::kShiftJis;
    return;
  }
  to_ucs_ = iconv_open("UTF-32LE", "CP932");
  // Without a locale (C, POSIX) the codeset reads as ASCII, which would turn every Japanese
  // text into "?"; the terminals this runs in speak UTF-8, so that is taken instead.
  if (name == "UTF8" || name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII" ||
      name.empty()) {
    target_ = Target::kUtf8;
    return;
  }
  std::string to(codeset);
  from_ucs_ = iconv_open(to.c_str(), "UTF-32LE");
  target_ = from_ucs_ != kNoIconv ? Target::kOther : Target::kUtf8;
}

void TerminalConsole::write(std::string_view sjis) {
  for (size_t i = 0; i < sjis.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(sjis[i]);
    if (have_lead_) {
      have_lead_ = false;
      if (is_trail(b)) {
        char pair[2] = {lead_, static_cast<char>(b)};
        sjis_char(pair, 2);
        continue;
      }
      invalid(1);  // a lead byte without its second byte; this byte stands on its own
    }
    if (escape_byte(b)) continue;
    if (b < 0x20 || b == 0x7F) {
      control(b);
    } else if (b < 0x80) {
      place(1);
      out_ += static_cast<char>(b);
      ++col_;
    } else if (is_kana(b)) {
      char one = static_cast<char>(b);
      sjis_char(&one, 1);
    } else if (is_lead(b)) {
      have_lead_ = true;
      lead_ = static_cast<char>(b);
    } else {
      invalid(1);
    }
  }
  if (out_.size() >= kMaxFrame) flush();
}

void TerminalConsole::write_native(std::string_view text) {
  if (have_lead_) {
    have_lead_ = false;
    invalid(1);
  }
  for (char c : text) native_byte(static_cast<unsigned char>(c));
  if (out_.size() >= kMaxFrame) flush();
}

void TerminalConsole::flush() {
  if (out_.empty()) return;
  sink_(out_);
  out_.clear();
}

bool TerminalConsole::escape_byte(unsigned char b) {
  switch (escape_) {
    case Escape::kNone:
      if (b != 0x1B) return false;
      sequence_byte('\x1b');
      escape_ = Escape::kEsc;
      return true;
    case Escape::kEsc:
      if (b >= 0x80) {
        escape_ = Escape::kNone;
        return false;
      }
      sequence_byte(static_cast<char>(b));
      if (b == 0x1B) return true;  // ESC ESC: the second one starts the sequence
      escape_ = Escape::kNone;
      if (b == '[') {
        escape_ = Escape::kCsi;
        param_len_ = 0;
        private_ = false;
      } else if (b == '7') {
        saved_col_ = col_;
      } else if (b == '8') {
        col_ = saved_col_;
      } else if (b == 'c') {
        col_ = 1;
      }
      return true;
    case Escape::kCsi:
      if (b == 0x1B) {
        sequence_byte('\x1b');  // broken off by a new sequence
        escape_ = Escape::kEsc;
        return true;
      }
      if (b >= 0x80 || b < 0x20) {
        escape_ = Escape::kNone;  // broken off; the byte is text again
        return false;
      }
      sequence_byte(static_cast<char>(b));
      if (b >= 0x40 && b <= 0x7E) {
        escape_ = Escape::kNone;
        csi_final(b);
      } else if (b >= 0x30 && b <= 0x3F) {
        if (b >= 0x3C) private_ = true;
        if (param_len_ < static_cast<int>(sizeof(params_)))
          params_[param_len_++] = static_cast<char>(b);
      } else {
        private_ = true;  // intermediate bytes: not a cursor movement we know
      }
      return true;
  }
  return false;
}

void TerminalConsole::csi_final(unsigned char final) {
  if (private_) return;
  int p[2] = {0, 0};
  int n = 0;
  for (int i = 0; i < param_len_; ++i) {
    char c = params_[i];
    if (c == ';') {
      if (++n > 1) break;
    } else if (c >= '0' && c <= '9' && p[n] < 10000) {
      p[n] = p[n] * 10 + (c - '0');
    }
  }
  auto clamp = [this](int c) { return c < 1 ? 1 : (c > columns_ ? columns_ : c); };
  switch (final) {
    case 'H':
    case 'f':
      col_ = clamp(p[1] ? p[1] : 1);
      break;
    case 'G':
    case '`':
      col_ = clamp(p[0] ? p[0] : 1);
      break;
    case 'C':
      col_ = clamp((col_ > columns_ ? columns_ : col_) + (p[0] ? p[0] : 1));
      break;
    case 'D':
      col_ = clamp((col_ > columns_ ? columns_ : col_) - (p[0] ? p[0] : 1));
      break;
    case 's':
      if (param_len_ == 0) saved_col_ = col_;
      break;
    case 'u':
      if (param_len_ == 0) col_ = saved_col_;
      break;
    case 'J':
      // The PC console homes the cursor when it clears the screen; terminals leave it.
      if (p[0] == 2) {
        if (!plain_) out_ += "\x1b[H";
        col_ = 1;
      }
      break;
    default:
      break;  // erasing (K), colours (m) and row moves leave the column
  }
}

void TerminalConsole::control(unsigned char b) {
  // Plain text keeps its line ends and tabs; other controls only steer a terminal.
  if (!plain_ || b == '\n' || b == '\r' || b == '\t') out_ += static_cast<char>(b);
  switch (b) {
    case '\r':
    case '\n':  // output post-processing turns LF into CR LF
      col_ = 1;
      break;
    case '\b':
      col_ = col_ > columns_ ? columns_ - 1 : col_ - 1;
      if (col_ < 1) col_ = 1;
      break;
    case '\t':
      col_ = ((col_ > columns_ ? columns_ : col_) - 1) / 8 * 8 + 9;
      if (col_ > columns_) col_ = columns_;
      break;
    default:
      break;
  }
}

void TerminalConsole::place(int width) {
  if (col_ + width - 1 > columns_) col_ = 1;
}

void TerminalConsole::sjis_char(const char* bytes, int len) {
  int width = len;  // a full-width character takes two columns, all others one
  if (target_ == Target::kShiftJis) {
    place(width);
    out_.append(bytes, static_cast<size_t>(len));
    col_ += width;
    return;
  }
  char32_t cp = 0;
  bool ok = false;
  if (to_ucs_ != kNoIconv) {
    char* in = const_cast<char*>(bytes);
    size_t in_left = static_cast<size_t>(len);
    unsigned char buf[8];
    char* out = reinterpret_cast<char*>(buf);
    size_t out_left = sizeof(buf);
    if (iconv(to_ucs_, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1) &&
        sizeof(buf) - out_left == 4) {
      cp = buf[0] | (buf[1] << 8) | (buf[2] << 16) | (static_cast<char32_t>(buf[3]) << 24);
      // Controls have no place in a program text; private-use glyphs do (user characters).
      ok = cp >= 0xA0 || (cp >= 0x20 && cp < 0x7F);
    } else {
      iconv(to_ucs_, nullptr, nullptr, nullptr, nullptr);
    }
  }
  if (!ok) {
    invalid(width);
    return;
  }
  place(width);
  int start = col_;
  size_t before = out_.size();
  append_code_point(cp);
  if (out_.size() == before) {
    invalid(width);
    return;
  }
  col_ += width;
  if (target_ == Target::kUtf8) {
    CharWidth drawn = char_width(cp);
    bool exact = (width == 2) ? drawn == CharWidth::kWide : drawn == CharWidth::kNarrow;
    if (!exact) align_after(start, width);
  }
}

void TerminalConsole::invalid(int width) {
  place(width);
  int start = col_;
  out_ += '?';
  col_ += width;
  if (width > 1 && target_ != Target::kShiftJis) align_after(start, width);
}

void TerminalConsole::align_after(int start_col, int width) {
  int next = start_col + width;
  // At the right margin the terminal wraps by itself; a column move there would stop that.
  if (next > columns_ || plain_) return;
  char buf[16];
  std::snprintf(buf, sizeof(buf), "\x1b[%dG", next);
  out_ += buf;
}

void TerminalConsole::append_code_point(char32_t cp) {
  if (target_ == Target::kOther) {
    unsigned char in_buf[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                               static_cast<unsigned char>(cp >> 16),
                               static_cast<unsigned char>(cp >> 24)};
    char* in = reinterpret_cast<char*>(in_buf);
    size_t in_left = sizeof(in_buf);
    char buf[16];
    char* out = buf;
    size_t out_left = sizeof(buf);
    if (iconv(from_ucs_, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1)) {
      iconv(from_ucs_, nullptr, nullptr, nullptr, nullptr);
      return;
    }
    out_.append(buf, sizeof(buf) - out_left);
    return;
  }
  if (cp < 0x80) {
    out_ += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out_ += static_cast<char>(0xC0 | (cp >> 6));
    out_ += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out_ += static_cast<char>(0xE0 | (cp >> 12));
    out_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out_ += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out_ += static_cast<char>(0xF0 | (cp >> 18));
    out_ += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out_ += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void TerminalConsole::native_byte(unsigned char b) {
  // Continuation of a native character in progress.
  if (utf8_need_ > 0) {
    if (target_ == Target::kUtf8 ? (b & 0xC0) == 0x80 : true) {
      utf8_[utf8_len_++] = static_cast<char>(b);
      if (--utf8_need_ == 0) utf8_char();
      return;
    }
    // A broken UTF-8 character: what came so far goes out as it is, one column.
    place(1);
    out_.append(utf8_, static_cast<size_t>(utf8_len_));
    ++col_;
    utf8_need_ = 0;
    utf8_len_ = 0;
  }
  if (escape_byte(b)) return;
  if (b < 0x20 || b == 0x7F) {
    control(b);
    return;
  }
  if (b < 0x80) {
    place(1);
    out_ += static_cast<char>(b);
    ++col_;
    return;
  }
  int need = 0;
  if (target_ == Target::kUtf8) {
    need = (b >= 0xC2 && b <= 0xDF)   ? 1
           : (b >= 0xE0 && b <= 0xEF) ? 2
           : (b >= 0xF0 && b <= 0xF4) ? 3
                                      : 0;
  } else if (target_ == Target::kShiftJis) {
    need = is_lead(b) ? 1 : 0;
  }
  if (need == 0) {
    place(1);
    out_ += static_cast<char>(b);
    ++col_;
    return;
  }
  utf8_[0] = static_cast<char>(b);
  utf8_len_ = 1;
  utf8_need_ = need;
}

void TerminalConsole::utf8_char() {
  int len = utf8_len_;
  utf8_len_ = 0;
  if (target_ != Target::kUtf8) {  // a Shift-JIS pair on a Shift-JIS terminal
    place(2);
    out_.append(utf8_, static_cast<size_t>(len));
    col_ += 2;
    return;
  }
  const unsigned char* u = reinterpret_cast<const unsigned char*>(utf8_);
  char32_t cp = len == 2   ? ((u[0] & 0x1F) << 6) | (u[1] & 0x3F)
                : len == 3 ? ((u[0] & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F)
                           : ((u[0] & 0x07) << 18) | ((u[1] & 0x3F) << 12) | ((u[2] & 0x3F) << 6) |
                                 (u[3] & 0x3F);
  // Names and typed text are no part of the two-column layout: an ambiguous character counts
  // one column, as most terminals draw it, and gets no column move.
  int width = char_width(cp) == CharWidth::kWide ? 2 : 1;
  place(width);
  out_.append(utf8_, static_cast<size_t>(len));
  col_ += width;
}

}  // namespace hapto

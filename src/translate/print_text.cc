/*
 * Checks UTF-8, converts Shift_JIS text to it, and translates between UTF-8 and code points.
 * utf8_length() is the one judge of what a valid sequence is, for both the line check and the
 * decoder. The two treat bad input differently: first_bad_utf8_line() reports where it stands,
 * while decode_utf8() puts a replacement character and goes on.
 */
#include "translate/print_text.hh"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace hapto {

namespace {

// The length of the UTF-8 sequence at text[i], 0 when it is none (overlong forms, surrogates
// and values above U+10FFFF are none).
size_t utf8_length(std::string_view text, size_t i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t c = b(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  uint32_t min = 0;
  // C0 and C1 could only start overlong forms, and F5 and up only values beyond U+10FFFF, so no
  // range takes them in.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  // The mask keeps the lead byte's value bits: 5, 4 or 3 of them for lengths 2, 3 and 4. E3 81 82
  // gives 3, then 0xC1, then 0x3042.
  uint32_t v = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    v = v << 6 | (b(i + k) & 0x3F);
  }
  // min catches the overlong forms the lead byte alone does not show, such as E0 80 80.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  return n;
}

int line_at(std::string_view text, size_t pos) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + pos, '\n'));
}

}  // namespace

// Lines count from 1, so 0 is free to mean that the whole text is valid.
int first_bad_utf8_line(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = utf8_length(text, i);
    if (n == 0) return line_at(text, i);
    i += n;
  }
  return 0;
}

// bad_line is set only on failure, and is 1 when the converter itself cannot be opened. After a
// failure utf8 holds what was converted before the bad place.
bool sjis_text_to_utf8(std::string_view sjis, std::string& utf8, int& bad_line) {
  utf8.clear();
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    bad_line = 1;
    return false;
  }
  // iconv takes a pointer to non-const input, hence the copy; offsets in it are the same as in
  // sjis.
  std::string in(sjis);
  char* src = in.data();
  size_t left = in.size();
  char buf[4096];
  bool ok = true;
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    utf8.append(buf, static_cast<size_t>(dst - buf));
    // E2BIG only means that buf is full: its content is already appended, and the next turn goes
    // on from src. Other errors, a character cut off at the end among them, stop with src at the
    // offending bytes.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      bad_line = line_at(sjis, static_cast<size_t>(src - in.data()));
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  decode_utf8(text, out);
  return out;
}

void decode_utf8(std::string_view text, std::u32string& out) {
  out.clear();
  // A code point takes at least one byte, so this room is always enough.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // Kana and kanji first: three bytes whose lead byte admits no overlong form or surrogate.
    const auto c = static_cast<uint8_t>(text[i]);
    // E0 and ED are left out because their second byte needs a range check; they go through
    // utf8_length() below, as do sequences that fail here.
    if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && i + 2 < text.size()) {
      const auto c1 = static_cast<uint8_t>(text[i + 1]);
      const auto c2 = static_cast<uint8_t>(text[i + 2]);
      if ((c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80) {
        out += static_cast<char32_t>((c & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F));
        i += 3;
        continue;
      }
    }
    if (c < 0x80) {
      out += static_cast<char32_t>(c);
      ++i;
      continue;
    }
    size_t n = utf8_length(text, i);
    if (n == 0) {
      out += U'\uFFFD';
      // Only one byte is skipped, so decoding picks up at the next valid sequence; a lone E3 81 at
      // the end gives two replacement characters.
      ++i;
      continue;
    }
    uint32_t v = static_cast<uint8_t>(text[i]) & (n == 1 ? 0x7F : 0x7F >> n);
    for (size_t k = 1; k < n; ++k) v = v << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    out += static_cast<char32_t>(v);
    i += n;
  }
}

// c is expected to be a valid code point and is not checked: a surrogate would come out as three
// bytes that utf8_length() refuses.
void append_utf8(std::string& out, char32_t c) {
  const auto v = static_cast<uint32_t>(c);
  if (v < 0x80) {
    out += static_cast<char>(v);
  } else if (v < 0x800) {
    out += static_cast<char>(0xC0 | v >> 6);
    out += static_cast<char>(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    out += static_cast<char>(0xE0 | v >> 12);
    out += static_cast<char>(0x80 | (v >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (v & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | v >> 18);
    out += static_cast<char>(0x80 | (v >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (v >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (v & 0x3F));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  // Three bytes cover each code point up to U+FFFF; text with many beyond that may make the string
  // grow.
  out.reserve(text.size() * 3);
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

}  // namespace hapto

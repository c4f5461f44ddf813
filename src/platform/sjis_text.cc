/*
 * Converts text between CP932 and UTF-8 through iconv and checks UTF-8 by hand. The two directions
 * treat bad input differently: sjis_to_utf8 replaces it and goes on, utf8_to_sjis gives up the
 * whole text. name_to_utf8 picks by is_utf8, which walks the text one utf8_sequence at a time.
 */
#include "platform/sjis_text.hh"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace hapto {

namespace {

// One converter a thread, opened at its first use: opening one costs far more than converting
// a line, and the tools convert every line they print.
struct SjisToUtf8 {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  ~SjisToUtf8() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

}  // namespace

std::string sjis_to_utf8(std::string_view sjis) {
  thread_local SjisToUtf8 converter;
  iconv_t cd = converter.cd;
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(sjis);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::string out;
  std::string in(sjis);
  char* src = in.data();
  size_t left = in.size();
  char buf[4096];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    // E2BIG only means buf is full, so the loop goes on with the rest. On other errors src stands
    // at the offending byte, which is replaced by U+FFFD and skipped.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      out += "\xEF\xBF\xBD";
      ++src;
      --left;
    }
  }
  return out;
}

std::string utf8_to_sjis(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string in(utf8);
  // A CP932 character takes at most two bytes and a UTF-8 one at least one, so twice the input is
  // room enough.
  std::string out(in.size() * 2 + 4, '\0');
  char* in_p = in.data();
  size_t in_left = in.size();
  char* out_p = out.data();
  size_t out_left = out.size();
  const size_t done = iconv(cd, &in_p, &in_left, &out_p, &out_left);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return std::string();
  out.resize(out.size() - out_left);
  return out;
}

size_t utf8_sequence(std::string_view text, size_t i, unsigned& cp) {
  const uint8_t b = static_cast<uint8_t>(text[i]);
  size_t n = 0;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07u;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const uint8_t c = static_cast<uint8_t>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
    cp = (cp << 6) | (c & 0x3Fu);
  }
  static constexpr unsigned kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Lead and continuation bytes can look right and still be refused: E0 80 80 gives 0, below the
  // 0x800 that three bytes need.
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool is_utf8(std::string_view text) {
  unsigned cp = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t n = utf8_sequence(text, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string name_to_utf8(std::string_view name) {
  return is_utf8(name) ? std::string(name) : sjis_to_utf8(name);
}

}  // namespace hapto

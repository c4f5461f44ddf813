#include "document/text_search.hh"

#include <string.h>  // memmem, memrchr

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/block_buffer.hh"

namespace hapto {
namespace {

constexpr size_t kBlock = 64 * 1024;

// A search line ends at its first LF, so an LF before the pattern's last byte never fits.
bool can_occur(std::string_view p) {
  return !p.empty() && static_cast<int64_t>(p.size()) <= kSearchLineRoom &&
         std::memchr(p.data(), '\n', p.size() - 1) == nullptr;
}

const char* find_next(const char* from, const char* end, std::string_view p) {
  const size_t n = static_cast<size_t>(end - from);
  if (n < p.size()) return nullptr;
#if defined(__SSE2__)
  // A short pattern: sixteen places at a time, kept when both the pattern's first and last byte
  // are there. memmem skips by little more than a short pattern's length, and braille text
  // repeats few cells; two bytes at a distance rarely match together, and each candidate is
  // compared whole. A longer pattern lets memmem skip further than sixteen.
  if (p.size() >= 2 && p.size() <= 8) {
    const size_t last = p.size() - 1;
    const __m128i first_byte = _mm_set1_epi8(p.front());
    const __m128i last_byte = _mm_set1_epi8(p.back());
    auto places = [&](size_t at) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + last));
      return _mm_and_si128(_mm_cmpeq_epi8(a, first_byte), _mm_cmpeq_epi8(b, last_byte));
    };
    size_t i = 0;
    // Sixty-four places a round with one test: a candidate is rare, and the loop's own
    // branches cost more than its compares at sixteen.
    for (; i + last + 64 <= n; i += 64) {
      const __m128i m0 = places(i), m1 = places(i + 16), m2 = places(i + 32), m3 = places(i + 48);
      const __m128i any = _mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3));
      if (_mm_movemask_epi8(any) == 0) continue;
      uint64_t mask = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m0))) |
                      static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m1))) << 16 |
                      static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m2))) << 32 |
                      static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m3))) << 48;
      while (mask != 0) {
        const size_t at = i + static_cast<size_t>(__builtin_ctzll(mask));
        if (std::memcmp(from + at + 1, p.data() + 1, last - 1) == 0) return from + at;
        mask &= mask - 1;
      }
    }
    for (; i + last + 16 <= n; i += 16) {
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(places(i)));
      while (mask != 0) {
        const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
        if (std::memcmp(from + at + 1, p.data() + 1, last - 1) == 0) return from + at;
        mask &= mask - 1;
      }
    }
    if (n - i < p.size()) return nullptr;
    return static_cast<const char*>(memmem(from + i, n - i, p.data(), p.size()));
  }
#endif
  return static_cast<const char*>(memmem(from, n, p.data(), p.size()));
}

bool line_end(char c) {
  return c == '\n' || c == '\f';
}

}  // namespace

SearchHit find_in_search_lines(FileStream& f, int64_t origin, int64_t from,
                               std::string_view pattern) {
  if (!can_occur(pattern)) return {};
  // The pattern holds no LF but maybe as its last byte, so an occurrence in the file lies in
  // one search line unless it crosses the cut in a line longer than a search line.
  const size_t keep = pattern.size() - 1;
  BlockBuffer buf(kBlock + keep);
  int64_t base = origin;  // file offset of buf[0]
  size_t have = 0;
  int64_t line_start = origin;  // after the last LF before checked, or origin
  int64_t checked = origin;
  auto see_until = [&](int64_t to) {
    if (to <= checked) return;
    const char* p = buf.data() + (checked - base);
    if (const void* lf = memrchr(p, '\n', static_cast<size_t>(to - checked))) {
      line_start = base + (static_cast<const char*>(lf) - buf.data()) + 1;
    }
    checked = to;
  };
  f.seek(origin);
  for (;;) {
    const size_t n = f.read(buf.data() + have, kBlock);
    if (n == 0) return {};
    have += n;
    const char* end = buf.data() + have;
    for (const char* hit = find_next(buf.data(), end, pattern); hit != nullptr;
         hit = find_next(hit + 1, end, pattern)) {
      const int64_t m = base + (hit - buf.data());
      see_until(m);
      const int64_t rel = m - line_start;
      const int64_t piece = rel / kSearchLineRoom;
      if (piece != (rel + static_cast<int64_t>(keep)) / kSearchLineRoom) continue;
      if (line_start == origin && piece == 0 && rel < from) continue;
      return {m, line_start + piece * kSearchLineRoom};
    }
    // The last bytes may begin an occurrence that the next block completes.
    const size_t carry = std::min(keep, have);
    see_until(base + static_cast<int64_t>(have - carry));
    std::memmove(buf.data(), buf.data() + (have - carry), carry);
    base += static_cast<int64_t>(have - carry);
    have = carry;
  }
}

SearchHit find_before_line_start(FileStream& f, int64_t before, std::string_view pattern) {
  if (!can_occur(pattern) || before <= kBodyStart) return {};
  const int64_t plen = static_cast<int64_t>(pattern.size());
  // An occurrence at m counts when its line starts late enough for the search line read from
  // there to hold it: a line end at m + plen - 1 - kSearchLineRoom or later (or the body start
  // near enough). Each block is read with that much before it, and the pattern's length after.
  const int64_t back = kSearchLineRoom + 1;
  BlockBuffer buf(kBlock + static_cast<size_t>(back + plen));
  for (int64_t hi = before; hi > kBodyStart;) {
    const int64_t lo = std::max<int64_t>(kBodyStart, hi - static_cast<int64_t>(kBlock));
    const int64_t from = std::max<int64_t>(kBodyStart, lo - back);
    f.seek(from);
    const size_t n = f.read(buf.data(), static_cast<size_t>(hi + plen - 1 - from));
    const char* data = buf.data();
    const char* end = data + n;
    int64_t best = -1;
    for (const char* hit = find_next(data + (lo - from), end, pattern);
         hit != nullptr && from + (hit - data) < hi; hit = find_next(hit + 1, end, pattern)) {
      const int64_t m = from + (hit - data);
      const int64_t reach = m + plen - 1 - kSearchLineRoom;
      if (reach >= kBodyStart) {
        const char* w = data + (reach - from);
        const size_t wn = static_cast<size_t>(m - reach);
        if (memrchr(w, '\n', wn) == nullptr && memrchr(w, '\f', wn) == nullptr) continue;
      }
      best = m;
    }
    if (best >= 0) {
      int64_t q = best;
      while (q > kBodyStart && !line_end(data[q - 1 - from])) --q;
      return {best, q};
    }
    hi = lo;
  }
  return {};
}

}  // namespace hapto

#include "document/document.hh"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/in_place_move.hh"
#include "document/page_counter.hh"

namespace hapto {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kFf = '\f';

// Cursor fields are 16-bit; a very long document or line saturates instead of wrapping into
// negative numbers that the screens would turn into offsets before the body.
int16_t clamp16(int64_t v) {
  if (v > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (v < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(v);
}

// Counts the bytes equal to c: the body is rescanned from its start on every page move, so
// this loop decides how the editor feels on a long document. Sixteen bytes at a time where the
// processor has SSE2 (every x86-64), else eight at a time in a plain 64-bit word.
size_t count_byte(const char* p, size_t n, unsigned char c) {
  size_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Four vectors a round into four sums, so that the rounds do not wait on each other; each
  // byte lane of a sum counts up to 255 matches (a match is -1) before the lanes are added up.
  const __m128i pattern = _mm_set1_epi8(static_cast<char>(c));
  const __m128i zero = _mm_setzero_si128();
  auto matches = [&](__m128i sum, const char* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_sub_epi8(sum, _mm_cmpeq_epi8(v, pattern));
  };
  while (n - i >= 64) {
    __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
    const size_t rounds = std::min<size_t>((n - i) / 64, 255);
    for (size_t k = 0; k < rounds; ++k, i += 64) {
      a0 = matches(a0, p + i);
      a1 = matches(a1, p + i + 16);
      a2 = matches(a2, p + i + 32);
      a3 = matches(a3, p + i + 48);
    }
    const __m128i s = _mm_add_epi64(_mm_add_epi64(_mm_sad_epu8(a0, zero), _mm_sad_epu8(a1, zero)),
                                    _mm_add_epi64(_mm_sad_epu8(a2, zero), _mm_sad_epu8(a3, zero)));
    count += static_cast<size_t>(_mm_cvtsi128_si64(s)) +
             static_cast<size_t>(_mm_cvtsi128_si64(_mm_srli_si128(s, 8)));
  }
#else
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFULL;
  const uint64_t pattern = kOnes * c;
  while (n - i >= 8) {
    // Each byte lane of acc counts up to 255 matches before it is folded into count.
    uint64_t acc = 0;
    size_t words = std::min<size_t>((n - i) / 8, 255);
    for (size_t k = 0; k < words; ++k, i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      uint64_t x = w ^ pattern;                      // zero bytes where w holds c
      uint64_t nonzero = ((x & kLow7) + kLow7) | x;  // high bit set in each non-zero byte
      acc += (~nonzero >> 7) & kOnes;
    }
    uint64_t pairs = (acc & kEvenBytes) + ((acc >> 8) & kEvenBytes);
    count += static_cast<size_t>((pairs * 0x0001000100010001ULL) >> 48);
  }
#endif
  for (; i < n; ++i) count += static_cast<unsigned char>(p[i]) == c;
  return count;
}

// The last LF or FF in [p, p + n), or null.
const char* last_line_end(const char* p, size_t n) {
  const char* lf = static_cast<const char*>(memrchr(p, kLf, n));
  const char* ff = static_cast<const char*>(memrchr(p, kFf, n));
  if (lf == nullptr) return ff;
  if (ff == nullptr) return lf;
  return std::max(lf, ff);
}

// Column contribution of a run of bytes inside one line: CR bytes do not count.
int64_t columns_of(const char* p, size_t n) {
  return static_cast<int64_t>(n - count_byte(p, n, kCr));
}

// Where the counting rule has got to.
struct Walk {
  int64_t page = 0;
  int64_t line = 0;
  int64_t column = 0;
  int64_t offset = kBodyStart;
};

// Applies the counting rule to [data, data + m). With stop_page > 0 it stops just after the
// line end that begins that page and returns true; *used is then the bytes consumed.
bool count_run(const char* data, size_t m, int lpp, int64_t stop_page, Walk& w, size_t* used) {
  const char* s = data;
  const char* e = data + m;
  while (s < e) {
    const char* ff = static_cast<const char*>(std::memchr(s, kFf, static_cast<size_t>(e - s)));
    const char* seg_end = ff ? ff : e;
    int64_t k = static_cast<int64_t>(count_byte(s, static_cast<size_t>(seg_end - s), kLf));
    if (k > 0) {
      if (lpp > 0) {
        if (stop_page > 0 && w.page + (w.line + k) / lpp >= stop_page) {
          // The wanted page begins inside this run: find the LF that completes the page before.
          int64_t need = (stop_page - w.page) * lpp - w.line;
          const char* q = s;
          for (;;) {
            q = static_cast<const char*>(std::memchr(q, kLf, static_cast<size_t>(seg_end - q)));
            if (--need == 0) break;
            ++q;
          }
          w.page = stop_page;
          w.line = 0;
          w.column = 0;
          *used = static_cast<size_t>(q + 1 - data);
          return true;
        }
        w.line += k;
        w.page += w.line / lpp;
        w.line %= lpp;
      } else {
        // Without a line count per page only form feeds end pages.
        w.line += k;
      }
    }
    if (ff == nullptr) break;
    ++w.page;
    w.line = 0;
    if (stop_page > 0 && w.page == stop_page) {
      w.column = 0;
      *used = static_cast<size_t>(ff + 1 - data);
      return true;
    }
    s = ff + 1;
  }
  if (const char* le = last_line_end(data, m)) {
    w.column = columns_of(le + 1, static_cast<size_t>(e - le - 1));
  } else {
    w.column += columns_of(data, m);
  }
  *used = m;
  return false;
}

// Walks the body on from the place w by the counting rule until the offset stop_at is met
// (never when it lies before w), until page stop_page has begun (none when negative), or to
// the end. Leaves the stream at the offset reached.
Walk walk_on(FileStream& f, int lpp, Walk w, int64_t stop_at, int64_t stop_page) {
  f.seek(w.offset);
  if (stop_at == w.offset || (stop_page >= 0 && w.page >= stop_page)) return w;
  const bool have_stop = stop_at > w.offset;
  f.scan_blocks([&](const char* data, size_t n, int64_t off) {
    size_t m = n;
    bool last = false;
    if (have_stop && off + static_cast<int64_t>(n) >= stop_at) {
      m = static_cast<size_t>(stop_at - off);
      last = true;
    }
    size_t used = m;
    bool hit = count_run(data, m, lpp, stop_page, w, &used);
    w.offset = off + static_cast<int64_t>(used);
    return !hit && !last;
  });
  f.seek(w.offset);
  return w;
}

// The same from the body's start.
Walk walk_body(FileStream& f, int lpp, int64_t stop_at, int64_t stop_page) {
  return walk_on(f, lpp, Walk{}, stop_at, stop_page);
}

void store(CursorState& c, const Walk& w) {
  c.page = clamp16(w.page);
  c.line = clamp16(w.line);
  c.column = clamp16(w.column);
}

// The walk to target, from what was remembered when the work file has not changed since.
Walk walk_to_target(Document& doc, int lpp, int64_t target) {
  FileStream& f = doc.work;
  RememberedPlace& r = doc.remembered;
  f.flush();  // buffered bytes are a change too
  if (r.version != 0 && r.version == f.version() && r.lines_per_page == lpp && r.target == target) {
    f.seek(r.offset);
    return Walk{r.page, r.line, r.column, r.offset};
  }
  const Walk w = walk_body(f, lpp, target, -1);
  r = {f.version(), lpp, target, w.page, w.line, w.column, w.offset};
  return w;
}

}  // namespace

int16_t cell_count(const char* text) {
  if (text == nullptr) return 0;
  int64_t n = 0;
  while (static_cast<unsigned char>(text[n]) >= 0x20) ++n;
  return clamp16(n);
}

void locate_position(Document& doc, const DocRules& rules, int32_t target) {
  store(doc.cur, walk_to_target(doc, rules.lines_per_page, target));
}

BodyPlace locate_position_and_end(Document& doc, const DocRules& rules, int32_t target) {
  const int lpp = rules.lines_per_page;
  const Walk at = walk_to_target(doc, lpp, target);
  store(doc.cur, at);
  const Walk end = walk_on(doc.work, lpp, at, -1, -1);
  doc.work.seek(at.offset);
  return {end.page, end.line, end.column, end.offset};
}

bool walk_to_page(FileStream& work, int lines_per_page, int64_t page, BodyPlace* at) {
  const Walk w = walk_body(work, lines_per_page, -1, std::max<int64_t>(page, 0));
  *at = {w.page, w.line, w.column, w.offset};
  // The walk stops as the page begins, so only a body that ended first leaves it short.
  return w.page >= page;
}

bool find_place(FileStream& work, int lines_per_page, const BodyPlace& least, BodyPlace* at) {
  // No place before the wanted page begins is high enough: that part is walked in blocks, and
  // bytes are counted one at a time only from the page's start.
  if (!walk_to_page(work, lines_per_page, least.page, at)) return false;
  PageCounter c{at->page, at->line, at->column};
  bool hit = false;
  at->offset = count_from(
      work, lines_per_page, c, at->offset,
      [&](const PageCounter& p) {
        return p.page >= least.page && p.line >= least.line && p.column >= least.column;
      },
      &hit);
  at->page = c.page;
  at->line = c.line;
  at->column = c.column;
  return hit;
}

int read_line(char* buf, int size, FileStream& stream) {
  if (size <= 0) return 0;
  return static_cast<int>(stream.read_line(buf, static_cast<size_t>(size)));
}

int previous_line(Document& doc, int32_t q) {
  FileStream& f = doc.work;
  if (q <= kBodyStart) {
    f.seek(kBodyStart);
    return 1;
  }
  f.seek(q - 1);
  int c = f.getc();
  if (c != kLf && c != kFf) {
    f.seek(q);  // q was not a line start; stay where we were
    return 0;
  }
  // Back over the previous line, block by block; the header's final LF at 513 is the floor.
  constexpr int64_t kFloor = kBodyStart - 1;
  // Most lines are short: the first piece read back is small and the pieces grow, so a walk
  // back line by line does not copy a whole block for each line.
  char block[4096];
  int64_t piece = 128;
  int64_t hi = static_cast<int64_t>(q) - 1;
  while (hi > kFloor) {
    int64_t lo = std::max<int64_t>(kFloor, hi - piece);
    f.seek(lo);
    size_t n = f.read(block, static_cast<size_t>(hi - lo));
    if (const char* le = last_line_end(block, n)) {
      f.seek(lo + (le - block) + 1);
      return 0;
    }
    hi = lo;
    piece = std::min<int64_t>(piece * 2, static_cast<int64_t>(sizeof block));
  }
  f.seek(kBodyStart);
  return 0;
}

void next_page(Document& doc, const DocRules& rules) {
  FileStream& f = doc.work;
  CursorState& c = doc.cur;
  const int lpp = rules.lines_per_page;
  // LFs still to come before the page is full; a line number already at or past the page
  // length ends the page at the next line end. Without a page length only FF ends a page.
  int64_t line = c.line;
  int64_t need = lpp > 0 ? std::max<int64_t>(1, lpp - line) : -1;
  // The scan starts at a line start, so the column counts from 0.
  int64_t column = 0;
  int64_t line_start = f.tell();
  int64_t end = line_start;
  bool stopped = false;
  int64_t stop_off = 0;
  f.scan_blocks([&](const char* data, size_t n, int64_t off) {
    const char* ff = static_cast<const char*>(std::memchr(data, kFf, n));
    const char* seg_end = ff ? ff : data + n;
    int64_t k = static_cast<int64_t>(count_byte(data, static_cast<size_t>(seg_end - data), kLf));
    if (need > 0 && k >= need) {
      const char* q = data;
      for (;;) {
        q = static_cast<const char*>(std::memchr(q, kLf, static_cast<size_t>(seg_end - q)));
        if (--need == 0) break;
        ++q;
      }
      stop_off = off + (q + 1 - data);
      stopped = true;
      return false;
    }
    line += k;
    if (need > 0) need -= k;
    if (ff) {
      stop_off = off + (ff + 1 - data);
      stopped = true;
      return false;
    }
    if (const char* le = last_line_end(data, n)) {
      line_start = off + (le + 1 - data);
      column = columns_of(le + 1, static_cast<size_t>(data + n - le - 1));
    } else {
      column += columns_of(data, n);
    }
    end = off + static_cast<int64_t>(n);
    return true;
  });
  if (stopped) {
    c.page = clamp16(static_cast<int64_t>(c.page) + 1);
    c.line = 0;
    c.column = 0;
    f.seek(stop_off);
    return;
  }
  // The end of the body: stay on the last line when it has no ending.
  c.line = clamp16(line);
  c.column = clamp16(column);
  f.seek(column > 0 ? line_start : end);
}

void page_back(Document& doc, const DocRules& rules) {
  CursorState& c = doc.cur;
  int64_t t = c.line < 1 ? static_cast<int64_t>(c.page) - 1 : c.page;
  if (t < 0) return;
  Walk w = walk_body(doc.work, rules.lines_per_page, -1, t);
  store(c, w);
}

void cut_tail(Document& doc, const DocRules& rules, int32_t x) {
  if (rules.read_only) return;
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  // Never past the end: cutting there would pad the document with 0 bytes.
  int64_t at = std::clamp<int64_t>(x, 0, work.length());
  // A kill while the tail is copied leaves the work file whole and the record of the scratch
  // file as it was; once the copy is whole the record says the document is the work file up
  // to at and the scratch file, and only then is the work file cut.
  work.seek(at);
  scratch.seek_end();
  work.copy_rest_to(scratch);
  scratch.flush();
  doc.role.tail(at, 0);
  work.set_length(at);
}

bool take_scratch_as_rest(Document& doc, int64_t at) {
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  if (!scratch.flush() || scratch.error()) return false;
  doc.role.tail(at, 0);
  work.set_length(at);
  scratch.seek(0);
  work.seek(at);
  const bool ok = scratch.copy_rest_to(work) && work.flush();
  if (ok) {
    doc.role.none();
    scratch.set_length(0);
  }
  work.seek(at);
  return ok;
}

void rejoin_tail(Document& doc, const DocRules& rules, int32_t x) {
  if (rules.read_only) return;
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  work.flush();
  scratch.flush();
  int64_t len = work.length();
  // -1 (or any offset before the file) means the current end: never cut into the header.
  int64_t at = x < 0 ? len : std::min<int64_t>(x, len);
  // The record first: a kill inside the copy back is put right at the next start by cutting
  // the work file at at again and copying the whole scratch file once more.
  doc.role.tail(at, 0);
  work.set_length(at);
  scratch.seek(0);
  work.seek(at);
  scratch.copy_rest_to(work);
  work.flush();
  doc.role.none();
  scratch.set_length(0);
  work.seek(at);
}

void set_length(FileStream& stream, int64_t length) {
  stream.set_length(length);
}

Inserted insert_at_cursor(Document& doc, const DocRules& rules, int32_t x, uint8_t key,
                          uint8_t under) {
  // The screens never insert in read-only mode.
  if (rules.read_only) return Inserted::kNothing;
  FileStream& work = doc.work;
  CursorState& c = doc.cur;
  const int lpp = rules.lines_per_page;
  Inserted what;
  std::string bytes;
  if (key == kCr) {
    // A negative indent writes no blanks and must not leave a negative column.
    const int indent = std::max<int>(0, rules.indent);
    bytes = "\r\n";
    bytes.append(static_cast<size_t>(indent), ' ');
    int line = c.line + 1;
    c.column = clamp16(indent);
    if (line == lpp) {
      c.page = clamp16(static_cast<int64_t>(c.page) + 1);
      line = 0;
    }
    c.line = clamp16(line);
    what = line == 0 ? Inserted::kLineBreakPage : Inserted::kLineBreak;
  } else if (key == kLf) {
    bytes.assign(1, kFf);  // the LF key inserts a page break
    c.page = clamp16(static_cast<int64_t>(c.page) + 1);
    c.line = 0;
    c.column = 0;
    what = Inserted::kPageBreak;
  } else {
    bytes.assign(1, static_cast<char>(key));
    c.column = clamp16(static_cast<int64_t>(c.column) + 1);
    what = Inserted::kCell;
  }
  const int64_t at = std::clamp<int64_t>(x, 0, work.length());
  if (rules.insert_mode == 0 && key >= 0x20 && under >= 0x20) {
    work.seek(at);  // overwrite the cell under the cursor: one byte, in place
    work.write(bytes);
    work.flush();
  } else {
    replace_in_place(doc, at, 0, [&](FileStream& out) { return out.write(bytes); });
  }
  locate_position(doc, rules, static_cast<int32_t>(at + static_cast<int64_t>(bytes.size())));
  return what;
}

int delete_at_cursor(Document& doc, const DocRules& rules, int32_t x, int target) {
  if (rules.read_only || target == 0) return 1;
  FileStream& work = doc.work;
  CursorState& c = doc.cur;
  if (c.block_start <= c.line_start && c.line_start <= c.block_end) {
    c.block_start = 0;
    c.block_end = 0;
  }
  int64_t y;
  if (target == kCr) {
    y = static_cast<int64_t>(x) + 2;  // the CR and its LF go together
  } else if (target == 1) {
    char line[kLineBufferSize];
    work.seek(x);
    int n = read_line(line, kLineBufferSize, work);
    if (n == 0) return 1;
    y = static_cast<int64_t>(x) + n;
  } else {
    y = static_cast<int64_t>(x) + 1;  // one cell, or an FF joining two pages
  }
  replace_in_place(doc, x, y - x, [](FileStream&) { return true; });
  locate_position(doc, rules, x);
  if (c.column > 0) {
    c.line_start = x - c.column;
    work.seek(c.line_start);
  }
  return 0;
}

}  // namespace hapto

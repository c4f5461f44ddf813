#include "document/numbering.hh"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/crc32.hh"
#include "common/crc_chunks.hh"
#include "common/leading_number.hh"
#include "document/whole_line.hh"

namespace hapto {

NumberingRequest numbering_request(std::string_view typed, int current_page) {
  NumberingRequest r;
  if (typed.empty()) {
    r.number = current_page;
    r.from_current = true;
  } else {
    r.number = leading_number(typed);
  }
  r.print_digits = typed.find_first_of("Zz") != std::string_view::npos;
  return r;
}

void append_page_number(std::string& out, int number, bool print_digits) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out += '#';
  for (const char* p = digits; p < end; ++p) {
    char c = *p;
    if (!print_digits && c == '0')
      c = 'J';
    else if (!print_digits && c >= '1' && c <= '9')
      c = static_cast<char>('A' + (c - '1'));
    out += c;
  }
}

std::string page_number_text(int number, bool print_digits) {
  std::string text;
  append_page_number(text, number, print_digits);
  return text;
}

namespace {

#if defined(__SSE2__)
// One bit for each of the 64 bytes at p that equals c, the first byte the lowest bit.
uint64_t byte_mask(const char* p, __m128i c) {
  uint64_t m = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    m |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))))
         << (16 * k);
  }
  return m;
}

// The number of bits set, without a library call where the compiler may not use the
// processor's instruction.
int bits_set(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}
#endif

// The end of the rest of a page in [p, e): just after the LF that ends the page's last line
// (lines_left of them still to come) or just after a form feed, whichever comes first; null
// when neither is in the run, lines_left then less the line feeds passed. Sixty-four bytes a
// step where the processor has SSE2: a page's lines are short, and a search per line costs
// more than the line.
const char* rest_of_page_end(const char* p, const char* e, int64_t& lines_left) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), ff = _mm_set1_epi8('\f');
  for (; e - p >= 64; p += 64) {
    uint64_t lfs = byte_mask(p, lf);
    const uint64_t ffs = byte_mask(p, ff);
    if (ffs != 0) lfs &= (ffs & (0 - ffs)) - 1;  // only the line feeds before the form feed
    const int k = bits_set(lfs);
    if (k >= lines_left) {
      for (int64_t i = 1; i < lines_left; ++i) lfs &= lfs - 1;
      return p + __builtin_ctzll(lfs) + 1;
    }
    if (ffs != 0) return p + __builtin_ctzll(ffs) + 1;
    lines_left -= k;
  }
#endif
  for (; p < e; ++p) {
    if (*p == '\f') return p + 1;
    if (*p == '\n' && --lines_left == 0) return p + 1;
  }
  return nullptr;
}

// Copies the rest of a page from the work file's position into the scratch file: through the
// LF that ends its line lpp (the first line already taken), through a form feed, or to the
// end; lpp 0 or less stops only at a form feed.
void copy_rest_of_page(FileStream& work, FileStream& scratch, int lpp) {
  if (lpp == 1) return;
  int64_t lines_left = lpp > 0 ? lpp - 1 : -1;
  int64_t stop = -1;
  work.scan_blocks([&](const char* data, size_t n, int64_t off) {
    const char* e = data + n;
    const char* cut = nullptr;
    if (lines_left < 0) {
      if (const void* ff = std::memchr(data, '\f', n)) cut = static_cast<const char*>(ff) + 1;
    } else {
      cut = rest_of_page_end(data, e, lines_left);
    }
    const char* upto = cut ? cut : e;
    scratch.write(data, static_cast<size_t>(upto - data));
    if (cut == nullptr) return true;
    stop = off + (cut - data);
    return false;
  });
  if (stop >= 0) work.seek(stop);
}

// The first line at new_at changed from old to now: the bytes between what both begin and
// end with, as an edit of the step being recorded.
void note_line(std::vector<Journal::MadeEdit>& edits, int64_t new_at, std::string_view old,
               std::string_view now) {
  size_t head = 0;
  const size_t most = std::min(old.size(), now.size());
  while (head < most && old[head] == now[head]) ++head;
  size_t tail = 0;
  while (tail < most - head && old[old.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
  if (head + tail == old.size() && head + tail == now.size()) return;  // unchanged
  Journal::MadeEdit e;
  e.pos = new_at + static_cast<int64_t>(head);
  e.old = std::string(old.substr(head, old.size() - head - tail));
  e.new_len = static_cast<int64_t>(now.size() - head - tail);
  e.new_crc = crc32(0, now.data() + head, static_cast<size_t>(e.new_len));
  edits.push_back(std::move(e));
}

}  // namespace

Numbered number_pages(Document& doc, const DocRules& rules, const NumberingRequest& request,
                      int output_width, Journal* journal) {
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  const int lpp = rules.lines_per_page;
  const int64_t start = work.tell();
  const size_t text_width = static_cast<size_t>(std::max(0, output_width - 1));
  // While the numbered copy is made the scratch file is none of the document's: a kill leaves
  // the work file as it was. Once the copy is whole the record says it is the rest of the
  // document from start, and a kill inside the copy back is finished at the next start.
  doc.role.none();
  scratch.set_length(0);
  Numbered out;
  out.first = request.number;
  int number = request.number;
  // The page's first line as read, and as it goes out: both kept from page to page, so that a
  // long document's pages cost no memory of their own.
  std::string line, now;
  std::vector<Journal::MadeEdit> edits;
  // The checksums of the numbered pages as they are written, for the history's checksum of the
  // work file once they are copied back.
  CrcPieces crcs;
  scratch.take_crcs_of_writes(&crcs);
  const bool record = journal != nullptr && journal->recording();
  bool any = false;
  while (read_whole_line(work, line)) {
    any = true;
    // The first line's cells: up to its CR, else its LF; a form feed ending a one-line page
    // stays in the text and the page's other lines come from the next page.
    size_t end = line.find('\r');
    if (end == std::string::npos) end = line.find('\n');
    const size_t cells = end != std::string::npos ? end : line.size();
    now.clear();
    if (end == std::string::npos && line.back() == '\f' && cells > text_width && text_width > 0) {
      // Cut the cells, not the page break.
      now.append(line, 0, text_width - 1);
      now += '\f';
    } else {
      now.append(line, 0, std::min(cells, text_width));
    }
    now.resize(text_width, ' ');
    if (number > 0) {
      append_page_number(now, number, request.print_digits);
      ++number;
    }
    now += "\r\n";
    if (record) note_line(edits, start + scratch.tell(), line, now);
    scratch.write(now);
    // The rest of the page as it stands.
    copy_rest_of_page(work, scratch, lpp);
  }
  if (!any) {
    scratch.take_crcs_of_writes(nullptr);
    work.seek(start);
    return out;
  }
  out.ran = true;
  out.last = number - 1;
  // The numbered pages replace the old ones from the current page on, copied back in the
  // kernel.
  const int64_t len = scratch.tell();
  scratch.flush();
  scratch.take_crcs_of_writes(nullptr);
  // The edits go into the history before the document changes; they are part of it only once
  // the step is committed after the copy back.
  if (record) journal->add_edits(edits);
  doc.role.tail(start, 0);
  const bool copied = scratch.copy_range_to(0, len, work, start);
  work.set_length(start + len);
  work.flush();
  if (copied && !work.error()) work.note_known_crcs(start, crcs.pieces());
  doc.role.none();
  scratch.set_length(0);
  locate_position(doc, rules, static_cast<int32_t>(start));
  doc.cur.line_start = static_cast<int32_t>(start);
  return out;
}

}  // namespace hapto

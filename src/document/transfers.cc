#include "document/transfers.hh"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/leading_number.hh"
#include "document/block_copy.hh"
#include "document/in_place_move.hh"
#include "document/page_counter.hh"

namespace hapto {
namespace {

constexpr int64_t kPageCountAt = 504;

// The header line of the document as it stands: everything before the body.
bool copy_header(FileStream& work, FileStream& out) {
  char header[kBodyStart];
  work.seek(0);
  const size_t n = work.read(header, sizeof header);
  return out.write(header, n);
}

// The new file's page count by the one rule, then everything synced: only a file whose every
// write reached the disk counts as written.
bool finish_output(FileStream& out, int lines_per_page, bool ok) {
  ok = out.flush() && ok;
  if (ok) write_page_count(out, body_page_count(out, lines_per_page));
  return out.sync() && !out.error() && ok;
}

}  // namespace

int file_missing(const std::string& name) {
  std::FILE* f = name.empty() ? nullptr : std::fopen(name.c_str(), "r");
  if (f == nullptr) return 1;
  std::fclose(f);
  return 0;
}

std::string numbered_name(std::string_view name) {
  const size_t q = name.find('?');
  if (q == std::string_view::npos) return std::string(name);
  const std::string stem(name.substr(0, q));
  for (long k = 1;; ++k) {
    char num[32];
    std::snprintf(num, sizeof num, "%03ld.bse", k);
    std::string candidate = stem + num;
    if (file_missing(candidate) == 1) return candidate;
  }
}

FirstPage first_page(int typed) {
  FirstPage f;
  if (typed < 0) {
    f.refused = true;
  } else if (typed == 0) {
    f.was_zero = true;
  } else {
    f.page = typed;
  }
  return f;
}

int last_page(int typed, int first) {
  return std::max(typed, first);
}

void write_page_count(FileStream& file, int64_t pages) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d",
                static_cast<int>(std::clamp<int64_t>(pages, 1, 9999)));
  const int64_t pos = file.tell();
  file.seek(kPageCountAt);
  file.write(digits, 4);
  file.flush();
  file.seek(pos);
}

int source_lines_per_page(FileStream& source) {
  char rest[kLineBufferSize];
  source.seek(510);
  const size_t n = source.read_line(rest, sizeof rest);
  return leading_number(std::string_view(rest, n));
}

namespace {

// Where pages first-last (1-based) lie in f from offset start on, by the counting rule with lpp
// lines a page; with stop_at_mark nothing from a 0x1A byte on counts (a BASE file's data ends
// there). The byte that ends a page belongs to that page. Found a block at a time.
struct PageRange {
  int64_t begin = 0;
  int64_t bytes = 0;
  int64_t pages = 0;  // the pages completed where the walk stopped
};

PageRange page_range(FileStream& f, int64_t start, int lpp, int first, int last,
                     bool stop_at_mark) {
  // The pages reached so far, and the offsets where page first - 1 and page last were reached.
  int64_t page = 0, line = 0;
  const int64_t begin_at = std::max(first - 1, 0), end_at = last;
  int64_t begin = begin_at == 0 ? start : -1, end = end_at <= 0 ? start : -1, stop = -1;
  auto reached = [&](int64_t offset) {
    if (page == begin_at && begin < 0) begin = offset;
    if (page == end_at) end = offset;
  };
  f.seek(start);
  if (end < 0) {
    f.scan_blocks([&](const char* data, size_t n, int64_t off) {
      if (const void* mark = stop_at_mark ? std::memchr(data, 0x1A, n) : nullptr) {
        n = static_cast<size_t>(static_cast<const char*>(mark) - data);
        stop = off + static_cast<int64_t>(n);
      }
      const char* p = data;
      const char* e = data + n;
      while (p < e && end < 0) {
        const void* at = std::memchr(p, '\f', static_cast<size_t>(e - p));
        const char* ff = at ? static_cast<const char*>(at) : e;
        if (lpp > 0) {
          for (const char* q = p; end < 0;) {
            const void* lf = std::memchr(q, '\n', static_cast<size_t>(ff - q));
            if (lf == nullptr) break;
            q = static_cast<const char*>(lf) + 1;
            if (++line >= lpp) {
              ++page;
              line = 0;
              reached(off + (q - data));
            }
          }
        }
        if (ff == e || end >= 0) break;
        ++page;
        line = 0;
        p = ff + 1;
        reached(off + (p - data));
      }
      return end < 0 && stop < 0;
    });
  }
  if (end < 0) end = stop >= 0 ? stop : std::max(f.length(), start);
  if (stop >= 0) end = std::min(end, stop);
  PageRange r;
  r.pages = page;
  if (last < first || last < 1 || begin < 0 || end <= begin) return r;
  r.begin = begin;
  r.bytes = end - begin;
  return r;
}

}  // namespace

int64_t insert_pages(Document& doc, const DocRules& rules, FileStream& source, int first, int last,
                     int32_t at) {
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  const int lpp = source_lines_per_page(source);
  const int64_t start = source.tell();
  doc.role.none();  // the pages copied in are no part of the document until the cut below
  scratch.set_length(0);
  const PageRange range = page_range(source, start, lpp, first, last, true);
  if (rules.read_only) {
    // Nothing is inserted, but the bytes are counted.
    work.seek(at);
    return range.bytes;
  }
  const int64_t x = std::clamp<int64_t>(at, 0, work.length());
  if (range.bytes > 0) {
    // The pages go into the scratch file, then in by a recorded move in place: a kill leaves
    // the document without the pages or with them, never a piece of it twice.
    replace_in_place(doc, x, 0, [&](FileStream& out) {
      bool ok = true;
      source.seek(start);
      source.scan_blocks([&](const char* data, size_t n, int64_t off) {
        const int64_t lo = std::max(off, range.begin);
        const int64_t hi = std::min(off + static_cast<int64_t>(n), range.begin + range.bytes);
        if (lo < hi) ok = out.write(data + (lo - off), static_cast<size_t>(hi - lo)) && ok;
        return ok && hi < range.begin + range.bytes;
      });
      return ok;
    });
  }
  work.seek(x);
  work.seek(at);
  return range.bytes;
}

int64_t write_pages(Document& doc, const DocRules& rules, FileStream& out, int first, int last) {
  FileStream& work = doc.work;
  const int lpp = rules.lines_per_page;
  const int64_t was = work.tell();
  bool ok = copy_header(work, out);
  const PageRange range = page_range(work, kBodyStart, lpp, first, last, false);
  const int64_t begin = range.begin, end = range.begin + range.bytes;
  const int64_t bytes = range.bytes;
  if (bytes > 0 && ok) {
    const int64_t to = out.tell();
    // One copy in the kernel; a destination on the work file itself goes through the blocks.
    if (!out.same_file(work)) {
      ok = work.copy_range_to(begin, bytes, out, to);
    } else {
      work.seek(begin);
      work.scan_blocks([&](const char* data, size_t n, int64_t off) {
        const int64_t k = std::min<int64_t>(static_cast<int64_t>(n), end - off);
        ok = out.write(data, static_cast<size_t>(k)) && ok;
        return ok && off + k < end;
      });
    }
  }
  ok = finish_output(out, lpp, ok);
  work.seek(was);
  return ok ? bytes : -1;
}

int64_t write_block(Document& doc, FileStream& out) {
  FileStream& work = doc.work;
  const int64_t was = work.tell();
  doc.role.none();
  doc.scratch.set_length(0);
  const int64_t bytes = collect_block(doc, doc.scratch);
  bool ok = !doc.scratch.error() && copy_header(work, out);
  doc.scratch.seek(0);
  ok = ok && doc.scratch.copy_rest_to(out);
  // The header's page count is the document's, not the block's.
  ok = out.sync() && !out.error() && ok;
  doc.scratch.set_length(0);
  work.seek(was);
  return ok ? bytes : -1;
}

int64_t split_document(Document& doc, const DocRules& rules, FileStream& out, int n) {
  FileStream& work = doc.work;
  const int lpp = rules.lines_per_page;
  bool ok = copy_header(work, out);
  const int64_t target = n - 1;
  PageCounter pc;
  bool found = false;
  const int64_t split = count_until(
      work, lpp, pc, [&](const PageCounter& c) { return c.page >= target; }, &found);
  int64_t bytes = 0;
  work.seek(split);
  work.scan_blocks([&](const char* data, size_t m, int64_t) {
    ok = ok && out.write(data, m);
    bytes += static_cast<int64_t>(m);
    return ok;
  });
  // The document is cut only once the new file holds every page that leaves it: a full disk
  // leaves the document whole.
  if (!finish_output(out, lpp, ok)) {
    work.seek(doc.cur.line_start);
    return -1;
  }
  work.set_length(split);
  work.flush();
  write_page_count(work, body_page_count(work, lpp));
  locate_position(doc, rules, static_cast<int32_t>(split));
  doc.cur.line_start = static_cast<int32_t>(split - doc.cur.column);
  work.seek(doc.cur.line_start);
  return bytes;
}

}  // namespace hapto

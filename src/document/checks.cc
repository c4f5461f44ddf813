#include "document/checks.hh"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/crc32.hh"
#include "document/blank_squeeze.hh"
#include "document/journal.hh"

namespace hapto {
namespace {

int16_t clamp16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// One pass over the lines (each up to its LF or FF) for the wide pages, counting the pages by
// the counting rule at the same time for the page count. Between two form feeds only the LFs
// are counted; a page number is worked out from them when a wide line needs one.
class WideScan {
 public:
  WideScan(const DocRules& rules, WidePages& out)
      : lpp_(rules.lines_per_page),
        width_(rules.line_width < 0 ? 0 : rules.line_width),
        out_(out) {}

  void block(const char* data, size_t n) {
    const char* p = data;
    const char* end = data + n;
    while (p < end) {
      const void* at = std::memchr(p, '\f', static_cast<size_t>(end - p));
      const char* ff = at ? static_cast<const char*>(at) : end;
      p = lines(p, ff);
      if (ff == end) break;
      end_page();
      p = ff + 1;
    }
  }

  // Page and line by the counting rule so far.
  void counted(int64_t* page, int64_t* line) const {
    *page = count_page_;
    *line = count_line_ + lfs_;
    if (lpp_ > 0) {
      *page += *line / lpp_;
      *line %= lpp_;
    }
  }

  // The last line, when it has no ending.
  void finish() {
    if (len_ > 0 && wide_) report(list_page_after(lfs_));
    add_lfs();
    out_.page_count = clamp16(count_line_) > 0 ? clamp16(count_page_) + 1 : clamp16(count_page_);
  }

 private:
  // Most lines are no wider than the width, or stop there at their line end: only a byte of a
  // cell at the width makes a line worth a closer look.
  bool wide_at(const char* p, const char* e) const {
    return static_cast<size_t>(e - p) > width_ && static_cast<unsigned char>(p[width_]) >= 0x20;
  }

  // The LF-ended lines in [p, e), which holds no form feed; returns the start of the rest.
  const char* lines(const char* p, const char* e) {
    while (const void* at = std::memchr(p, '\n', static_cast<size_t>(e - p))) {
      const char* lf = static_cast<const char*>(at);
      ++lfs_;
      if (len_ > 0 || wide_at(p, lf)) {
        feed(p, lf);
        if (wide_) report(list_page_after(lfs_));
        restart();
      }
      p = lf + 1;
    }
    feed(p, e);  // the line up to the form feed, or one that goes on in the next block
    return e;
  }

  // The line's cells run up to its first control byte (a CR or less), counted as a 16-bit
  // number; the line is wide when one of them past the width is not a blank.
  void feed(const char* p, const char* e) {
    for (; p < e && open_ && !wide_; ++p, ++len_) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c < 0x20) {
        open_ = false;
      } else if (len_ >= width_ && len_ < INT16_MAX && c != ' ') {
        wide_ = true;
      }
    }
    len_ += static_cast<size_t>(e - p);
  }

  void restart() {
    len_ = 0;
    open_ = true;
    wide_ = false;
  }

  // The list's page after k more LF-ended lines: its line count runs 1 to the page length, and
  // the line after a full page is line 1 of the next.
  int64_t list_page_after(int64_t k) const {
    const int64_t t = line_ + k;
    return lpp_ > 0 && t > lpp_ ? page_ + (t - 1) / lpp_ : page_;
  }

  void add_lfs() {
    const int64_t t = line_ + lfs_;
    if (lpp_ > 0 && t > lpp_) {
      page_ += (t - 1) / lpp_;
      line_ = (t - 1) % lpp_ + 1;
    } else {
      line_ = t;
    }
    count_line_ += lfs_;
    if (lpp_ > 0) {
      count_page_ += count_line_ / lpp_;
      count_line_ %= lpp_;
    }
    lfs_ = 0;
  }

  // A form feed ends the line and the page; the list counts its line for the next page.
  void end_page() {
    add_lfs();
    ++page_;
    line_ = 0;
    if (wide_) report(page_);
    ++count_page_;
    count_line_ = 0;
    restart();
  }

  void report(int64_t page) {
    if (page == reported_) return;
    out_.pages.push_back(static_cast<int>(page + 1));
    reported_ = page;
  }

  const int lpp_;
  const size_t width_;
  WidePages& out_;
  int64_t page_ = 0, line_ = 0, reported_ = -1;  // the list's count
  int64_t count_page_ = 0, count_line_ = 0;      // by the counting rule
  int64_t lfs_ = 0;                              // LFs since those were brought up to date
  size_t len_ = 0;                               // bytes of the current line so far
  bool open_ = true;                             // no control byte met in it yet
  bool wide_ = false;
};

// Bytes other than CR in [p, e).
int64_t columns_in(const char* p, const char* e) {
  return static_cast<int64_t>(std::count_if(p, e, [](char c) { return c != '\r'; }));
}

// The column after [p, p + n) when it was column before: the bytes other than CR since the
// last line end (LF or FF).
int64_t column_after(const char* p, size_t n, int64_t column) {
  const char* e = p + n;
  const void* lf = memrchr(p, '\n', n);
  const char* from = lf ? static_cast<const char*>(lf) + 1 : p;
  if (const void* ff = memrchr(from, '\f', static_cast<size_t>(e - from))) {
    from = static_cast<const char*>(ff) + 1;
  } else if (lf == nullptr) {
    return column + columns_in(p, e);
  }
  return columns_in(from, e);
}

// The counting rule's page and line after [p, p + n).
void count_lines(const char* p, size_t n, int lpp, int64_t* page, int64_t* line) {
  const char* e = p + n;
  while (p < e) {
    const void* at = std::memchr(p, '\f', static_cast<size_t>(e - p));
    const char* ff = at ? static_cast<const char*>(at) : e;
    for (const char* q = p; const void* lf = std::memchr(q, '\n', static_cast<size_t>(ff - q));) {
      q = static_cast<const char*>(lf) + 1;
      if (++*line >= lpp && lpp > 0) {
        ++*page;
        *line = 0;
      }
    }
    if (ff == e) break;
    ++*page;
    *line = 0;
    p = ff + 1;
  }
}

}  // namespace

WidePages list_wide_pages(Document& doc, const DocRules& rules) {
  FileStream& work = doc.work;
  const int32_t p = static_cast<int32_t>(work.tell());
  WidePages out;
  WideScan scan(rules, out);
  // The cursor's page, line and column as locate_position gives them, taken on the way when
  // it lies inside the body: the column is carried from block to block for that.
  bool placed = false;
  int64_t page = 0, line = 0, column = 0;
  work.seek(kBodyStart);
  work.scan_blocks([&](const char* data, size_t n, int64_t off) {
    if (!placed) {
      if (p > off && p <= off + static_cast<int64_t>(n)) {
        const size_t m = static_cast<size_t>(p - off);
        scan.counted(&page, &line);
        count_lines(data, m, rules.lines_per_page, &page, &line);
        column = column_after(data, m, column);
        placed = true;
      } else {
        column = column_after(data, n, column);
      }
    }
    scan.block(data, n);
    return true;
  });
  scan.finish();
  if (placed && p > kBodyStart) {
    doc.cur.page = clamp16(page);
    doc.cur.line = clamp16(line);
    doc.cur.column = clamp16(column);
    work.seek(p);
  } else {
    locate_position(doc, rules, p);
  }
  return out;
}

namespace {

// The cursor goes back to the start of the line of this page and line, each compared on its
// own, after the body has changed under it.
void back_to_page_and_line(Document& doc, const DocRules& rules, int16_t page, int16_t line) {
  // Back to the old page and line, each compared on its own, walked in blocks.
  CursorState& cur = doc.cur;
  BodyPlace at;
  find_place(doc.work, rules.lines_per_page, {page, line, 0}, &at);
  cur.page = static_cast<int16_t>(at.page);
  cur.line = static_cast<int16_t>(at.line);
  cur.column = 0;
  cur.line_start = static_cast<int32_t>(at.offset - at.column);
  doc.work.seek(cur.line_start);
}

}  // namespace

BlanksRemoved remove_line_end_blanks(Document& doc, const DocRules& rules, Journal* journal) {
  const int16_t P = doc.cur.page, L = doc.cur.line;
  const bool record = journal != nullptr && journal->recording();
  // The squeeze goes in place, its own record keeping it whole against a kill. Its edits go
  // into the step once it is done: the step is part of the history only when committed after
  // it, and a resume drops it until then, so a kill inside leaves no step to undo.
  Squeezed s = squeeze_line_end_blanks(doc, rules.read_only, record);
  BlanksRemoved out;
  out.removed = s.removed;
  out.changed = s.changed;
  if (s.changed && record) journal->add_edits(s.edits);
  if (s.started && !s.changed) {
    out.removed = 0;  // no room for the copies, or a write failed: nothing taken as done
    if (record) journal->cancel();
  }
  back_to_page_and_line(doc, rules, P, L);
  return out;
}

}  // namespace hapto

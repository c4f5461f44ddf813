#include "document/checks.hh"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/crc32.hh"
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

// Writes the blanks held back at write_at, once writing has begun (write_at >= 0), into out,
// whose offset 0 stands for the body offset base.
void write_held_blanks(FileStream& out, int64_t base, int64_t& write_at, int64_t& held) {
  static const std::string blanks(4096, ' ');
  if (write_at < 0 || held == 0) return;
  out.seek(write_at - base);
  for (int64_t k; held > 0; held -= k) {
    k = std::min<int64_t>(held, static_cast<int64_t>(blanks.size()));
    out.write(blanks.data(), static_cast<size_t>(k));
    write_at += k;
  }
}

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

// The squeeze of line-end blanks: the blanks that go are those of a run that ends at a CR or
// an LF. The body from the first blank that goes is squeezed into the scratch file, a block at
// a time, and then takes the place of the old one (as in page numbering: a kill leaves the
// document before or after, never half squeezed). A run of blanks at the end of a block is
// held back (counted, not copied) until the next block says whether it goes.
class BlankSqueeze {
 public:
  BlankSqueeze(FileStream& scratch, bool read_only) : scratch_(scratch), read_only_(read_only) {}

  // One block of the body read at read_at: its bytes that stay are moved down in place and
  // written out once writing has begun.
  void block(char* data, size_t n, int64_t read_at) {
    data_ = data;
    q_ = data;
    const char* p = data;
    const char* const e = data + n;
    while (p < e) {
      const char* le = line_end(p, e);
      if (le == e) break;
      line(p, le, read_at);
      p = le + 1;
    }
    // The rest of the block, a run of blanks at its end held back.
    const char* b = e;
    while (b > p && b[-1] == ' ') --b;
    if (b > p) {
      write_held();
      keep(p, b);
      held_ = 0;
    }
    held_ += e - b;
    if (write_at_ >= 0) {
      scratch_.seek(write_at_ - first_at_);
      scratch_.write(data, static_cast<size_t>(q_ - data));
      write_at_ += q_ - data;
    }
  }

  // The squeezed body from first_at() on is whole in the scratch file.
  void end() {
    write_held();
    close_edit();
  }
  // With record, the removals as edits of a step (see Journal::add_edits): each run of blanks
  // that goes, runs fewer than kMergeGap kept bytes apart made one edit.
  void record() { record_ = true; }
  const std::vector<Journal::MadeEdit>& edits() const { return edits_; }
  bool started() const { return write_at_ >= 0; }
  int64_t first_at() const { return first_at_; }
  int32_t removed() const { return removed_; }

 private:
  // The first CR, else LF, from p; e when the block holds neither.
  static const char* line_end(const char* p, const char* e) {
    const void* at = std::memchr(p, '\n', static_cast<size_t>(e - p));
    const char* lf = at ? static_cast<const char*>(at) : e;
    const void* cr = std::memchr(p, '\r', static_cast<size_t>(lf - p));
    return cr ? static_cast<const char*>(cr) : lf;
  }

  // The line's bytes from p to its end le: the blanks before le go.
  void line(const char* p, const char* le, int64_t read_at) {
    const char* b = le;
    while (b > p && b[-1] == ' ') --b;
    const int64_t back = b == p ? held_ : 0;
    const int64_t gone = (le - b) + back;
    if (gone > 0 && write_at_ < 0 && !read_only_) {
      // Everything before the first blank that goes stays where it is.
      write_at_ = read_at + (b - data_) - back;
      first_at_ = write_at_;
    } else if (b > p) {
      write_held();
      keep(p, b);
    }
    if (gone > 0 && write_at_ >= 0) note_run(read_at + (b - data_) - back, gone);
    removed_ += static_cast<int32_t>(gone);
    held_ = 0;
    keep(le, le + 1);
  }

  void keep(const char* from, const char* to) {
    if (write_at_ < 0) return;
    note_kept(from, static_cast<size_t>(to - from));
    std::memmove(q_, from, static_cast<size_t>(to - from));
    q_ += to - from;
  }

  void write_held() {
    if (write_at_ >= 0 && held_ > 0) note_kept(nullptr, static_cast<size_t>(held_));
    write_held_blanks(scratch_, first_at_, write_at_, held_);
  }

  // A run of gone blanks at old offset at (the removed ones before it not yet counted): on
  // the open edit when the kept bytes since its last run are few, else a new edit.
  void note_run(int64_t at, int64_t gone) {
    if (!record_) return;
    if (!open_) {
      edit_ = Journal::MadeEdit{};
      edit_.pos = at - removed_;
      open_ = true;
    } else {
      edit_.old += gap_;
      edit_.new_len += static_cast<int64_t>(gap_.size());
      edit_.new_crc = crc32(edit_.new_crc, gap_.data(), gap_.size());
    }
    gap_.clear();
    edit_.old.append(static_cast<size_t>(gone), ' ');
  }

  // Kept bytes (blanks when from is null) after the open edit's last run.
  void note_kept(const char* from, size_t n) {
    if (!open_) return;
    if (gap_.size() + n > kMergeGap) {
      close_edit();
    } else if (from == nullptr) {
      gap_.append(n, ' ');
    } else {
      gap_.append(from, n);
    }
  }

  void close_edit() {
    if (open_) edits_.push_back(std::move(edit_));
    open_ = false;
    gap_.clear();
  }

  // Kept bytes between two runs that still make them one edit: an edit record of its own
  // takes 88 bytes, so the record stays below the changed span plus about a third.
  static constexpr size_t kMergeGap = 256;
  FileStream& scratch_;
  const bool read_only_;
  char* data_ = nullptr;
  char* q_ = nullptr;      // the block's bytes that go out are moved down to [data_, q_)
  int64_t write_at_ = -1;  // -1 until the first blank that goes is found
  int64_t first_at_ = -1;  // where the squeezed body begins: the scratch file's offset 0
  int64_t held_ = 0;       // blanks just before the block, not yet written
  int32_t removed_ = 0;
  bool record_ = false;
  bool open_ = false;  // edit_ has a run, and gap_ the kept bytes after it
  Journal::MadeEdit edit_;
  std::string gap_;
  std::vector<Journal::MadeEdit> edits_;
};

}  // namespace

BlanksRemoved remove_line_end_blanks(Document& doc, const DocRules& rules, Journal* journal) {
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  CursorState& cur = doc.cur;
  const int16_t P = cur.page, L = cur.line;
  scratch.set_length(0);
  doc.role.none();
  static constexpr size_t kBlock = 64 * 1024;
  std::vector<char> block(kBlock);
  BlankSqueeze squeeze(scratch, rules.read_only);
  const bool record = journal != nullptr && journal->recording();
  if (record) squeeze.record();
  for (int64_t read_at = kBodyStart;;) {
    work.seek(read_at);
    const size_t n = work.read(block.data(), block.size());
    if (n == 0) break;
    squeeze.block(block.data(), n, read_at);
    read_at += static_cast<int64_t>(n);
  }
  BlanksRemoved out;
  out.removed = squeeze.removed();
  if (squeeze.started()) {
    squeeze.end();
    // The edits go into the history before the document changes; they are part of it only
    // once the step is committed after the copy back (a resume drops them until then).
    if (record) journal->add_edits(squeeze.edits());
    out.changed = take_scratch_as_rest(doc, squeeze.first_at());
    if (!out.changed) {
      out.removed = 0;  // no room for the squeezed copy: the document is whole
      if (record) journal->cancel();
    }
  }
  scratch.set_length(0);
  back_to_page_and_line(doc, rules, P, L);
  return out;
}

}  // namespace hapto

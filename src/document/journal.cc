#include "document/journal.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/crc32.hh"
#include "document/base_header.hh"
#include "document/in_place_move.hh"
#include "platform/fd_io.hh"

namespace hapto {

// One record of the journal file. EDIT: a = position, b = length of the new bytes, c = the
// step's edit before it; its data are the old bytes and info the checksum of the new ones.
// STEP: a, b = its first and last edit, c, d = the cursor before and after, e = the step below
// it on its stack, f, g = the undo and redo tops after it, h = the work file's length, info =
// the kind, data_crc = the checksum of the whole work file after it (see state_crc). TOPS (the end
// of a compacted file): b = the newest edit in the document, f, g, h as in a step.
struct Journal::Record {
  char tag[4] = {};
  uint32_t head_crc = 0;  // of every byte after this field
  uint64_t data_len = 0;
  uint32_t data_crc = 0;
  uint32_t info = 0;
  int64_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
};

namespace {

constexpr char kMagic[16] = {'H', 'A', 'P', 'T', 'O', 'J', 'N', 'L', 2, 0, 0, 0, 0, 0, 0, 0};
constexpr int64_t kFileHead = sizeof kMagic;
constexpr size_t kRecord = 88;
constexpr size_t kBlock = 64 * 1024;
constexpr size_t kHalf = kBlock / 2;

bool tag_is(const char* tag, const char* want) {
  return std::memcmp(tag, want, 4) == 0;
}

}  // namespace

Journal::~Journal() {
  static_assert(sizeof(Record) == kRecord, "journal records are 88 bytes");
  close(false);
}

bool Journal::open_file(bool truncate) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0600);
  if (fd_ < 0) return false;
  buf_.resize(kBlock);
  return true;
}

bool Journal::start(const std::string& path, const std::string& set_aside_path, int64_t bound) {
  close(false);
  path_ = path;
  set_aside_path_ = set_aside_path;
  bound_ = bound;
  undo_top_ = redo_top_ = last_applied_ = doc_length_ = 0;
  step_open_ = edit_open_ = false;
  if (bound <= 0) {
    // No history: an old journal would only mislead a later resume.
    std::remove(path.c_str());
    return true;
  }
  if (!open_file(true) || !pwrite_all(fd_, kMagic, sizeof kMagic, 0)) {
    close(true);
    return false;
  }
  end_ = kFileHead;
  return true;
}

void Journal::clear() {
  if (fd_ < 0) return;
  step_open_ = edit_open_ = false;
  undo_top_ = redo_top_ = last_applied_ = doc_length_ = 0;
  if (!truncate_to(kFileHead)) fail();
}

void Journal::close(bool remove) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (remove && !path_.empty()) std::remove(path_.c_str());
  step_open_ = edit_open_ = false;
  undo_top_ = redo_top_ = 0;
}

bool Journal::truncate_to(int64_t n) {
  if (fd_ < 0) return false;
  int r;
  do {
    r = ::ftruncate(fd_, static_cast<off_t>(n));
  } while (r != 0 && errno == EINTR);
  if (r != 0) return false;
  end_ = n;
  return true;
}

// A write of the journal failed (a full disk): the history cannot be trusted any more, the
// document itself is whole. An empty history goes on when the file still takes that.
void Journal::fail() {
  lost_ = true;
  step_open_ = edit_open_ = false;
  undo_top_ = redo_top_ = last_applied_ = doc_length_ = 0;
  if (!truncate_to(kFileHead)) close(true);
}

void Journal::set_aside() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  std::rename(path_.c_str(), set_aside_path_.c_str());
  const std::string path = path_, aside = set_aside_path_;
  start(path, aside, bound_);
}

bool Journal::read_record(int64_t at, Record& r) const {
  if (fd_ < 0 || at < kFileHead || at + static_cast<int64_t>(kRecord) > end_) return false;
  if (!pread_all(fd_, &r, kRecord, at)) return false;
  const char* bytes = reinterpret_cast<const char*>(&r);
  if (crc32(0, bytes + 8, kRecord - 8) != r.head_crc) return false;
  if (!tag_is(r.tag, "EDIT") && !tag_is(r.tag, "STEP") && !tag_is(r.tag, "TOPS")) return false;
  return r.data_len <= static_cast<uint64_t>(end_ - at - static_cast<int64_t>(kRecord));
}

bool Journal::write_record(int64_t at, Record& r) {
  const char* bytes = reinterpret_cast<const char*>(&r);
  r.head_crc = crc32(0, bytes + 8, kRecord - 8);
  return pwrite_all(fd_, &r, kRecord, at);
}

bool Journal::append(const void* data, size_t n, uint32_t* crc) {
  if (!pwrite_all(fd_, data, n, end_)) return false;
  end_ += static_cast<int64_t>(n);
  if (crc) *crc = crc32(*crc, data, n);
  return true;
}

bool Journal::read_work(FileStream& f, int64_t offset, char* out, size_t n) {
  if (!f.seek(offset)) return false;
  return f.read(out, n) == n;
}

bool Journal::copy_in(FileStream& from, int64_t offset, int64_t n, uint32_t* crc) {
  const int64_t back = from.tell();
  bool ok = true;
  for (int64_t done = 0; ok && done < n;) {
    const size_t k = static_cast<size_t>(std::min<int64_t>(n - done, kBlock));
    ok = read_work(from, offset + done, buf_.data(), k) && append(buf_.data(), k, crc);
    done += static_cast<int64_t>(k);
  }
  from.seek(back);
  return ok;
}

bool Journal::range_crc(FileStream& f, int64_t offset, int64_t n, uint32_t* crc) {
  const int64_t back = f.tell();
  bool ok = true;
  for (int64_t done = 0; ok && done < n;) {
    const size_t k = static_cast<size_t>(std::min<int64_t>(n - done, kBlock));
    ok = read_work(f, offset + done, buf_.data(), k);
    if (ok) *crc = crc32(*crc, buf_.data(), k);
    done += static_cast<int64_t>(k);
  }
  f.seek(back);
  return ok;
}

// Every byte of the work file but the header's page count, which a save writes without a
// step. Kept with each step, it lets a resume prove that the history fits the whole work file:
// a change anywhere that no step recorded (a line the line editor finished before a kill, a
// history cut back to an earlier step) no longer matches.
// The stream keeps the checksum of the bytes after the count piece by piece, so a step reads
// only what its edits touched; a resume, on a newly opened stream, reads every byte once.
uint32_t Journal::state_crc(FileStream& work) {
  uint32_t c = 0, rest = 0;
  const int64_t count_end = static_cast<int64_t>(kPageCountAt) + 4;
  if (!range_crc(work, 0, static_cast<int64_t>(kPageCountAt), &c)) return 0;
  if (!work.tail_crc(count_end, &rest)) return 0;
  return crc32_combine(c, rest, std::max<int64_t>(0, work.length() - count_end));
}

bool Journal::file_range_crc(int64_t offset, int64_t n, uint32_t* crc) const {
  char block[4096];
  for (int64_t done = 0; done < n;) {
    const size_t k = static_cast<size_t>(std::min<int64_t>(n - done, sizeof block));
    if (!pread_all(fd_, block, k, offset + done)) return false;
    *crc = crc32(*crc, block, k);
    done += static_cast<int64_t>(k);
  }
  return true;
}

void Journal::begin(StepKind kind, int64_t cursor_before) {
  if (fd_ < 0 || step_open_) return;
  step_open_ = true;
  kind_ = kind;
  step_start_ = end_;
  cursor_before_ = cursor_before;
  first_edit_ = last_edit_ = 0;
}

void Journal::open_edit(FileStream& work, int64_t pos) {
  if (!step_open_) return;
  if (edit_open_) close_edit(work);
  if (!step_open_) return;
  Record blank;
  edit_at_ = end_;
  edit_pos_ = pos;
  edit_length_before_ = work.length();
  edit_old_len_ = 0;
  edit_crc_ = 0;
  if (!append(&blank, kRecord, nullptr)) return fail();
  edit_open_ = true;
}

void Journal::add_old(const char* data, size_t n) {
  if (!edit_open_) return;
  if (!append(data, n, &edit_crc_)) return fail();
  edit_old_len_ += static_cast<int64_t>(n);
}

void Journal::add_old(FileStream& from, int64_t offset, int64_t n) {
  if (!edit_open_ || n <= 0) return;
  if (!copy_in(from, offset, n, &edit_crc_)) return fail();
  edit_old_len_ += n;
}

// Appends to batch, which is to be written at the end of the file, an edit record r and its
// old bytes; r's link is the record before (*last), and *last becomes this one.
void Journal::put_edit(std::string& batch, Record r, const char* old, size_t n,
                       int64_t* last) const {
  std::memcpy(r.tag, "EDIT", 4);
  r.data_len = n;
  r.data_crc = crc32(0, old, n);
  r.c = *last;
  const char* bytes = reinterpret_cast<const char*>(&r);
  r.head_crc = crc32(0, bytes + 8, kRecord - 8);
  *last = end_ + static_cast<int64_t>(batch.size());
  batch.append(bytes, kRecord);
  batch.append(old, n);
}

// Records built in memory, written in one go: the first one blank at first and filled in
// last, so a kill inside the write leaves that blank, where a resume ends the history.
bool Journal::write_batch(const std::string& batch) {
  if (batch.size() < kRecord) return true;
  const Record blank;
  const int64_t at = end_;
  if (!pwrite_all(fd_, &blank, kRecord, at) ||
      !pwrite_all(fd_, batch.data() + kRecord, batch.size() - kRecord, at + kRecord) ||
      !pwrite_all(fd_, batch.data(), kRecord, at)) {
    return false;
  }
  end_ += static_cast<int64_t>(batch.size());
  return true;
}

void Journal::add_edits(const std::vector<MadeEdit>& edits) {
  if (!step_open_ || edit_open_ || edits.empty()) return;
  // The whole batch at once: one edit per page of a long document would otherwise grow it
  // many times over.
  size_t size = 0;
  for (const MadeEdit& m : edits) size += kRecord + m.old.size();
  std::string batch;
  batch.reserve(size);
  const int64_t first = end_;
  int64_t last = last_edit_;
  for (const MadeEdit& m : edits) {
    Record r;
    r.info = m.new_crc;
    r.a = m.pos;
    r.b = m.new_len;
    put_edit(batch, r, m.old.data(), m.old.size(), &last);
  }
  if (!write_batch(batch)) return fail();
  if (first_edit_ == 0) first_edit_ = first;
  last_edit_ = last;
}

void Journal::close_edit(FileStream& work) {
  if (!edit_open_) return;
  edit_open_ = false;
  const int64_t back = work.tell();
  finish_edit(work);
  work.seek(back);
}

void Journal::finish_edit(FileStream& work) {
  const int64_t data_at = edit_at_ + static_cast<int64_t>(kRecord);
  // The new bytes often begin and end as the old ones did (a line taken up and written back
  // with one cell changed, pages renumbered from the current one): only what differs is kept.
  int64_t old_len = edit_old_len_;
  int64_t new_len = old_len + (work.length() - edit_length_before_);
  int64_t pos = edit_pos_;
  if (new_len < 0 || pos + new_len > work.length()) return fail();

  // Common beginning.
  char* a = buf_.data();
  char* b = buf_.data() + kHalf;
  int64_t same = std::min(old_len, new_len);
  int64_t head = 0;
  while (head < same) {
    const size_t k = static_cast<size_t>(std::min<int64_t>(same - head, kHalf));
    if (!pread_all(fd_, a, k, data_at + head) || !read_work(work, pos + head, b, k)) return fail();
    const auto diff = std::mismatch(a, a + k, b);
    head += diff.first - a;
    if (diff.first != a + k) break;
  }
  // Common end, within what is left.
  same -= head;
  int64_t tail = 0;
  while (tail < same) {
    const size_t k = static_cast<size_t>(std::min<int64_t>(same - tail, kHalf));
    const int64_t k64 = static_cast<int64_t>(k);
    if (!pread_all(fd_, a, k, data_at + old_len - tail - k64) ||
        !read_work(work, pos + new_len - tail - k64, b, k)) {
      return fail();
    }
    size_t i = 0;
    while (i < k && a[k - 1 - i] == b[k - 1 - i]) ++i;
    tail += static_cast<int64_t>(i);
    if (i != k) break;
  }
  old_len -= head + tail;
  new_len -= head + tail;
  pos += head;
  if (old_len == 0 && new_len == 0) {
    // Nothing changed after all.
    if (!truncate_to(edit_at_)) fail();
    return;
  }
  if (head > 0) {
    for (int64_t done = 0; done < old_len;) {
      const size_t k = static_cast<size_t>(std::min<int64_t>(old_len - done, kBlock));
      if (!pread_all(fd_, buf_.data(), k, data_at + head + done) ||
          !pwrite_all(fd_, buf_.data(), k, data_at + done)) {
        return fail();
      }
      done += static_cast<int64_t>(k);
    }
  }
  if (!truncate_to(data_at + old_len)) return fail();
  Record r;
  std::memcpy(r.tag, "EDIT", 4);
  r.data_len = static_cast<uint64_t>(old_len);
  uint32_t data_crc = 0, new_crc = 0;
  if (head > 0 || tail > 0) {
    if (!file_range_crc(data_at, old_len, &data_crc)) return fail();
  } else {
    data_crc = edit_crc_;
  }
  if (!range_crc(work, pos, new_len, &new_crc)) return fail();
  r.data_crc = data_crc;
  r.info = new_crc;
  r.a = pos;
  r.b = new_len;
  r.c = last_edit_;
  if (!write_record(edit_at_, r)) return fail();
  if (first_edit_ == 0) first_edit_ = edit_at_;
  last_edit_ = edit_at_;
}

bool Journal::commit(FileStream& work, int64_t cursor_after) {
  if (!step_open_) return false;
  if (edit_open_) close_edit(work);
  if (!step_open_) return false;  // a write failed on the way
  step_open_ = false;
  if (last_edit_ == 0) {
    truncate_to(step_start_);
    return false;
  }
  Record s;
  std::memcpy(s.tag, "STEP", 4);
  s.info = static_cast<uint32_t>(kind_);
  s.a = first_edit_;
  s.b = last_edit_;
  s.c = cursor_before_;
  s.d = cursor_after;
  s.e = undo_top_;
  const int64_t at = end_;
  s.f = at;
  s.g = 0;
  s.h = work.length();
  s.data_crc = state_crc(work);
  if (!write_record(at, s)) {
    fail();
    return false;
  }
  end_ += static_cast<int64_t>(kRecord);
  undo_top_ = at;
  redo_top_ = 0;
  last_applied_ = last_edit_;
  doc_length_ = s.h;
  state_fingerprint_ = s.data_crc;
  if (end_ > bound_ && !compact()) fail();
  return true;
}

void Journal::cancel() {
  if (!step_open_) return;
  step_open_ = edit_open_ = false;
  if (!truncate_to(step_start_)) fail();
}

Replayed Journal::undo(Document& doc) {
  return replay(doc, true);
}

Replayed Journal::redo(Document& doc) {
  return replay(doc, false);
}

bool Journal::apply_backwards(Document& doc, const Record& e, int64_t data_at, int64_t* inverse_at,
                              int64_t prev_inverse, bool* mismatch) {
  FileStream& work = doc.work;
  const int64_t pos = e.a;
  const int64_t new_len = e.b;
  const int64_t old_len = static_cast<int64_t>(e.data_len);
  uint32_t check = 0;
  if (pos < 0 || new_len < 0 || pos + new_len > work.length() ||
      !file_range_crc(data_at, old_len, &check) || check != e.data_crc) {
    *mismatch = true;
    return false;
  }
  // The bytes the edit put in become the inverse edit's old bytes; they must be the ones it
  // wrote, or the history belongs to some other state of the document.
  const int64_t at = end_;
  Record blank;
  uint32_t now_crc = 0;
  if (!append(&blank, kRecord, nullptr)) return false;
  if (!copy_in(work, pos, new_len, &now_crc)) return false;
  // The header's page count is written by a save without a step: an edit of just those
  // bytes (a split's) is taken back whatever they hold now.
  const bool page_count_only = pos >= static_cast<int64_t>(kPageCountAt) &&
                               pos + new_len <= static_cast<int64_t>(kPageCountAt) + 4;
  if (now_crc != e.info && !page_count_only) {
    *mismatch = true;
    return false;
  }
  // The old bytes go in by a recorded move in place, so that a kill at any moment leaves the
  // document either as it was or with the edit taken back (see in_place_move.hh).
  const bool moved = replace_in_place(doc, pos, new_len, [&](FileStream& out) {
    for (int64_t done = 0; done < old_len;) {
      const size_t k = static_cast<size_t>(std::min<int64_t>(old_len - done, kBlock));
      if (!pread_all(fd_, buf_.data(), k, data_at + done) || !out.write(buf_.data(), k)) {
        return false;
      }
      done += static_cast<int64_t>(k);
    }
    return true;
  });
  if (!moved || work.error()) return false;
  Record inv;
  std::memcpy(inv.tag, "EDIT", 4);
  inv.data_len = static_cast<uint64_t>(new_len);
  inv.data_crc = now_crc;
  inv.info = e.data_crc;
  inv.a = pos;
  inv.b = old_len;
  inv.c = prev_inverse;
  if (!write_record(at, inv)) return false;
  *inverse_at = at;
  return true;
}

// Applies every edit of step s backwards, newest first, each with its inverse appended; the
// inverses' first and last records come back. False when an edit did not fit (mismatch) or
// a write failed.
// An edit record of a step, where its old bytes are in the journal.
struct Journal::Placed {
  Record e;
  int64_t data_at = 0;
};

// The edits of step s in the order they were made; false when a record is damaged.
bool Journal::read_edits(const Record& s, std::vector<Placed>& edits) {
  for (int64_t at = s.b; at != 0;) {
    Placed p;
    if (!read_record(at, p.e) || !tag_is(p.e.tag, "EDIT")) return false;
    p.data_at = at + static_cast<int64_t>(kRecord);
    edits.push_back(p);
    at = p.e.c;
  }
  std::reverse(edits.begin(), edits.end());
  return true;
}

namespace {

// True when the edits lie in the body one after the other without overlapping, in the order
// they were made (page numbering's lines): then each one's place does not depend on whether
// the ones after it are taken back, and all of them go back in one pass over the rest.
bool in_order(const std::vector<Journal::Placed>& edits);

}  // namespace

bool Journal::apply_step_backwards(Document& doc, const Record& s, StepInverse* inv, bool* mismatch,
                                   bool* header_changed) {
  if (s.b != 0 && s.a != s.b) {
    std::vector<Placed> edits;
    if (!read_edits(s, edits)) {
      *mismatch = true;
      return false;
    }
    if (edits.size() > 1 && in_order(edits)) return apply_in_one_pass(doc, edits, inv, mismatch);
  }
  for (int64_t at = s.b; at != 0;) {
    Record e;
    if (!read_record(at, e) || !tag_is(e.tag, "EDIT")) {
      *mismatch = true;
      return false;
    }
    if (e.a < kBodyStart) *header_changed = true;
    int64_t inverse_at = 0;
    if (!apply_backwards(doc, e, at + static_cast<int64_t>(kRecord), &inverse_at, inv->last,
                         mismatch)) {
      return false;
    }
    if (inv->first == 0) inv->first = inverse_at;
    inv->last = inverse_at;
    at = e.c;
  }
  return inv->last != 0;
}

namespace {

bool in_order(const std::vector<Journal::Placed>& edits) {
  int64_t end = kBodyStart;
  for (const Journal::Placed& p : edits) {
    if (p.e.a < end || p.e.b < 0) return false;
    end = p.e.a + p.e.b;
  }
  return true;
}

}  // namespace

namespace {

// Reads the old bytes of a step's edits from the journal file through a window of its own, as
// they lie one after another in it.
class DataReader {
 public:
  explicit DataReader(int fd) : fd_(fd) {}
  bool read(int64_t at, size_t n, std::string& out) {
    if (at < from_ || at + static_cast<int64_t>(n) > from_ + static_cast<int64_t>(have_)) {
      window_.resize(std::max<size_t>(n, 256 * 1024));
      from_ = at;
      have_ = 0;
      for (;;) {
        const ssize_t r = ::pread(fd_, window_.data() + have_, window_.size() - have_,
                                  static_cast<off_t>(at + static_cast<int64_t>(have_)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        have_ += static_cast<size_t>(r);
      }
      if (have_ < n) return false;
    }
    out.assign(window_.data() + (at - from_), n);
    return true;
  }

 private:
  int fd_;
  std::vector<char> window_;
  int64_t from_ = 0;
  size_t have_ = 0;
};

}  // namespace

// Every edit of a step in order taken back at once: the inverses are recorded first (from
// the first edit on, each at its place in the document as it will be, so that doing them
// again from the last one back is right), then the rest of the document from the first edit
// is written into the scratch file with the old bytes in place of the new ones, and takes the
// old rest's place through the scratch file's record as page numbering itself does: a kill
// before that record leaves the document as it was, after it the next start finishes the copy.
bool Journal::apply_in_one_pass(Document& doc, const std::vector<Placed>& edits, StepInverse* inv,
                                bool* mismatch) {
  FileStream& work = doc.work;
  DataReader data(fd_);
  std::string batch, old, now;
  int64_t shift = 0;  // the change of length the edits before this one take back
  const int64_t first = end_;
  int64_t last = inv->last;
  const int64_t length = work.length();
  for (const Placed& p : edits) {
    const Record& e = p.e;
    now.resize(static_cast<size_t>(e.b));
    if (e.a + e.b > length || !data.read(p.data_at, e.data_len, old) ||
        crc32(0, old.data(), old.size()) != e.data_crc || !work.seek(e.a) ||
        work.read(now.data(), now.size()) != now.size() ||
        crc32(0, now.data(), now.size()) != e.info) {
      *mismatch = true;
      return false;
    }
    Record r;
    r.info = e.data_crc;
    r.a = e.a + shift;
    r.b = static_cast<int64_t>(e.data_len);
    put_edit(batch, r, now.data(), now.size(), &last);
    shift += static_cast<int64_t>(e.data_len) - e.b;
  }
  if (!write_batch(batch)) return false;
  inv->first = inv->first == 0 ? first : inv->first;
  inv->last = last;
  return rebuild_rest(doc, edits);
}

// The rest of the document from the first edit, with each edit's old bytes in place of its
// new ones, into the scratch file, which then takes the old rest's place.
bool Journal::rebuild_rest(Document& doc, const std::vector<Placed>& edits) {
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  const int64_t from = edits.front().e.a;
  doc.role.none();
  scratch.set_length(0);
  scratch.seek(0);
  DataReader data(fd_);
  std::string old;
  std::vector<char> block(kBlock);
  bool ok = true;
  auto copy_work = [&](int64_t lo, int64_t hi) {
    work.seek(lo);
    while (ok && lo < hi) {
      const size_t k = static_cast<size_t>(std::min<int64_t>(hi - lo, kBlock));
      ok = work.read(block.data(), k) == k && scratch.write(block.data(), k);
      lo += static_cast<int64_t>(k);
    }
  };
  int64_t read_at = from;
  for (const Placed& p : edits) {
    copy_work(read_at, p.e.a);
    ok = ok && data.read(p.data_at, p.e.data_len, old) && scratch.write(old);
    read_at = p.e.a + p.e.b;
  }
  copy_work(read_at, work.length());
  ok = ok && scratch.flush() && !scratch.error();
  if (!ok) {
    scratch.set_length(0);
    return false;
  }
  return take_scratch_as_rest(doc, from) && !work.error();
}

// The step that an undo or redo of s leaves on the other stack: its inverse edits, the
// cursors swapped, the stacks' tops after it and the work file's state. False when it cannot
// be written.
bool Journal::write_inverse_step(FileStream& work, const Record& s, const StepInverse& inv,
                                 bool undo) {
  Record u;
  std::memcpy(u.tag, "STEP", 4);
  u.info = s.info;
  u.a = inv.first;
  u.b = inv.last;
  u.c = s.d;
  u.d = s.c;
  const int64_t at = end_;
  if (undo) {
    u.e = redo_top_;
    u.f = s.e;
    u.g = at;
  } else {
    u.e = undo_top_;
    u.f = at;
    u.g = s.e;
  }
  u.h = work.length();
  u.data_crc = state_crc(work);
  if (!write_record(at, u)) return false;
  end_ += static_cast<int64_t>(kRecord);
  undo_top_ = u.f;
  redo_top_ = u.g;
  last_applied_ = inv.last;
  doc_length_ = u.h;
  state_fingerprint_ = u.data_crc;
  return true;
}

Replayed Journal::replay(Document& doc, bool undo) {
  Replayed out;
  const int64_t top = undo ? undo_top_ : redo_top_;
  if (fd_ < 0 || step_open_ || top == 0) return out;
  if (doc.scratch.length() != 0) {
    // Only a document whose every byte is in the work file can be replayed on.
    out.result = Replayed::Result::kFailed;
    return out;
  }
  Record s;
  if (!read_record(top, s) || !tag_is(s.tag, "STEP")) {
    set_aside();
    out.result = Replayed::Result::kMismatch;
    return out;
  }
  out.kind = s.info <= static_cast<uint32_t>(StepKind::kLast) ? static_cast<StepKind>(s.info)
                                                              : StepKind::kNone;
  out.cursor = s.c;
  const int64_t start = end_;
  StepInverse inv;
  bool mismatch = false;
  const bool ok = apply_step_backwards(doc, s, &inv, &mismatch, &out.header_changed);
  if (mismatch) {
    truncate_to(start);
    set_aside();
    out.result = Replayed::Result::kMismatch;
    return out;
  }
  if (!ok || !write_inverse_step(doc.work, s, inv, undo)) {
    fail();
    out.result = Replayed::Result::kFailed;
    return out;
  }
  if (end_ > bound_ && !compact()) fail();
  out.result = Replayed::Result::kDone;
  return out;
}

// Past the bound the file is written again with the newest steps, up to half the bound (the
// top of each stack always), so that compacting is rare. Each stack's steps go
// top first, each linked to the one written after it; a TOPS record ends the file.
bool Journal::compact() {
  const int64_t budget = bound_ / 2;
  // Every step that could be redone is newer than every step that could be undone: those are
  // kept first, and the undo stack from its top fills what is left.
  int64_t used = 0;
  const int64_t keep_redo = steps_that_fit(redo_top_, budget, used);
  const int64_t keep_undo = steps_that_fit(undo_top_, budget, used);

  const std::string tmp = path_ + ".new";
  const int out = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return false;
  Compacting c{out, kFileHead, 0, pwrite_all(out, kMagic, sizeof kMagic, 0)};
  int64_t new_undo = 0, new_redo = 0;
  copy_stack(c, undo_top_, keep_undo, new_undo);
  copy_stack(c, redo_top_, keep_redo, new_redo);
  Record t;
  std::memcpy(t.tag, "TOPS", 4);
  t.b = c.last_applied;
  t.f = new_undo;
  t.g = new_redo;
  t.h = doc_length_;
  t.data_crc = state_fingerprint_;
  c.ok = c.ok && write_record_to(out, c.w, t);
  c.w += static_cast<int64_t>(kRecord);
  if (!c.ok || std::rename(tmp.c_str(), path_.c_str()) != 0) {
    ::close(out);
    std::remove(tmp.c_str());
    return false;
  }
  ::close(fd_);
  fd_ = out;
  end_ = c.w;
  undo_top_ = new_undo;
  redo_top_ = new_redo;
  last_applied_ = c.last_applied;
  return true;
}

// The step at step and its first edit, which lies before it.
bool Journal::span_of(int64_t step, Record& s, int64_t& first) const {
  if (!read_record(step, s) || !tag_is(s.tag, "STEP")) return false;
  first = s.a;
  return first >= kFileHead && first < step;
}

// How many steps of a stack fit the budget with what is used already, from its top (which
// always fits).
int64_t Journal::steps_that_fit(int64_t top, int64_t budget, int64_t& used) const {
  int64_t n = 0;
  for (int64_t at = top; at != 0;) {
    Record s;
    int64_t first = 0;
    if (!span_of(at, s, first)) break;
    const int64_t span = at + static_cast<int64_t>(kRecord) - first;
    if (n > 0 && used + span > budget) break;
    used += span;
    ++n;
    at = s.e;
  }
  return n;
}

bool Journal::write_record_to(int out, int64_t at, Record& r) {
  const char* bytes = reinterpret_cast<const char*>(&r);
  r.head_crc = crc32(0, bytes + 8, kRecord - 8);
  return pwrite_all(out, &r, kRecord, at);
}

// The edit records from first up to the step at `at`, with their data, to c.w; their links
// moved by moved(offset).
void Journal::copy_edits(Compacting& c, int64_t first, int64_t at, int64_t base) {
  auto moved = [&](int64_t off) { return off == 0 ? 0 : off - first + base; };
  for (int64_t r = first; c.ok && r < at;) {
    Record e;
    if (!read_record(r, e) || !tag_is(e.tag, "EDIT")) {
      c.ok = false;
      return;
    }
    if (r == last_applied_) c.last_applied = moved(r);
    e.c = moved(e.c);
    c.ok = write_record_to(c.out, c.w, e);
    c.w += static_cast<int64_t>(kRecord);
    for (uint64_t done = 0; c.ok && done < e.data_len;) {
      const size_t k = static_cast<size_t>(std::min<uint64_t>(e.data_len - done, kBlock));
      c.ok = pread_all(fd_, buf_.data(), k,
                       r + static_cast<int64_t>(kRecord) + static_cast<int64_t>(done)) &&
             pwrite_all(c.out, buf_.data(), k, c.w);
      c.w += static_cast<int64_t>(k);
      done += k;
    }
    r += static_cast<int64_t>(kRecord) + static_cast<int64_t>(e.data_len);
  }
}

// n steps of the stack from top, each with its edits; new_top is where the first lands.
void Journal::copy_stack(Compacting& c, int64_t top, int64_t n, int64_t& new_top) {
  new_top = 0;
  int64_t at = top;
  for (int64_t i = 0; c.ok && i < n; ++i) {
    Record s;
    int64_t first = 0;
    if (!span_of(at, s, first)) {
      c.ok = false;
      return;
    }
    const int64_t base = c.w;
    copy_edits(c, first, at, base);
    if (!c.ok) return;
    if (new_top == 0) new_top = c.w;
    const int64_t next = s.e;
    auto moved = [&](int64_t off) { return off == 0 ? 0 : off - first + base; };
    s.a = moved(s.a);
    s.b = moved(s.b);
    s.e = 0;
    if (i + 1 < n) {
      // The next step's record ends its span, which begins right after this record.
      Record below;
      int64_t below_first = 0;
      if (!span_of(next, below, below_first)) {
        c.ok = false;
        return;
      }
      s.e = c.w + (next + static_cast<int64_t>(kRecord) - below_first);
    }
    // A copied step carries no state of its own: only the TOPS record does.
    s.f = s.g = s.h = 0;
    s.data_crc = 0;
    c.ok = write_record_to(c.out, c.w, s);
    c.w += static_cast<int64_t>(kRecord);
    at = next;
  }
}

Resumed Journal::resume(const std::string& path, const std::string& set_aside_path,
                        FileStream& work, int64_t bound) {
  close(false);
  path_ = path;
  set_aside_path_ = set_aside_path;
  bound_ = bound;
  struct stat st {};
  if (bound <= 0 || ::stat(path.c_str(), &st) != 0) {
    return start(path, set_aside_path, bound) ? Resumed::kEmpty : Resumed::kFailed;
  }
  if (!open_file(false))
    return start(path, set_aside_path, bound) ? Resumed::kEmpty : Resumed::kFailed;
  end_ = static_cast<int64_t>(st.st_size);
  char magic[sizeof kMagic];
  bool fits = end_ >= kFileHead && pread_all(fd_, magic, sizeof magic, 0) &&
              std::memcmp(magic, kMagic, sizeof kMagic) == 0;
  // Every whole record in order; the state is that of the last step (or TOPS) read. What
  // follows it is a step that was never finished.
  int64_t state_at = 0, state_end = kFileHead;
  Record state;
  for (int64_t at = kFileHead; fits && at < end_;) {
    Record r;
    if (!read_record(at, r)) {
      // An edit never finished still has its blank record: the history ends before it.
      // Anything else there is damage.
      Record raw;
      const Record blank;
      fits = at + static_cast<int64_t>(kRecord) <= end_ && pread_all(fd_, &raw, kRecord, at) &&
             std::memcmp(&raw, &blank, kRecord) == 0;
      break;
    }
    const int64_t next = at + static_cast<int64_t>(kRecord) + static_cast<int64_t>(r.data_len);
    if (tag_is(r.tag, "EDIT")) {
      uint32_t c = 0;
      if (!file_range_crc(at + static_cast<int64_t>(kRecord), static_cast<int64_t>(r.data_len),
                          &c) ||
          c != r.data_crc) {
        fits = false;
        break;
      }
    } else {
      state_at = at;
      state = r;
      state_end = next;
    }
    at = next;
  }
  if (fits && state_at == 0 && end_ == kFileHead) {
    // No step at all: nothing to undo, and nothing that could disagree with the document.
    return Resumed::kEmpty;
  }
  // A first step left unfinished may have changed the document (a move the start finished):
  // with no finished step to compare the work file with, the history cannot show that it
  // fits, and is set aside.
  fits = fits && state_at != 0;
  if (fits) {
    last_applied_ = state.b;  // a step's last edit, or the edit a TOPS record names
    doc_length_ = state.h;
    state_fingerprint_ = state.data_crc;
    Record e;
    uint32_t c = 0;
    fits = work.length() == doc_length_ && state_crc(work) == state.data_crc &&
           read_record(last_applied_, e) && tag_is(e.tag, "EDIT") && e.a >= 0 &&
           e.a + e.b <= doc_length_ && range_crc(work, e.a, e.b, &c) && c == e.info;
  }
  if (!fits) {
    set_aside();
    return fd_ >= 0 || bound_ <= 0 ? Resumed::kSetAside : Resumed::kFailed;
  }
  if (!truncate_to(state_end)) return Resumed::kFailed;
  undo_top_ = state.f;
  redo_top_ = state.g;
  return can_undo() || can_redo() ? Resumed::kKept : Resumed::kEmpty;
}

}  // namespace hapto

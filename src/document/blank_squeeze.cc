#include "document/blank_squeeze.hh"

#include <fcntl.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "common/constants.hh"
#include "common/crc32.hh"

namespace hapto {

// How a squeeze goes, and what a kill leaves at each point. The body is read a block at a
// time from r; the bytes that stay go out at the write position w, which never passes r (the
// blanks that went so far lie between them). The record (HAPTO.tmp.role, a "squeeze") says
// where the document's bytes are: the work file before w, then the body from a read position
// on (with the blanks held back before it), of which a block's first bytes may be in the
// scratch file. A record stays true for every write that ends before the first work file
// byte it reads from, so a new one is written only before a block's write would pass that:
//  1. When the write would also reach the block's own source bytes, those go into the scratch
//     file first (in two slots used in turn, so the copy the record before names is never the
//     one written over), then the record names the block and its copy; else the record names
//     the block's place in the work file. A kill before the record is whole leaves the record
//     before, still true (its bytes are untouched, its copy in the other slot).
//  2. The block's bytes that stay are written at w. The next start writes them again from the
//     record (the same bytes at the same place), so a kill inside the write is finished.
//  3. At the end a record with nothing left to read, then the cut at the new end, then the
//     record says none. A kill after that record only cuts the file again.
// Until the first blank that goes nothing is written and no record made: the document is the
// work file as it stands. No fsync: the order of writes is what a kill keeps.
namespace {

using Squeeze = ScratchRole::Squeeze;

constexpr int64_t kBlock = 64 * 1024;

bool read_bytes(FileStream& f, int64_t at, char* buf, int64_t n) {
  return f.seek(at) && f.read(buf, static_cast<size_t>(n)) == static_cast<size_t>(n);
}

bool write_bytes(FileStream& f, int64_t at, const char* buf, int64_t n) {
  return f.seek(at) && f.write(buf, static_cast<size_t>(n)) && f.flush();
}

// The squeeze of a stream of blocks: the blanks that go are those of a run that ends at a CR
// or an LF. A run of blanks at the end of a block is held back (counted, not copied) until
// the next block says whether it goes. Each block gives the bytes that stay (after the held
// blanks that turned out to stay), once the first blank that goes has been found.
class BlankSqueeze {
 public:
  explicit BlankSqueeze(bool read_only) : read_only_(read_only) { out_.reserve(kBlock); }

  // Goes on from a record: writing at write_at, held blanks before the next block.
  void resume(int64_t write_at, int64_t held) {
    write_at_ = first_at_ = write_at;
    held_ = held;
  }

  // One block of the body read at read_at: out() is what goes out at out_at(). The bytes
  // that stay are given out a span at a time, between the runs that go.
  void block(const char* data, size_t n, int64_t read_at) {
    out_.clear();
    out_at_ = write_at_;
    const char* const e = data + n;
    const char* p = data;     // where the search for the next line end goes on
    const char* kept = data;  // the first byte neither given out nor gone
    if (held_ > 0) {
      // The blanks held back stay unless the block's first byte that is no blank ends a line.
      while (p < e && *p == ' ') ++p;
      if (p == e) {
        held_ += static_cast<int64_t>(n);
        return;
      }
      if (*p != '\r' && *p != '\n') write_held();
    }
    for (const char* le; (le = next_line_end(p, e)) != e; p = le + 1) {
      const char* b = le;
      while (b > data && b[-1] == ' ') --b;  // a line end before them is no blank
      const int64_t back = b == data ? held_ : 0;
      const int64_t gone = (le - b) + back;
      held_ = 0;
      if (gone == 0) continue;
      const int64_t at = read_at + (b - data) - back;
      if (write_at_ < 0 && !read_only_) {
        // Everything before the first blank that goes stays where it is.
        write_at_ = out_at_ = first_at_ = at;
      } else {
        keep(kept, b);
      }
      if (write_at_ >= 0) note_run(at, gone);
      removed_ += static_cast<int32_t>(gone);
      kept = le;
    }
    // The rest of the block, a run of blanks at its end held back.
    const char* b = e;
    while (b > p && b[-1] == ' ') --b;
    held_ = e - b;
    keep(kept, b);
    if (write_at_ >= 0) write_at_ = out_at_ + static_cast<int64_t>(out_.size());
  }

  // The body has ended: the held blanks stay (out() at out_at()).
  void end() {
    out_.clear();
    out_at_ = write_at_;
    write_held();
    held_ = 0;
    close_edit();
    write_at_ = out_at_ + static_cast<int64_t>(out_.size());
  }
  void record() { record_ = true; }
  std::vector<Journal::MadeEdit>& edits() { return edits_; }
  bool started() const { return write_at_ >= 0; }
  int64_t first_at() const { return first_at_; }
  int64_t held() const { return held_; }
  int32_t removed() const { return removed_; }
  const std::string& out() const { return out_; }
  int64_t out_at() const { return out_at_; }

 private:
  // The first CR or LF from p; e when there is none. Eight bytes at a time: a line is short,
  // so a call to memchr for each would cost more than the search.
  static const char* next_line_end(const char* p, const char* e) {
    if constexpr (std::endian::native == std::endian::little) {
      constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
      for (; e - p >= 8; p += 8) {
        uint64_t x;
        std::memcpy(&x, p, 8);
        const uint64_t cr = x ^ (kOnes * '\r'), lf = x ^ (kOnes * '\n');
        // A byte's high bit for each byte that is 0 (the lowest one found is exact).
        const uint64_t hit = ((cr - kOnes) & ~cr & kHigh) | ((lf - kOnes) & ~lf & kHigh);
        if (hit != 0) return p + std::countr_zero(hit) / 8;
      }
    }
    while (p < e && *p != '\r' && *p != '\n') ++p;
    return p;
  }

  void keep(const char* from, const char* to) {
    if (write_at_ < 0) return;
    note_kept(from, static_cast<size_t>(to - from));
    out_.append(from, static_cast<size_t>(to - from));
  }

  // The blanks held back stay: given out once writing has begun.
  void write_held() {
    if (write_at_ >= 0 && held_ > 0) {
      note_kept(nullptr, static_cast<size_t>(held_));
      out_.append(static_cast<size_t>(held_), ' ');
    }
    held_ = 0;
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
  const bool read_only_;
  std::string out_;  // the last block's bytes that go out, at out_at_
  int64_t out_at_ = -1;
  int64_t write_at_ = -1;  // -1 until the first blank that goes is found
  int64_t first_at_ = -1;  // where the first blank that goes was
  int64_t held_ = 0;       // blanks just before the block, not yet written
  int32_t removed_ = 0;
  bool record_ = false;
  bool open_ = false;  // edit_ has a run, and gap_ the kept bytes after it
  Journal::MadeEdit edit_;
  std::string gap_;
  std::vector<Journal::MadeEdit> edits_;
};

// The files of a squeeze and its newest record, and how far writes may go with that record.
struct InPlace {
  FileStream& work;
  FileStream& scratch;
  ScratchRole& role;
  Squeeze newest;
  int64_t safe_to = -1;  // the first work file byte the newest record reads (-1: no record)
  int next_slot = 0;
};

// Step 1 as needed, then step 2: out (the bytes that stay of the source src, n bytes read at
// from, held blanks before them) written at at.
bool put(InPlace& ip, int64_t at, const std::string& out, int64_t from, int64_t held,
         const char* src, int64_t n) {
  const int64_t end = at + static_cast<int64_t>(out.size());
  if (end > ip.safe_to) {
    Squeeze s{at, from, held, 0, 0, ip.newest.old_length};
    if (end > from && n > 0) {
      s.slot_at = ip.next_slot * kBlock;
      s.slot_len = n;
      if (!write_bytes(ip.scratch, s.slot_at, src, n)) return false;
      ip.next_slot ^= 1;
    }
    ip.role.squeeze(s);
    ip.newest = s;
    ip.safe_to = from + s.slot_len;
  }
  return out.empty() || write_bytes(ip.work, at, out.data(), static_cast<int64_t>(out.size()));
}

// The body from read_at to its end through the squeeze, then step 3.
bool run(InPlace& ip, BlankSqueeze& sq, int64_t read_at) {
  std::vector<char> buf(static_cast<size_t>(kBlock));
  const int64_t old_length = ip.newest.old_length;
  for (; read_at < old_length;) {
    const int64_t n = std::min(kBlock, old_length - read_at);
    if (!read_bytes(ip.work, read_at, buf.data(), n)) return false;
    const bool was = sq.started();
    const int64_t held = sq.held();
    sq.block(buf.data(), static_cast<size_t>(n), read_at);
    if (sq.started()) {
      // The block that starts the squeeze counts from its first blank that goes.
      const int64_t from = was ? read_at : std::max(read_at, sq.first_at());
      const int64_t skip = from - read_at;
      if (!put(ip, sq.out_at(), sq.out(), from, from == read_at ? held : 0, buf.data() + skip,
               n - skip)) {
        return false;
      }
    }
    read_at += n;
  }
  if (!sq.started()) return true;
  const int64_t held = sq.held();
  sq.end();
  if (!put(ip, sq.out_at(), sq.out(), old_length, held, nullptr, 0)) return false;
  const int64_t new_end = sq.out_at() + static_cast<int64_t>(sq.out().size());
  ip.role.squeeze(Squeeze{new_end, old_length, 0, 0, 0, old_length});
  return ip.work.set_length(new_end) && ip.work.flush() && !ip.work.error();
}

// Room for the scratch file's two copies, so that a full disk stops the squeeze before it
// starts (a file system that cannot say in advance is simply tried).
bool make_room(FileStream& scratch) {
  return ::fallocate(scratch.fd(), FALLOC_FL_KEEP_SIZE, 0, 2 * kBlock) == 0 ||
         (errno != ENOSPC && errno != EFBIG);
}

}  // namespace

Squeezed squeeze_line_end_blanks(Document& doc, bool read_only, bool record) {
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  doc.role.none();
  scratch.set_length(0);
  Squeezed out;
  BlankSqueeze sq(read_only || !work.flush() || !make_room(scratch));
  if (record) sq.record();
  InPlace ip{work, scratch, doc.role, {}, -1, 0};
  ip.newest.old_length = work.length();
  const bool ok = run(ip, sq, kBodyStart);
  out.removed = sq.removed();
  out.started = sq.started() || (out.removed > 0 && !read_only);
  out.changed = ok && sq.started();
  if (ok) {
    doc.role.none();
    if (record) out.edits = std::move(sq.edits());
  }
  scratch.set_length(0);
  work.seek(kBodyStart);
  return out;
}

bool finish_recorded_squeeze(FileStream& work, const std::string& scratch_path,
                             const ScratchRole::Record& record) {
  const Squeeze& s = record.squeeze;
  FileStream scratch;
  if (!work.is_open() || s.write_at < kBodyStart || s.held < 0 || s.write_at + s.held > s.read_at ||
      s.read_at > s.old_length || s.slot_len < 0 || s.slot_len > kBlock ||
      (s.slot_at != 0 && s.slot_at != kBlock) || s.read_at + s.slot_len > s.old_length ||
      (s.read_at < s.old_length && work.length() != s.old_length)) {
    return false;
  }
  // Without a copy in the record the scratch file is needed only for the copies to come.
  if ((!scratch.open(scratch_path, "r+b") && s.slot_len > 0) ||
      scratch.length() < s.slot_at + s.slot_len) {
    return false;
  }
  ScratchRole role;
  if (!role.resume(record.path)) return false;
  InPlace ip{work, scratch, role, s, s.read_at + s.slot_len, 0};
  BlankSqueeze sq(false);
  sq.resume(s.write_at, s.held);
  bool ok = true;
  if (s.slot_len > 0) {
    // The recorded block again from its copy: its work file bytes may be written over.
    ip.next_slot = s.slot_at == 0 ? 1 : 0;
    std::vector<char> buf(static_cast<size_t>(s.slot_len));
    ok = read_bytes(scratch, s.slot_at, buf.data(), s.slot_len);
    if (ok) sq.block(buf.data(), buf.size(), s.read_at);
    ok = ok &&
         write_bytes(work, sq.out_at(), sq.out().data(), static_cast<int64_t>(sq.out().size()));
  }
  ok = ok && run(ip, sq, s.read_at + s.slot_len);
  if (ok) role.none();
  work.seek(0);
  return ok;
}

}  // namespace hapto

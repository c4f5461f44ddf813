#include "document/in_place_move.hh"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace hapto {

// How a move goes, and what a kill leaves at each point:
//  1. The new bytes go into the scratch file from its start (the record says "none": a kill
//     leaves the document as it was, the scratch file holds nothing of it).
//  2. A move record (pos, removed, added, old length; block -1). From now on the next start
//     finishes the move.
//  3. The rest moves by d = added - removed, in blocks of kBlock: from the end back when it
//     grows, from the front on when it shrinks, so a block's source is never written over
//     before the block is moved. For each block: its source bytes into the scratch file (in
//     two slots used in turn, after the new bytes), then the record names the block, then the
//     block is written at its new place. An overlapping copy is not idempotent (with d = 1 a
//     block written again from the work file would read bytes already overwritten), so a
//     start after a kill writes the recorded block again from its copy in the scratch file,
//     whose slot is written over only two blocks later, after a newer record; the blocks
//     after it still hold their bytes at their old places. A kill inside a slot's copy leaves
//     the record of the block before, whose copy is in the other slot.
//  4. A shrinking file is cut to its new length, the new bytes are copied in at pos, then the
//     record says "none" again. Writing the last block, the cut and the new bytes again gives
//     the same file, so a kill anywhere in 4 is finished the same way.
// No fsync: the order of writes is what a kill keeps.
namespace {

using Move = ScratchRole::Move;

constexpr int64_t kBlock = 256 * 1024;

int64_t slot_at(const Move& m, int64_t block) {
  return (m.added + 4095) / 4096 * 4096 + (block % 2) * kBlock;
}

// The source bytes [lo, hi) of block k; false when the rest has no block k.
bool block_range(const Move& m, int64_t k, int64_t* lo, int64_t* hi) {
  const int64_t begin = m.pos + m.removed, end = m.old_length;
  const int64_t d = m.added - m.removed;
  if (d == 0 || begin >= end || k < 0) return false;
  if (d > 0) {
    *hi = end - k * kBlock;
    *lo = std::max(begin, *hi - kBlock);
    return *hi > begin;
  }
  *lo = begin + k * kBlock;
  *hi = std::min(end, *lo + kBlock);
  return *lo < end;
}

bool read_at(FileStream& f, int64_t at, char* buf, int64_t n) {
  return f.seek(at) && f.read(buf, static_cast<size_t>(n)) == static_cast<size_t>(n);
}

bool write_at(FileStream& f, int64_t at, const char* buf, int64_t n) {
  return f.seek(at) && f.write(buf, static_cast<size_t>(n)) && f.flush();
}

// Room for what the move writes beyond what the files hold, so that a full disk stops it
// before it starts (a file system that cannot say in advance is simply tried).
bool make_room(FileStream& work, FileStream& scratch, const Move& m) {
  const int64_t d = m.added - m.removed;
  const auto no_room = [](int fd, int64_t at, int64_t n) {
    return n > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, at, n) != 0 &&
           (errno == ENOSPC || errno == EFBIG);
  };
  return !no_room(scratch.fd(), 0, slot_at(m, 1) + kBlock) && !no_room(work.fd(), m.old_length, d);
}

// Steps 3 and 4 from block m.block on; with redo, that block from its copy in the scratch file.
bool move_blocks(FileStream& work, FileStream& scratch, ScratchRole& role, Move m, bool redo) {
  std::vector<char> buf(static_cast<size_t>(kBlock));
  const int64_t d = m.added - m.removed;
  int64_t lo = 0, hi = 0;
  for (int64_t k = std::max<int64_t>(m.block, 0); block_range(m, k, &lo, &hi); ++k) {
    const int64_t n = hi - lo;
    if (redo && k == m.block) {
      if (!read_at(scratch, slot_at(m, k), buf.data(), n)) return false;
    } else {
      if (!read_at(work, lo, buf.data(), n) || !write_at(scratch, slot_at(m, k), buf.data(), n)) {
        return false;
      }
      m.block = k;
      role.move(m);
    }
    if (!write_at(work, lo + d, buf.data(), n)) return false;
  }
  if (d < 0 && !work.set_length(m.old_length + d)) return false;
  if (m.added > 0 && !scratch.copy_range_to(0, m.added, work, m.pos)) return false;
  return work.flush() && !work.error();
}

// Steps 3 and 4 of the recorded move m, then the record says none and the scratch file is
// emptied. A failed write leaves the record: the next start finishes the move.
bool run_move(Document& doc, const Move& m) {
  FileStream& work = doc.work;
  work.begin_move(m.pos, m.removed, m.added);
  const bool ok = move_blocks(work, doc.scratch, doc.role, m, false);
  work.end_move(ok);
  if (ok) {
    doc.role.none();
    doc.scratch.set_length(0);
  }
  work.seek(m.pos);
  return ok;
}

}  // namespace

bool replace_in_place(Document& doc, int64_t pos, int64_t removed,
                      const std::function<bool(FileStream&)>& fill) {
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  doc.role.none();
  scratch.set_length(0);
  scratch.seek(0);
  Move m;
  m.old_length = work.length();
  m.pos = std::clamp<int64_t>(pos, 0, m.old_length);
  m.removed = std::clamp<int64_t>(removed, 0, m.old_length - m.pos);
  bool ok = fill(scratch) && scratch.flush() && !scratch.error();
  m.added = scratch.length();
  if (!ok || !work.flush() || !make_room(work, scratch, m)) {
    scratch.set_length(0);
    work.seek(pos);
    return false;
  }
  doc.role.move(m);
  return run_move(doc, m);
}

// Step 1 in pieces: the scratch file's first m->added bytes are the new bytes of the move
// recorded before, and stay as they are; more goes after them. A kill before the new record
// leaves that record, which still describes the files (the last of the pieces, or nothing,
// is simply not yet the document's). Step 2 is the new record.
bool record_move(Document& doc, Move* m, int64_t removed, std::string_view more) {
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  if (!work.flush() || work.error()) return false;
  Move next = *m;
  next.old_length = work.length();
  next.pos = std::clamp<int64_t>(next.pos, 0, next.old_length);
  next.removed = std::clamp<int64_t>(removed, 0, next.old_length - next.pos);
  next.block = -1;
  if (!more.empty()) {
    if (!scratch.seek(next.added) || !scratch.write(more.data(), more.size()) || !scratch.flush() ||
        scratch.error()) {
      return false;
    }
    next.added += static_cast<int64_t>(more.size());
  }
  doc.role.move(next);
  *m = next;
  return true;
}

bool finish_move(Document& doc, const Move& m) {
  if (!make_room(doc.work, doc.scratch, m)) {
    // Nothing moved yet: the document is the work file as it stands, without the move.
    doc.role.none();
    doc.scratch.set_length(0);
    doc.work.seek(m.pos);
    return false;
  }
  return run_move(doc, m);
}

bool finish_recorded_move(FileStream& work, const std::string& scratch_path,
                          const ScratchRole::Record& record) {
  FileStream scratch;
  ScratchRole role;
  const Move& m = record.move;
  if (!work.is_open() || m.pos < 0 || m.removed < 0 || m.added < 0 ||
      m.pos + m.removed > m.old_length || !scratch.open(scratch_path, "r+b") ||
      scratch.length() < m.added || !role.resume(record.path)) {
    return false;
  }
  const bool ok = move_blocks(work, scratch, role, m, m.block >= 0);
  if (ok) role.none();
  work.seek(0);
  return ok;
}

}  // namespace hapto

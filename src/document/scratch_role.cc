/*
 * Keeps a crash record on disk and rebuilds the document from it. Each change of role becomes one
 * numbered, checksummed record, written over the older of two slots. After a kill, reading picks
 * the intact record with the highest number. Rejoining then appends the recorded line and scratch
 * bytes to the work file, or hands an unfinished move or squeeze to the code that completes it.
 */
#include "document/scratch_role.hh"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/constants.hh"
#include "common/crc32.hh"
#include "document/blank_squeeze.hh"
#include "document/in_place_move.hh"
#include "platform/fd_io.hh"

namespace hapto {
namespace {

// A slot: magic, check of what follows it, sequence, kind (0 none, 1 tail, 2 move, 3 squeeze),
// work_end, scratch_from, line length, line bytes (for a move or a squeeze: its numbers).
constexpr size_t kSlot = 2048;
constexpr size_t kFixed = 4 + 4 + 8 + 4 + 8 + 8 + 4;  // 40
// 2048 - 40 = 2008 bytes, so that a record never runs into the other slot.
constexpr size_t kMaxLine = kSlot - kFixed;
constexpr char kMagic[4] = {'H', 'S', 'C', 'R'};

// Copies bytes because fields such as work_end at offset 20 are not aligned; b must already be
// large enough.
void put(std::vector<char>& b, size_t at, const void* p, size_t n) {
  std::memcpy(b.data() + at, p, n);
}

}  // namespace

ScratchRole::~ScratchRole() {
  close(false);
}

bool ScratchRole::open(const std::string& path) {
  close(false);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  path_ = path;
  sequence_ = 0;
  if (fd_ < 0) return false;
  none();
  return true;
}

// Going on from the newest sequence makes the next write spare that record: after 7 in slot 1, 8
// goes to slot 0. The file is neither created nor truncated here.
bool ScratchRole::resume(const std::string& path) {
  close(false);
  const Record newest = read(path);
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  path_ = path;
  sequence_ = newest.sequence;
  return fd_ >= 0;
}

// path_ outlives the descriptor, so close(true) can still remove the file after an earlier
// close(false).
void ScratchRole::close(bool remove) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (remove && !path_.empty()) std::remove(path_.c_str());
}

void ScratchRole::none() {
  write(0, Tail{});
}

void ScratchRole::tail(int64_t work_end, int64_t scratch_from, const std::string& line) {
  write(1, Tail{true, work_end, scratch_from, line});
}

// The struct's raw bytes travel as the line, so a record is readable only by a build with the same
// layout of Move.
void ScratchRole::move(const Move& m) {
  Tail t;
  t.line.resize(sizeof m);
  std::memcpy(t.line.data(), &m, sizeof m);
  write(2, t);
}

void ScratchRole::squeeze(const Squeeze& s) {
  Tail t;
  t.line.resize(sizeof s);
  std::memcpy(t.line.data(), &s, sizeof s);
  write(3, t);
}

void ScratchRole::write(uint32_t kind, const Tail& t) {
  if (fd_ < 0) return;
  const size_t line_len = std::min(t.line.size(), kMaxLine);
  std::vector<char> b(kFixed + line_len, 0);
  // Counting up before the write makes the first sequence 1, which read needs because it skips 0.
  ++sequence_;
  const uint32_t len32 = static_cast<uint32_t>(line_len);
  put(b, 0, kMagic, 4);
  put(b, 8, &sequence_, 8);
  put(b, 16, &kind, 4);
  put(b, 20, &t.work_end, 8);
  put(b, 28, &t.scratch_from, 8);
  put(b, 36, &len32, 4);
  if (line_len > 0) put(b, kFixed, t.line.data(), line_len);
  // Covers everything from the sequence on, so it is computed after those fields are filled in.
  const uint32_t check = crc32(0, b.data() + 8, b.size() - 8);
  put(b, 4, &check, 4);
  // A record that cannot be written leaves the older one, which would be wrong from here on:
  // then none at all.
  if (!pwrite_all(fd_, b.data(), b.size(), static_cast<off_t>((sequence_ % 2) * kSlot))) {
    // With the descriptor gone, later role calls return early until open or resume.
    close(true);
  }
}

ScratchRole::Record ScratchRole::read(const std::string& path) {
  Record best;
  best.path = path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return best;
  // Zero filling makes a slot that a short file lacks fail the magic test.
  std::vector<char> b(2 * kSlot, 0);
  const ssize_t n = ::pread(fd, b.data(), b.size(), 0);
  ::close(fd);
  if (n <= 0) return best;
  uint64_t best_seq = 0;
  for (size_t slot = 0; slot < 2; ++slot) {
    const char* s = b.data() + slot * kSlot;
    if (std::memcmp(s, kMagic, 4) != 0) continue;
    uint32_t check = 0, kind = 0, len = 0;
    uint64_t seq = 0;
    Record t;
    std::memcpy(&check, s + 4, 4);
    std::memcpy(&seq, s + 8, 8);
    std::memcpy(&kind, s + 16, 4);
    std::memcpy(&t.work_end, s + 20, 8);
    std::memcpy(&t.scratch_from, s + 28, 8);
    std::memcpy(&len, s + 36, 4);
    // The length is tested first, which keeps the checksum inside the slot. A 5-byte line gives 32
    // + 5 = 37 bytes, as in write.
    if (len > kMaxLine || kind > 3 || crc32(0, s + 8, kFixed - 8 + len) != check) continue;
    if ((kind == 2 && len != sizeof(Move)) || (kind == 3 && len != sizeof(Squeeze))) continue;
    if (seq <= best_seq) continue;
    t.present = kind == 1;
    t.moving = kind == 2;
    t.squeezing = kind == 3;
    if (t.moving) {
      std::memcpy(&t.move, s + kFixed, sizeof(Move));
    } else if (t.squeezing) {
      std::memcpy(&t.squeeze, s + kFixed, sizeof(Squeeze));
    } else {
      t.line.assign(s + kFixed, len);
    }
    t.path = path;
    t.sequence = seq;
    best = t;
    best_seq = seq;
  }
  return best;
}

bool rejoin_recorded_tail(FileStream& work, FileStream& left, const ScratchRole::Record& record) {
  if (record.moving) return finish_recorded_move(work, left.path(), record);
  if (record.squeezing) return finish_recorded_squeeze(work, left.path(), record);
  // The cast selects the Tail overload; without it this function would call itself.
  return rejoin_recorded_tail(work, left, static_cast<const ScratchRole::Tail&>(record));
}

// With work_end 1000, a 20-byte line and scratch bytes 50 to 300, the work file ends at 1270.
// Cutting first lets an interrupted run be repeated.
bool rejoin_recorded_tail(FileStream& work, FileStream& left, const ScratchRole::Tail& tail) {
  if (!tail.present || !work.is_open() || tail.work_end < kBodyStart) return false;
  // Bytes past the tail's start were written after the record: they are no part of it.
  if (work.length() > tail.work_end) work.set_length(tail.work_end);
  work.seek_end();
  bool ok = tail.line.empty() || work.write(tail.line);
  if (left.is_open() && tail.scratch_from < left.length()) {
    left.seek(tail.scratch_from);
    ok = left.copy_rest_to(work) && ok;
  }
  ok = work.flush() && ok;
  work.seek(0);
  return ok;
}

}  // namespace hapto

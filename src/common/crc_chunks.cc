#include "common/crc_chunks.hh"

#include <algorithm>

#include "common/crc32.hh"

namespace hapto {
namespace {

// A changed piece is made up again into pieces of kTarget bytes when it outgrows kMost, and
// joins a neighbour when it shrinks under kLeast, so an edit reads at most a few pieces and
// the table stays short (about 100 pieces for 6 MiB).
constexpr int64_t kTarget = 64 * 1024;
constexpr int64_t kMost = 128 * 1024;
constexpr int64_t kLeast = 16 * 1024;

}  // namespace

void CrcPieces::add(const void* data, size_t n) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const size_t k = std::min(n, static_cast<size_t>(kTarget - open_.len));
    open_.crc = crc32(open_.crc, p, k);
    open_.len += static_cast<int64_t>(k);
    p += k;
    n -= k;
    if (open_.len == kTarget) {
      done_.push_back(open_);
      open_ = CrcPiece();
    }
  }
}

std::vector<CrcPiece> CrcPieces::pieces() const {
  std::vector<CrcPiece> all = done_;
  if (open_.len > 0) all.push_back(open_);
  return all;
}

void CrcChunks::note_known(int64_t at, const std::vector<CrcPiece>& pieces) {
  if (!known_ || held_ || pieces.empty()) return;
  int64_t total = 0;
  for (const CrcPiece& p : pieces) total += p.len;
  const int64_t a = at - from_;
  size_t i = 0;
  int64_t start = 0;
  while (i < chunks_.size() && start + chunks_[i].len <= a) start += chunks_[i++].len;
  if (a < 0 || i == chunks_.size() || !chunks_[i].dirty || a + total > start + chunks_[i].len) {
    return;
  }
  // The changed chunk becomes what comes before the pieces (still to be read), the pieces, and
  // what comes after them (still to be read).
  const int64_t before = a - start;
  const int64_t after = start + chunks_[i].len - a - total;
  std::vector<Chunk> parts;
  if (before > 0) parts.push_back(Chunk{before, 0, 0, true});
  for (const CrcPiece& p : pieces) {
    if (p.len > 0) parts.push_back(Chunk{p.len, p.crc, crc32_shift(p.len), false});
  }
  if (after > 0) parts.push_back(Chunk{after, 0, 0, true});
  chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(i));
  chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(i), parts.begin(), parts.end());
}

void CrcChunks::track(int64_t from) {
  tracking_ = true;
  known_ = false;
  from_ = from;
}

void CrcChunks::note_write(int64_t at, int64_t n) {
  if (!known_ || held_ || n <= 0) return;
  const int64_t length = from_ + total_;
  const int64_t over = std::clamp<int64_t>(length - at, 0, n);
  note_replace(at, over, n);
}

void CrcChunks::note_length(int64_t length) {
  if (!known_ || held_) return;
  const int64_t now = from_ + total_;
  if (length < now) note_replace(length, now - length, 0);
  if (length > now) note_replace(now, 0, length - now);
}

void CrcChunks::note_replace(int64_t at, int64_t removed, int64_t added) {
  if (!known_ || held_ || (removed == 0 && added == 0)) return;
  int64_t a = at - from_;
  if (a < 0) {
    // Before the checked bytes: an overwrite reaching into them dirties what it reaches; a
    // change of length moves them all, which the table cannot follow.
    if (removed != added) return forget();
    const int64_t end = a + removed;
    if (end <= 0) return;
    a = 0;
    removed = added = end;
  }
  if (a > total_) {
    added += a - total_;  // the 0 bytes of the hole
    removed = 0;
    a = total_;
  }
  removed = std::min(removed, total_ - a);
  if (chunks_.empty()) {
    chunks_.push_back(Chunk{added, 0, 0, true});
    total_ = added;
    if (added == 0) chunks_.clear();
    return;
  }
  // The chunks from the one holding a to the one holding the last removed byte become one.
  size_t i = 0;
  int64_t start = 0;
  while (i + 1 < chunks_.size() && start + chunks_[i].len <= a) start += chunks_[i++].len;
  size_t j = i;
  int64_t end = start + chunks_[i].len;
  while (j + 1 < chunks_.size() && end < a + removed) end += chunks_[++j].len;
  Chunk merged;
  merged.len = end - start - removed + added;
  chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                chunks_.begin() + static_cast<std::ptrdiff_t>(j) + 1);
  chunks_[i] = merged;
  if (merged.len == 0) chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(i));
  total_ += added - removed;
}

// A dirty chunk i joins its neighbours while it is short, and is cut into pieces of about
// kTarget while it is long; i ends on the last of them. A short one joins the chunks after it
// while they are dirty too, then the one before it, so that a known checksum after it is kept
// where it can be.
void CrcChunks::shape(size_t& i) {
  const auto join_next = [&] {
    chunks_[i].len += chunks_[i + 1].len;
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  };
  while (chunks_[i].len < kLeast && i + 1 < chunks_.size() && chunks_[i + 1].dirty) join_next();
  if (chunks_[i].len < kLeast && i == 0) {
    while (chunks_[i].len < kLeast && i + 1 < chunks_.size()) join_next();
  }
  if (chunks_[i].len < kLeast && i > 0) {
    chunks_[i - 1].len += chunks_[i].len;
    chunks_[i - 1].dirty = true;
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(i));
    --i;
  }
  const int64_t len = chunks_[i].len;
  if (len <= kMost) return;
  const int64_t pieces = (len + kTarget - 1) / kTarget;
  std::vector<Chunk> cut(static_cast<size_t>(pieces));
  for (int64_t k = 0; k < pieces; ++k) {
    cut[static_cast<size_t>(k)].len = len / pieces + (k < len % pieces ? 1 : 0);
  }
  chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(i));
  chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(i), cut.begin(), cut.end());
  i += cut.size() - 1;
}

bool CrcChunks::refresh(size_t i, int64_t start, const CrcOf& crc_of) {
  Chunk& c = chunks_[i];
  uint32_t value = 0;
  if (!crc_of(from_ + start, c.len, &value)) return false;
  c.crc = value;
  c.shift = crc32_shift(c.len);
  c.dirty = false;
  return true;
}

bool CrcChunks::crc(int64_t file_length, const CrcOf& crc_of, uint32_t* out) {
  if (!tracking_) track(from_);
  const int64_t want = std::max<int64_t>(0, file_length - from_);
  if (!known_ || total_ != want) {
    chunks_.clear();
    if (want > 0) chunks_.push_back(Chunk{want, 0, 0, true});
    total_ = want;
    known_ = true;
  }
  // Shape every dirty chunk first (a short one may dirty the chunk before it), then read.
  for (size_t i = 0; i < chunks_.size(); ++i) {
    if (!chunks_[i].dirty) continue;
    size_t at = i;
    shape(at);
    i = at;
  }
  uint32_t whole = 0;
  int64_t start = 0;
  for (size_t i = 0; i < chunks_.size(); ++i) {
    if (chunks_[i].dirty && !refresh(i, start, crc_of)) {
      known_ = false;
      return false;
    }
    whole = crc32_combine_op(whole, chunks_[i].crc, chunks_[i].shift);
    start += chunks_[i].len;
  }
  *out = whole;
  return true;
}

}  // namespace hapto

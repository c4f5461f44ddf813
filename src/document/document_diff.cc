#include "document/document_diff.hh"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "document/line_diff.hh"

namespace hapto {

namespace {

// The lines read ahead from one document, in a ring whose slots keep their storage, so a long
// walk allocates nothing once the ring has grown to the window.
class LineWindow {
 public:
  explicit LineWindow(BaseReader& r) : reader_(r), ring_(8) {}

  // Reads until n lines are held or the document ends; false on a fault.
  bool fill(size_t n) {
    while (size_ < n && !ended_) {
      if (size_ == ring_.size()) grow();
      if (reader_.next(ring_[(head_ + size_) & (ring_.size() - 1)])) {
        ++size_;
      } else {
        ended_ = true;
      }
    }
    return !reader_.error();
  }
  // The next line lent by the reader, while none is held: false at the end or a fault (the
  // window then ends).
  bool lend(LineView& out) {
    if (ended_ || !reader_.next(out)) {
      ended_ = true;
      return false;
    }
    return true;
  }
  // Holds a line lent by lend, as the first.
  void hold(const LineView& l) {
    BodyLine& slot = ring_[head_];
    slot.cells.assign(l.cells.data(), l.cells.size());
    slot.end = l.end;
    slot.page = l.page;
    slot.line = l.line;
    size_ = 1;
  }
  size_t size() const { return size_; }
  bool ended() const { return ended_; }
  const BodyLine& operator[](size_t i) const { return ring_[(head_ + i) & (ring_.size() - 1)]; }
  void pop(size_t n) {
    head_ = (head_ + n) & (ring_.size() - 1);
    size_ -= n;
  }

 private:
  void grow() {
    std::vector<BodyLine> bigger(ring_.size() * 2);
    for (size_t i = 0; i < size_; ++i)
      std::swap(bigger[i], ring_[(head_ + i) & (ring_.size() - 1)]);
    ring_ = std::move(bigger);
    head_ = 0;
  }

  BaseReader& reader_;
  std::vector<BodyLine> ring_;  // a power of two long
  size_t head_ = 0;
  size_t size_ = 0;
  bool ended_ = false;
};

// Where a window's script is cut: the lines of each side that are settled.
struct Cut {
  size_t a = 0, b = 0;
};

class Aligner {
 public:
  Aligner(BaseReader& a, BaseReader& b, DiffSink& sink, const DiffLimits& limits)
      : a_(a), b_(b), sink_(sink), limits_(limits) {}

  bool run() {
    size_t window = limits_.first_window;
    for (;;) {
      if (!sink_.go_on()) return true;
      if (a_.size() == 0 && b_.size() == 0 && !a_.ended() && !b_.ended() && same_lent()) continue;
      if (!a_.fill(1) || !b_.fill(1)) return false;
      if (a_.size() == 0 && b_.size() == 0) return true;
      if (a_.size() > 0 && b_.size() > 0 && a_[0].cells == b_[0].cells) {
        sink_.same(view_of(a_[0]), view_of(b_[0]));
        a_.pop(1);
        b_.pop(1);
        continue;
      }
      if (a_.size() == 0 || b_.size() == 0) {
        // One side has ended: the rest of the other is all added or removed.
        if (a_.size() > 0) {
          sink_.removed(a_[0]);
          a_.pop(1);
        } else {
          sink_.added(b_[0]);
          b_.pop(1);
        }
        continue;
      }
      if (!a_.fill(window) || !b_.fill(window)) return false;
      const size_t na = std::min(a_.size(), window), nb = std::min(b_.size(), window);
      const auto script = script_of(na, nb);
      const bool whole = a_.ended() && b_.ended() && na == a_.size() && nb == b_.size();
      Cut cut;
      if (whole) {
        cut = Cut{na, nb};
      } else if (!agreement(script, cut)) {
        if (window < limits_.last_window) {
          window *= 2;
          continue;
        }
        cut = Cut{std::max<size_t>(1, na / 2), std::max<size_t>(1, nb / 2)};
      }
      emit(script, cut);
      window = limits_.first_window;
    }
  }

 private:
  static LineView view_of(const BodyLine& l) { return LineView{l.cells, l.end, l.page, l.line}; }

  // With no line held on either side (nearly always, documents agree for long stretches): the
  // next lines as the readers lend them, passed on where they stand when they agree, else
  // held for the alignment. Whether they agreed.
  bool same_lent() {
    LineView la, lb;
    const bool got_a = a_.lend(la);
    const bool got_b = b_.lend(lb);
    if (got_a && got_b && la.cells == lb.cells) {
      sink_.same(la, lb);
      return true;
    }
    if (got_a) a_.hold(la);
    if (got_b) b_.hold(lb);
    return false;
  }

  // The window's lines as numbers, equal lines alike: an open-addressing table over the
  // lines' hashes, compared by their cells, that allocates nothing once grown.
  std::vector<EditRun> script_of(size_t na, size_t nb) {
    size_t size = 16;
    while (size < 2 * (na + nb)) size *= 2;
    slots_.assign(size, -1);
    firsts_.clear();
    sa_.resize(na);
    sb_.resize(nb);
    auto id = [&](const std::string& cells) {
      size_t at = std::hash<std::string_view>{}(cells) & (size - 1);
      for (;; at = (at + 1) & (size - 1)) {
        const int32_t slot = slots_[at];
        if (slot < 0) {
          slots_[at] = static_cast<int32_t>(firsts_.size());
          firsts_.push_back(&cells);
          return static_cast<uint32_t>(firsts_.size() - 1);
        }
        if (*firsts_[static_cast<size_t>(slot)] == cells) return static_cast<uint32_t>(slot);
      }
    };
    for (size_t i = 0; i < na; ++i) sa_[i] = id(a_[i].cells);
    for (size_t i = 0; i < nb; ++i) sb_[i] = id(b_[i].cells);
    return edit_script(sa_, sb_);
  }

  // The start of the first stretch of agreeing lines long enough to trust.
  bool agreement(const std::vector<EditRun>& script, Cut& cut) const {
    size_t x = 0, y = 0;
    for (const EditRun& r : script) {
      const auto n = static_cast<size_t>(r.count);
      if (r.kind == EditKind::kSame && n >= limits_.agreement && (x > 0 || y > 0)) {
        cut = Cut{x, y};
        return true;
      }
      if (r.kind != EditKind::kAdded) x += n;
      if (r.kind != EditKind::kRemoved) y += n;
    }
    return false;
  }

  // Hands the script to the sink up to the cut (on either side) and drops those lines. The
  // first step that crosses the cut ends it, so the lines go out in the order of both sides.
  void emit(const std::vector<EditRun>& script, const Cut& cut) {
    size_t x = 0, y = 0;
    for (const EditRun& r : script) {
      for (int i = 0; i < r.count; ++i) {
        const bool in_a = r.kind != EditKind::kAdded, in_b = r.kind != EditKind::kRemoved;
        if ((in_a && x >= cut.a) || (in_b && y >= cut.b)) {
          a_.pop(x);
          b_.pop(y);
          return;
        }
        if (r.kind == EditKind::kSame) {
          sink_.same(view_of(a_[x++]), view_of(b_[y++]));
        } else if (r.kind == EditKind::kRemoved) {
          sink_.removed(a_[x++]);
        } else {
          sink_.added(b_[y++]);
        }
      }
    }
    a_.pop(x);
    b_.pop(y);
  }

  LineWindow a_, b_;
  DiffSink& sink_;
  DiffLimits limits_;
  std::vector<int32_t> slots_;
  std::vector<const std::string*> firsts_;  // the first line of each number
  std::vector<uint32_t> sa_, sb_;
};

}  // namespace

bool diff_documents(BaseReader& a, BaseReader& b, DiffSink& sink, const DiffLimits& limits) {
  return Aligner(a, b, sink, limits).run();
}

}  // namespace hapto

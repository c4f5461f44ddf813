/*
 * Turns two sequences of numbers into runs of kept, removed and added symbols. edit_script has
 * Myers::solve collect the matching index pairs in ascending order, then fills the gaps between
 * them with removals and additions. solve trims a box's equal ends, splits the rest at a middle
 * snake and recurses on both sides.
 */
#include "document/line_diff.hh"

#include <utility>

namespace hapto {

namespace {

using Seq = std::span<const uint32_t>;

// The pairs of indices kept, in order.
using Matches = std::vector<std::pair<int, int>>;

struct Snake {
  int x0, y0, x1, y1;  // a diagonal run from (x0, y0) to (x1, y1), possibly empty
};

class Myers {
 public:
  // One pair of arrays serves the whole recursion, as solve needs nothing from them once
  // middle_snake returns.
  Myers(Seq a, Seq b) : a_(a), b_(b) {
    const size_t n = a.size() + b.size() + 2;
    forward_.resize(2 * n + 1);
    backward_.resize(2 * n + 1);
  }

  void solve(int a0, int a1, int b0, int b1, Matches& out) {
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) out.emplace_back(a0++, b0++);
    // Counted now but written last, to keep out in ascending order.
    int suffix = 0;
    while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) {
      --a1;
      --b1;
      ++suffix;
    }
    if (a0 < a1 && b0 < b1) {
      const Snake s = middle_snake(a0, a1, b0, b1);
      solve(a0, s.x0, b0, s.y0, out);
      for (int x = s.x0, y = s.y0; x < s.x1; ++x, ++y) out.emplace_back(x, y);
      solve(s.x1, a1, s.y1, b1, out);
    }
    for (int i = 0; i < suffix; ++i) out.emplace_back(a1 + i, b1 + i);
  }

 private:
  // The middle snake of the box: the run that an optimal path crosses halfway, found by
  // searching from both corners at once (both ends differ, so the distance is at least 2).
  Snake middle_snake(int a0, int a1, int b0, int b1) {
    const int n = a1 - a0, m = b1 - b0;
    const int delta = n - m;
    const bool odd = (delta & 1) != 0;
    const int max = (n + m + 1) / 2;
    const int off = max + 1;
    auto f = [&](int k) -> int& { return forward_[static_cast<size_t>(k + off)]; };
    auto r = [&](int k) -> int& { return backward_[static_cast<size_t>(k + off)]; };
    // Round 0 starts from these; older values need no clearing, since a round reads only what it
    // or the round before wrote.
    f(1) = 0;
    r(1) = 0;
    for (int d = 0; d <= max; ++d) {
      for (int k = -d; k <= d; k += 2) {
        int x = (k == -d || (k != d && f(k - 1) < f(k + 1))) ? f(k + 1) : f(k - 1) + 1;
        int y = x - k;
        const int xs = x, ys = y;
        while (x < n && y < m && a_[a0 + x] == b_[b0 + y]) ++x, ++y;
        f(k) = x;
        // The same diagonal seen from the far corner: with n = 5 and m = 2, forward 2 is backward
        // 1. The backward search has only finished round d - 1 here, hence the narrower range.
        const int kr = delta - k;
        if (odd && kr >= -(d - 1) && kr <= d - 1 && f(k) + r(kr) >= n) {
          return Snake{a0 + xs, b0 + ys, a0 + x, b0 + y};
        }
      }
      for (int k = -d; k <= d; k += 2) {
        int x = (k == -d || (k != d && r(k - 1) < r(k + 1))) ? r(k + 1) : r(k - 1) + 1;
        int y = x - k;
        const int xs = x, ys = y;
        while (x < n && y < m && a_[a1 - 1 - x] == b_[b1 - 1 - y]) ++x, ++y;
        r(k) = x;
        const int kf = delta - k;
        if (!odd && kf >= -d && kf <= d && r(k) + f(kf) >= n) {
          // x counts back from a1, so the run's far end becomes its start.
          return Snake{a1 - x, b1 - y, a1 - xs, b1 - ys};
        }
      }
    }
    return Snake{a0, b0, a0, b0};  // not reached: the searches always meet
  }

  Seq a_, b_;
  std::vector<int> forward_, backward_;
};

// Empty runs are dropped and equal neighbours merged, so kinds alternate in the script.
void add(std::vector<EditRun>& out, EditKind kind, int count) {
  if (count <= 0) return;
  if (!out.empty() && out.back().kind == kind) {
    out.back().count += count;
  } else {
    out.push_back(EditRun{kind, count});
  }
}

}  // namespace

std::vector<EditRun> edit_script(Seq a, Seq b) {
  Matches matches;
  Myers(a, b).solve(0, static_cast<int>(a.size()), 0, static_cast<int>(b.size()), matches);
  std::vector<EditRun> out;
  int x = 0, y = 0;
  // For a = 1 2 3 and b = 1 3 the pairs are (0, 0) and (2, 1): at the second, i - x = 2 - 1 gives
  // one removed.
  for (const auto& [i, j] : matches) {
    add(out, EditKind::kRemoved, i - x);
    add(out, EditKind::kAdded, j - y);
    add(out, EditKind::kSame, 1);
    x = i + 1;
    y = j + 1;
  }
  add(out, EditKind::kRemoved, static_cast<int>(a.size()) - x);
  add(out, EditKind::kAdded, static_cast<int>(b.size()) - y);
  return out;
}

}  // namespace hapto

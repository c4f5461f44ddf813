#include "document/finding_list.hh"

#include <algorithm>
#include <utility>
#include <vector>

namespace hapto {

// One read of the document through the checker, handing out its findings in order.
struct FindingList::Pass {
  explicit Pass(const LintOptions& options) : linter(options) {}
  BaseReader reader;
  Linter linter;
  LineView line;
  std::vector<LintFinding> ready;
  size_t next = 0;  // ready[next] is handed out next
  bool finished = false;
};

FindingList::FindingList(std::string path, const LintOptions& options, size_t window)
    : path_(std::move(path)), options_(options), window_(std::max<size_t>(window, 1)) {}

FindingList::~FindingList() = default;

bool FindingList::restart() {
  pass_ = std::make_unique<Pass>(options_);
  taken_ = 0;
  held_.clear();
  ++passes_;
  return !pass_->reader.open(path_);
}

// The next finding of the read under way; false at the end of the findings or of a read that
// failed.
bool FindingList::pull(LintFinding& out) {
  Pass& p = *pass_;
  while (p.next == p.ready.size()) {
    p.ready.clear();
    p.next = 0;
    if (p.finished) return false;
    if (p.reader.next(p.line)) {
      p.linter.add_line(p.line);
    } else {
      p.finished = true;
      if (p.reader.error()) return false;
      p.linter.finish();
    }
    p.linter.take_ready(p.ready);
  }
  out = p.ready[p.next++];
  ++taken_;
  return true;
}

std::optional<FormatError> FindingList::open(int page, int line, int cell) {
  pass_ = std::make_unique<Pass>(options_);
  ++passes_;
  if (auto e = pass_->reader.open(path_)) return e;
  LintFinding place;
  place.page = page;
  place.line = line;
  place.cell = cell;
  count_ = 0;
  from_place_ = -1;
  for (LintFinding f; pull(f);) {
    if (from_place_ < 0 &&
        !(f.page < page ||
          (f.page == page && (f.line < line || (f.line == line && f.cell < cell))))) {
      from_place_ = count_;
    }
    ++count_;
  }
  if (const auto& e = pass_->reader.error()) return *e;
  if (from_place_ < 0) from_place_ = count_;
  pass_.reset();
  taken_ = 0;
  return std::nullopt;
}

std::optional<LintFinding> FindingList::at(int64_t i) {
  if (i < 0 || i >= count_) return std::nullopt;
  const int64_t first_held = taken_ - static_cast<int64_t>(held_.size());
  if (i >= first_held && i < taken_) return held_[static_cast<size_t>(i - first_held)];
  // Before the window, or no read under way: from the start again. Either way the window is to
  // end at i, so that the steps back after it need no read.
  if (!pass_ || i < first_held) {
    if (!restart()) return std::nullopt;
  }
  const int64_t keep_from = i + 1 - static_cast<int64_t>(window_);
  for (LintFinding f; taken_ <= i;) {
    if (!pull(f)) {
      pass_.reset();  // the file changed under the list or cannot be read
      return std::nullopt;
    }
    if (taken_ - 1 < keep_from) continue;
    held_.push_back(f);
    if (held_.size() > window_) held_.pop_front();
  }
  return held_.back();
}

}  // namespace hapto

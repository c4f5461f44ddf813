#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "document/base_reader.hh"
#include "document/lint_rules.hh"

namespace hapto {

// The findings of the braille checker over a BASE file, numbered from 0 in the order of the
// document, for walking them one at a time. Only a window of them is held: a step past its end
// reads on, a step back before its start reads the document again from its start (up to the
// finding asked for, keeping the window ending there), so a long document with many findings
// needs no more memory than a short one.
class FindingList {
 public:
  // At most window findings are held (at least 1).
  FindingList(std::string path, const LintOptions& options, size_t window = kWindow);
  ~FindingList();
  FindingList(const FindingList&) = delete;
  FindingList& operator=(const FindingList&) = delete;

  // Counts the findings in one pass, and which is the first at or after the 1-based place
  // (page, line, cell): where a walk from the cursor starts. Why not, when the file cannot be
  // read or holds a byte that is no cell.
  std::optional<FormatError> open(int page, int line, int cell);
  int64_t count() const { return count_; }
  // The first finding at or after the place given to open (count() when there is none).
  int64_t first_from_place() const { return from_place_; }

  // Finding number i (0 <= i < count()), or nothing when the file could not be read again.
  std::optional<LintFinding> at(int64_t i);
  // How many times the document was read from its start (open included).
  int passes() const { return passes_; }

  static constexpr size_t kWindow = 256;

 private:
  struct Pass;
  bool restart();
  bool pull(LintFinding& out);

  std::string path_;
  LintOptions options_;
  size_t window_;
  int64_t count_ = 0;
  int64_t from_place_ = 0;
  std::unique_ptr<Pass> pass_;  // the read under way; its next finding is number taken_
  int64_t taken_ = 0;
  std::deque<LintFinding> held_;  // findings [taken_ - held_.size(), taken_)
  int passes_ = 0;
};

}  // namespace hapto

// Two BASE files as they come from disk, through the proofreading code: the block reader, the
// rules over every line (any limits, any rule off) and the alignment of the two with a small
// window, whose output must give back each document's lines once and in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/base_reader.hh"
#include "document/document_diff.hh"
#include "document/lint_rules.hh"
#include "fuzz_support.hh"

namespace {

class Collect : public hapto::DiffSink {
 public:
  void same(const hapto::LineView& a, const hapto::LineView& b) override {
    if (a.cells != b.cells) __builtin_trap();
    as.emplace_back(a.cells);
    bs.emplace_back(b.cells);
  }
  void removed(const hapto::BodyLine& a) override { as.push_back(a.cells); }
  void added(const hapto::BodyLine& b) override { bs.push_back(b.cells); }
  std::vector<std::string> as, bs;
};

// The lines of a file as the reader gives them, linted on the way; false when it is refused.
bool lines_of(const std::string& path, const hapto::LintOptions& options,
              std::vector<std::string>& out) {
  hapto::BaseReader r;
  if (r.open(path)) return false;
  hapto::Linter linter(options);
  std::vector<hapto::LintFinding> found;
  hapto::BodyLine line;
  while (r.next(line)) {
    out.push_back(line.cells);
    linter.add_line(line);
    linter.take_ready(found);
  }
  linter.finish();
  linter.take_ready(found);
  for (size_t i = 1; i < found.size(); ++i) {
    if (found[i] < found[i - 1]) __builtin_trap();  // findings come sorted
  }
  return !r.error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  LintOptions options;
  options.limits.line_width = static_cast<int16_t>(in.byte() % 40);
  options.limits.lines_per_page = static_cast<int16_t>(in.byte() % 20);
  const uint8_t off = in.byte();
  if (off < kLintRuleCount) options.enabled[off] = false;
  const std::string format = std::string("32") + static_cast<char>('0' + in.byte() % 10) +
                             static_cast<char>('0' + in.byte() % 10);
  const std::string head = std::string(504, ' ') + "0001" + format + "\r\n";
  const std::string pa = fuzz::scratch_path("a.bse"), pb = fuzz::scratch_path("b.bse");
  fuzz::write_file(pa, head + std::string(in.part()));
  fuzz::write_file(pb, head + std::string(in.rest()));
  std::vector<std::string> a, b;
  if (!lines_of(pa, options, a) || !lines_of(pb, options, b)) return 0;
  BaseReader ra, rb;
  if (ra.open(pa) || rb.open(pb)) __builtin_trap();
  Collect c;
  if (!diff_documents(ra, rb, c, DiffLimits{2, 8, 2})) __builtin_trap();
  if (c.as != a || c.bs != b) __builtin_trap();
  return 0;
}

#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/base_header.hh"
#include "document/braille_formats.hh"

namespace hapto {

// The braille rules a proofreader checks, one finding per slip, in the order of the document.
// The same code serves the command-line checker and the editor's list of findings.

enum class LintRule : uint8_t {
  kNeedlessConnector,  // a connector after a number before a kana that cannot read as a digit
  kNumberSignNoDigit,  // a number sign with no digit after it
  kPrefixNoKana,       // a prefix cell before a cell that cannot take it, or at the end
  kUnclosedBracket,    // an opening bracket or quotation not closed in its paragraph
  kDoubleBlank,        // two or more blanks inside a line
  kTrailingBlank,      // a blank at the end of a line
  kLeadingBlank,       // a line starting with blanks other than an indent (2, 4 or 6)
  kCutAtLineEnd,       // a prefix cell or number sign at a line end, its cell on the next line
  kLineTooLong,        // cells past the line width
  kPageTooLong,        // lines past the lines per page
  kCapitalNoLetter,    // a capital sign not followed by a letter
};
inline constexpr int kLintRuleCount = 11;

// The rule's name on the command line and in the findings ("needless-connector").
std::string_view lint_rule_name(LintRule rule);
std::optional<LintRule> lint_rule_named(std::string_view name);

// One finding: its place (1-based page, line and cell), its rule, the cell code concerned and
// a count where the rule has one (blanks, cells or lines; the width or lines per page for the
// two length rules in limit).
struct LintFinding {
  int page = 0;
  int line = 0;
  int cell = 0;
  LintRule rule = LintRule::kNeedlessConnector;
  uint8_t code = 0;
  bool at_line_end = false;  // a prefix, number sign or capital sign with nothing after it
  // For a cut at a line end: which sign was cut (the rule its cell falls under alone:
  // kPrefixNoKana, kNumberSignNoDigit or kCapitalNoLetter); else the rule itself.
  LintRule sign = LintRule::kNeedlessConnector;
  int count = 0;
  int limit = 0;
};

bool operator<(const LintFinding& a, const LintFinding& b);
bool operator==(const LintFinding& a, const LintFinding& b);

struct LintOptions {
  PageFormat limits;  // the line width and lines per page to check against (0: no limit)
  std::array<bool, kLintRuleCount> enabled{true, true, true, true, true, true,
                                           true, true, true, true, true};
};

// Checks a document given line by line in its order. Findings come out sorted by place once no
// later line can add one before them: an unclosed bracket is known only at its paragraph's
// end, a cell cut at a line end only with the next line.
struct LineSurvey;

class Linter {
 public:
  // simply: every line walked cell by cell, without the survey's shortcuts (slower; the tests
  // hold the usual pass to it). shuffle: the cells sorted and the prefixes judged by table
  // shuffles where the processor can (SSSE3); false keeps to what one without it runs.
  explicit Linter(const LintOptions& options, bool simply = false, bool shuffle = true);

  void add_line(const BodyLine& line);
  // The same for a line the reader lends (its cells need last only for the call).
  void add_line(const LineView& line);
  // The document has ended: everything still open is decided.
  void finish();
  // Moves the findings that are final, in order, to out.
  void take_ready(std::vector<LintFinding>& out) {
    if (!pending_.empty()) take_pending(out);  // most lines: nothing found, nothing waiting
  }

 private:
  struct Place {
    int page = 0, line = 0, cell = 0;
    bool set = false;
  };

  void report(int cell, LintRule rule, uint8_t code = 0, int count = 0, int limit = 0);
  void report_at(const Place& at, LintRule rule, uint8_t code, bool at_line_end = false,
                 LintRule sign = LintRule::kNeedlessConnector);
  void take_pending(std::vector<LintFinding>& out);
  void add_line_simply(const LineView& l);
  // next: the next line's cells, when more is true (false: the document has ended).
  void settle_line_end(std::string_view next, bool more);
  bool paragraph_open() const { return quotation_.set || parenthesis_.set || corner_.set; }
  void close_paragraph();
  void check_lengths(std::string_view c);
  void check_blanks(std::string_view c, const LineSurvey& seen);
  void double_blank(std::string_view c, size_t at, size_t run);
  void check_cells(std::string_view c, const LineSurvey& seen);
  void numbers_without_digit(std::string_view c, uint64_t bits);
  size_t sign_at(std::string_view c, size_t i);
  void walk_cells(std::string_view c, size_t i, bool prefixes);
  size_t number_at(std::string_view c, size_t i);
  size_t letters_at(std::string_view c, size_t i);
  size_t capitals_at(std::string_view c, size_t i);
  void prefix_at(std::string_view c, size_t i);
  void corner_at(std::string_view c, size_t i);
  Place here(size_t cell) const;

  LintOptions options_;
  size_t line_width_;  // the limits as one comparison each: SIZE_MAX and -1 for none
  int page_lines_;     // the first line number past the lines per page
  bool simply_;
  bool shuffle_;
  // The 1-based place of the line being checked. The two stand apart: side by side, the
  // compiler reads both of the caller's fields with one load, which cannot take them from the
  // reader's two stores just before and waits for them on every line.
  int line_ = 0;
  bool previous_blank_ = true;
  // A cell left at the end of the previous line that needs the next line to be judged.
  Place dangling_;
  uint8_t dangling_code_ = 0;
  LintRule dangling_rule_ = LintRule::kPrefixNoKana;
  bool in_quotation_ = false;
  Place quotation_, parenthesis_, corner_;  // the open ones of the paragraph
  std::vector<LintFinding> pending_;
  size_t sorted_ = 0;  // pending_[0, sorted_) is in order
  bool finished_ = false;
  int page_ = 0;
};

// Checks a whole document given as lines (for tests and small documents).
std::vector<LintFinding> lint_lines(const std::vector<BodyLine>& lines, const LintOptions& options,
                                    bool simply = false, bool shuffle = true);

}  // namespace hapto

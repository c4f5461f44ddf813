#include "document/lint_rules.hh"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "document/base_reader.hh"

namespace hapto {
namespace {

// Lines of one document, placed by the counting rule with the given lines per page.
std::vector<BodyLine> lines_of(const std::vector<std::string>& cells, int lines_per_page = 18) {
  std::vector<BodyLine> out;
  int page = 0, line = 0;
  for (const std::string& c : cells) {
    out.push_back(BodyLine{c, LineEnd::kCrLf, page, line});
    if (++line == lines_per_page) {
      ++page;
      line = 0;
    }
  }
  return out;
}

// Findings as "P1-L2-C3 rule", or "... rule end" for one with nothing after it on its line.
std::vector<std::string> findings(const std::vector<std::string>& cells, LintOptions options = {},
                                  int lines_per_page = 18) {
  std::vector<std::string> out;
  for (const LintFinding& f : lint_lines(lines_of(cells, lines_per_page), options)) {
    char place[48];
    std::snprintf(place, sizeof place, "P%d-L%d-C%d ", f.page, f.line, f.cell);
    std::string text = place;
    text += lint_rule_name(f.rule);
    if (f.at_line_end) text += " end";
    out.push_back(text);
  }
  return out;
}

struct Case {
  const char* what;
  std::vector<std::string> lines;
  std::vector<std::string> expected;
};

// Each rule: a finding, and a near-miss that is correct braille. The cell codes are ASCII
// braille: # number sign, A-J digits after it, - connector, ; letter sign, , capital sign.
TEST(LintRulesTest, EachRuleFindsItsSlipAndPassesCorrectBraille) {
  const Case cases[] = {
      // 12か: か (dots 1-6) cannot read as a digit, so no connector is needed.
      {"connector before か", {"#AB-*"}, {"P1-L1-C4 needless-connector"}},
      {"connector before え (looks like 6)", {"#AB-F0"}, {}},
      {"connector before ら (looks like 5)", {"#AB-E"}, {}},
      {"connector before が (a prefix, not a digit)", {"#A-\"*"}, {"P1-L1-C3 needless-connector"}},
      {"connector after letters before any kana", {";,A-*"}, {}},
      {"number sign before a kana", {"#*"}, {"P1-L1-C1 number-sign-no-digit"}},
      {"number sign at a paragraph's end", {"*#"}, {"P1-L1-C2 number-sign-no-digit end"}},
      {"number with separators", {"#A'BCD #C1AD"}, {}},
      {"半濁音符 before か", {"K,*"}, {"P1-L1-C2 prefix-no-kana"}},
      {"半濁音符 before は", {"K,U"}, {}},
      {"拗音符 before あ", {"@A"}, {"P1-L1-C1 prefix-no-kana"}},
      {"拗音符 before か (きゃ)", {"@*"}, {}},
      {"特殊音符 (4-5-6) before か", {"_*"}, {"P1-L1-C1 prefix-no-kana"}},
      {"特殊音符 (4-5-6) before ゆ", {"_+"}, {}},
      {"濁音符 before a blank", {"*\" *"}, {"P1-L1-C2 prefix-no-kana"}},
      {"the middle dot before a kana that takes no 濁音符", {"*\"("}, {}},
      {"prefix at the end of the last line", {"K@"}, {"P1-L1-C2 prefix-no-kana end"}},
      {"unclosed parenthesis", {"  7KK", "**"}, {"P1-L1-C3 unclosed-bracket"}},
      {"parenthesis closed on the next line", {"  7KK", "**7"}, {}},
      {"unclosed corner bracket", {"  -KK **"}, {"P1-L1-C3 unclosed-bracket"}},
      {"corner bracket opened twice", {"  -KK -**-"}, {"P1-L1-C3 unclosed-bracket"}},
      {"corner bracket closed", {"  -KK**- *"}, {}},
      {"unclosed quotation", {"  8,A", "", "  *"}, {"P1-L1-C3 unclosed-bracket"}},
      {"quotation closed on the next line", {"  8,A", "B0"}, {}},
      {"three blanks inside a line", {"*   *"}, {"P1-L1-C2 double-blank"}},
      {"two blanks between words", {"*  *"}, {"P1-L1-C2 double-blank"}},
      {"two blanks after 。", {"*4  *", "*5  *", "*4-  *"}, {}},
      {"three blanks after 。", {"*4   *"}, {"P1-L1-C3 double-blank"}},
      {"blank at the line end", {"** "}, {"P1-L1-C3 trailing-blank"}},
      {"line of blanks", {"   "}, {"P1-L1-C1 trailing-blank"}},
      {"one blank at the line start", {" **"}, {"P1-L1-C1 leading-blank"}},
      {"three blanks at the line start", {"   **"}, {"P1-L1-C1 leading-blank"}},
      {"a paragraph's indent and headings'", {"  **", "**", "    **", "      **"}, {}},
      {"five blanks at the line start", {"     **"}, {"P1-L1-C1 leading-blank"}},
      {"number sign cut from its digit", {"**#", "AB"}, {"P1-L1-C3 cut-at-line-end"}},
      {"prefix cut from its kana", {"**\"", "*K"}, {"P1-L1-C3 cut-at-line-end"}},
      {"prefix before the next paragraph", {"**\"", "  *K"}, {"P1-L1-C3 prefix-no-kana end"}},
      {"capital sign cut from its letter", {";,", "A"}, {"P1-L1-C2 cut-at-line-end"}},
      {"capital sign before a blank", {";, K"}, {"P1-L1-C2 capital-no-letter"}},
      {"two capital signs before a digit sign", {";,,#A"}, {"P1-L1-C2 capital-no-letter"}},
      {"capitals of a whole word", {";,,USA"}, {}},
      {"capital in a quotation before a blank", {"8, A0"}, {"P1-L1-C2 capital-no-letter"}},
      {"the comma is the same cell as the letter sign", {"*; *"}, {}},
      // Lines past 64 cells are surveyed cell by cell: the same findings.
      {"a long line",
       {std::string(40, 'K') + "  " + std::string(30, 'K') + "K,* "},
       {"P1-L1-C33 line-too-long", "P1-L1-C41 double-blank", "P1-L1-C74 prefix-no-kana",
        "P1-L1-C76 trailing-blank"}},
      {"the same line short",
       {"K  KK,* "},
       {"P1-L1-C2 double-blank", "P1-L1-C6 prefix-no-kana", "P1-L1-C8 trailing-blank"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(findings(c.lines), c.expected);
  }
}

TEST(LintRulesTest, LengthsAgainstTheLimits) {
  LintOptions o;
  o.limits = PageFormat{4, 2};
  // Cells past the width that are only blanks are the trailing-blank rule's, not too long.
  EXPECT_EQ(findings({"AAAAA"}, o), std::vector<std::string>{"P1-L1-C5 line-too-long"});
  EXPECT_EQ(findings({"AAAA  "}, o), std::vector<std::string>{"P1-L1-C5 trailing-blank"});
  EXPECT_EQ(findings({"AAAA"}, o), std::vector<std::string>{});
  // Pages of three lines checked against two: the third line of each page is too many.
  EXPECT_EQ(findings({"A", "A", "A", "A", "A", "A"}, o, 3),
            (std::vector<std::string>{"P1-L3-C1 page-too-long", "P2-L3-C1 page-too-long"}));
  EXPECT_EQ(findings({"A", "A", "A", "A"}, o, 2), std::vector<std::string>{});
}

TEST(LintRulesTest, FindingsComeSortedAndRulesSwitchOff) {
  // The unclosed parenthesis of line 1 is known only at the paragraph's end, after the blank
  // found on line 2; it still comes first.
  const std::vector<std::string> doc = {"  7K", "K ", "  K"};
  EXPECT_EQ(findings(doc),
            (std::vector<std::string>{"P1-L1-C3 unclosed-bracket", "P1-L2-C2 trailing-blank"}));
  LintOptions o;
  o.enabled[static_cast<int>(LintRule::kUnclosedBracket)] = false;
  EXPECT_EQ(findings(doc, o), std::vector<std::string>{"P1-L2-C2 trailing-blank"});
  for (int i = 0; i < kLintRuleCount; ++i) {
    const auto rule = static_cast<LintRule>(i);
    EXPECT_EQ(lint_rule_named(lint_rule_name(rule)), rule);
  }
  EXPECT_EQ(lint_rule_named("no-such-rule"), std::nullopt);
}

TEST(LintRulesTest, ReadyFindingsLeaveWhileTheDocumentGoesOn) {
  Linter linter(LintOptions{});
  std::vector<LintFinding> out;
  const auto lines = lines_of({"K ", "K", "K"});
  linter.add_line(lines[0]);
  linter.take_ready(out);
  EXPECT_TRUE(out.empty());  // line 1 may still get a finding at its end
  linter.add_line(lines[1]);
  linter.take_ready(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].rule, LintRule::kTrailingBlank);
}

// Random documents, some of plausible braille and some of any cells, hold the usual pass (the
// survey's masks and shortcuts) to the simple one that walks every cell: the same findings,
// in the same order, with every field alike.
TEST(LintRulesTest, TheSurveyFindsWhatTheWalkOfEveryCellFinds) {
  // The signs and their neighbours weighted up, so that every rule's corner comes up often.
  const std::string likely = " #;,\"@^._'1-78045 6AJKQ*U+>E";
  std::mt19937 rng(2027);
  for (int doc = 0; doc < 400; ++doc) {
    std::vector<std::string> cells;
    const unsigned lines = 1 + rng() % 40;
    for (unsigned l = 0; l < lines; ++l) {
      // Mostly page-wide lines, some empty, some up to the survey's 64 cells, some past them
      // (the survey cell by cell).
      const unsigned kind = rng() % 20;
      const unsigned length = kind == 0   ? 0
                              : kind == 1 ? 65 + rng() % 40
                              : kind == 2 ? 40 + rng() % 25
                                          : rng() % 40;
      std::string line;
      for (unsigned i = 0; i < length; ++i) {
        if (doc % 4 == 0) {
          line += static_cast<char>(0x20 + rng() % 0x40);  // any cell
        } else {
          line += likely[rng() % likely.size()];
        }
      }
      cells.push_back(line);
    }
    LintOptions o;
    o.limits = PageFormat{static_cast<int16_t>(rng() % 3 == 0 ? 0 : 20 + rng() % 20),
                          static_cast<int16_t>(rng() % 3 == 0 ? 0 : 2 + rng() % 18)};
    const auto lines_ = lines_of(cells, 1 + static_cast<int>(rng() % 25));
    SCOPED_TRACE("document " + std::to_string(doc));
    const auto walked = lint_lines(lines_, o, true);
    EXPECT_EQ(lint_lines(lines_, o), walked);
    // As a processor without SSSE3 runs it.
    EXPECT_EQ(lint_lines(lines_, o, false, false), walked);
  }
}

}  // namespace
}  // namespace hapto

// Golden tests of the braille checker: each runs the built program in a temporary directory and
// checks its exit status and the exact bytes it printed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/program_test.hh"

namespace {

namespace fs = std::filesystem;
using hapto::test::Outcome;
using hapto::test::read_file;

class HaptolintTest : public hapto::test::ProgramTest {
 protected:
  HaptolintTest() : ProgramTest("haptolint", HAPTOLINT_PROGRAM) {}
};

// The 504 blanks, the page count 0001 and four format digits make the 512 characters that the
// program requires. The default 3218 means 32 cells a line and 18 lines a page.
std::string header(const char* format = "3218") {
  return std::string(504, ' ') + "0001" + format + "\r\n";
}

// Slips of several rules on one page: the unclosed parenthesis of line 1 is known only at the
// paragraph's end but comes first, in the order of the document.
const std::string kSlips = header() + "  7KK#AB-*\r\n** \r\nK,*  *\r\n**#\r\nAB\r\n";

TEST_F(HaptolintTest, PrintsOneFindingALineInOrderWithASummary) {
  write("doc.bse", kSlips);
  const Outcome o = run({"doc.bse"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "doc.bse:P1-L1-C3: warning: the parenthesis (dots 2-3-5-6) opened and not closed in "
            "the paragraph [unclosed-bracket]\n"
            "doc.bse:P1-L1-C9: warning: connector (dots 3-6) after a number before a kana that "
            "cannot be read as a digit [needless-connector]\n"
            "doc.bse:P1-L2-C3: warning: 1 blank at the end of the line [trailing-blank]\n"
            "doc.bse:P1-L3-C2: warning: the semi-voiced sign (dot 6) before a cell that cannot "
            "take it [prefix-no-kana]\n"
            "doc.bse:P1-L3-C4: warning: 2 blanks inside the line [double-blank]\n"
            "doc.bse:P1-L4-C3: warning: the number sign (dots 3-4-5-6) at the end of the line, "
            "cut from its digit on the next line [cut-at-line-end]\n"
            "doc.bse: 6 warnings\n");
}

TEST_F(HaptolintTest, JsonLinesAndRulesLeftOut) {
  write("doc.bse", kSlips);
  // Four of the six findings are switched off, which leaves the trailing blank and the semi-voiced
  // sign. JSON output is one object a line without the closing summary, so each line can be parsed
  // alone.
  const Outcome o = run({"--format", "json", "--no-unclosed-bracket", "--no-double-blank",
                         "--no-needless-connector", "--no-cut-at-line-end", "doc.bse"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "{\"file\":\"doc.bse\",\"page\":1,\"line\":2,\"cell\":3,\"severity\":\"warning\","
            "\"rule\":\"trailing-blank\",\"message\":\"1 blank at the end of the line\"}\n"
            "{\"file\":\"doc.bse\",\"page\":1,\"line\":3,\"cell\":2,\"severity\":\"warning\","
            "\"rule\":\"prefix-no-kana\",\"message\":\"the semi-voiced sign (dot 6) before a "
            "cell that cannot take it\"}\n");
  // Every rule off: nothing found, exit status 0.
  std::vector<std::string> all{"--no-trailing-blank",
                               "--no-prefix-no-kana",
                               "--no-unclosed-bracket",
                               "--no-double-blank",
                               "--no-needless-connector",
                               "--no-cut-at-line-end",
                               "doc.bse"};
  // With the --format option gone the output is text again, and the summary is printed even when
  // there is nothing to report.
  const Outcome none = run(all);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "doc.bse: no warnings\n");
}

TEST_F(HaptolintTest, TheSampleDocumentIsCleanAndLimitsCanBeSet) {
  // The sample is copied from the source tree into the test's directory, so the output names it
  // without a path.
  write("sample.bse", read_file(std::string(HAPTO_SOURCE_DIR) + "/data/sample.bse"));
  const Outcome clean = run({"sample.bse"});
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, "sample.bse: no warnings\n");
  // Two lines of five cells checked against four cells and one line a page.
  write("wide.bse", header() + "AAAAA\r\nAAAAA\r\n");
  const Outcome wide = run({"--page-format=0401", "wide.bse"});
  EXPECT_EQ(wide.status, 1);
  EXPECT_EQ(wide.out,
            "wide.bse:P1-L1-C5: warning: the line has 5 cells, more than the line width 4 "
            "[line-too-long]\n"
            "wide.bse:P1-L2-C1: warning: the page has more lines than the 1 lines per page "
            "[page-too-long]\n"
            "wide.bse:P1-L2-C5: warning: the line has 5 cells, more than the line width 4 "
            "[line-too-long]\n"
            "wide.bse: 3 warnings\n");
}

TEST_F(HaptolintTest, TroubleIsExitStatusTwo) {
  // The literal is split after \x01 because B is a hexadecimal digit: unsplit, the escape would
  // take it in and give the single byte 0x1B.
  write("bad.bse", header() +
                       "AB\r\nA\x01"
                       "B\r\n");
  write("short.bse", "not a header\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  const Case cases[] = {
      {{"bad.bse"},
       "",
       "haptolint: bad.bse: page 1, line 2: the byte 0x01 is no braille cell (cell 2)\n"},
      {{"short.bse"},
       "",
       "haptolint: short.bse: the header line is not 512 characters ending in the format "
       "digits\n"},
      {{"none.bse"}, "", "haptolint: none.bse: No such file or directory\n"},
      {{"--no-such-rule", "bad.bse"},
       "",
       "haptolint: no rule is called such-rule (haptolint --rules lists them) (haptolint --help "
       "lists the options)\n"},
      {{"--format", "xml", "bad.bse"},
       "",
       "haptolint: --format takes json or text (haptolint --help lists the options)\n"},
      {{}, "", "haptolint: give a document to check (haptolint --help lists the options)\n"},
  };
  // The option cases name bad.bse, yet the expected message is about the option, so options must
  // be checked before the document is read.
  for (const Case& c : cases) {
    // One case has no arguments at all, so args[0] may be used only after the check for empty.
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2);
    // Trouble leaves standard output empty, without even a summary line.
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
  }
  // Both --help and --rules succeed without a document, unlike the empty command line above. One
  // phrase of each is looked for, so the rest of the wording can change freely.
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: haptolint"), std::string::npos);
  const Outcome rules = run({"--rules"});
  EXPECT_EQ(rules.status, 0);
  EXPECT_NE(rules.out.find("capital-no-letter"), std::string::npos);
}

}  // namespace

// Golden tests of the document comparison: each runs the built program in a temporary directory and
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

class HaptodiffTest : public hapto::test::ProgramTest {
 protected:
  HaptodiffTest() : ProgramTest("haptodiff", HAPTODIFF_PROGRAM) {}
};

// A BASE document of these lines; the lines at the indices in form_feeds end their page with a
// form feed.
std::string document(const std::vector<std::string>& lines, const std::set<size_t>& form_feeds = {},
                     const char* format = "3204") {
  // The page count stays 0001 even when the lines fill more pages. The ten lines of kA at four a
  // page reach page 3, and the expected places count them so.
  std::string out = std::string(504, ' ') + "0001" + format + "\r\n";
  // The indices in form_feeds start at 0, and the form feed takes the place of the CRLF instead of
  // following it.
  for (size_t i = 0; i < lines.size(); ++i) out += lines[i] + (form_feeds.count(i) ? "\f" : "\r\n");
  return out;
}

// Ten short lines, four a page; the second changed in one cell, a line added at the end.
const std::vector<std::string> kA = {"KK", "AB\"*", "*<%", "#AB-*", "LL",
                                     "MM", "NN",    "OO",  "PP",    "QQ"};
const std::vector<std::string> kB = {"KK", "AB\"<", "*<%", "#AB-*", "LL", "MM",
                                     "NN", "OO",    "PP",  "QQ",    "RR"};

TEST_F(HaptodiffTest, UnifiedHunksWithMarkedCellsAndReadings) {
  write("a.bse", document(kA));
  write("b.bse", document(kB));
  const Outcome o = run({"-U", "1", "a.bse", "b.bse"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "--- a.bse\n+++ b.bse\n"
            "@@ P1-L1 @@\n"
            " KK                                なな\n"
            "-AB\"{*}                            あいが  \n"
            "+AB\"{<}                            あいぎ  \n"
            " *<%                               かきく\n"
            "@@ P3-L2 @@\n"
            " QQ                                てて\n"
            "+RR                                ちち\n");
  // Without context the hunks start at the changed lines themselves, P1-L2 and P3-L3. With
  // --cleanup the two padding blanks after が and ぎ are gone.
  const Outcome u = run({"--unicode", "--cleanup", "-U", "0", "a.bse", "b.bse"});
  EXPECT_EQ(u.status, 1);
  EXPECT_EQ(u.out,
            "--- a.bse\n+++ b.bse\n"
            "@@ P1-L2 @@\n"
            "-⠁⠃⠐{⠡}                            あいが\n"
            "+⠁⠃⠐{⠣}                            あいぎ\n"
            "@@ P3-L3 @@\n"
            "+⠗⠗                                ちち\n");
}

TEST_F(HaptodiffTest, AMovedPageBreakIsOneLinePairNotEveryLine) {
  write("a.bse", document(kA));
  write("c.bse", document(kA, {1}));  // page 1 ends after its second line: every page shifts
  // The cells of the pair are equal, so nothing is in braces and only the [form feed] note tells
  // the sides apart. Without -U up to three lines of context are shown; before the change there is
  // just one to show.
  const Outcome o = run({"a.bse", "c.bse"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "--- a.bse\n+++ c.bse\n"
            "@@ P1-L1 @@\n"
            " KK                                なな\n"
            "-AB\"*                              あいが  \n"
            "+AB\"*                              あいが    [form feed]\n"
            " *<%                               かきく\n"
            " #AB-*                             数１２‐か\n"
            " LL                                にに\n");
}

TEST_F(HaptodiffTest, FormatFirstSameDocumentsAndBrief) {
  write("a.bse", document(kA));
  write("b.bse", document(kB));
  // The lines are those of a.bse and only the format differs, so the format hunk must be the whole
  // output, although the lines fall on other pages.
  write("f.bse", document(kA, {}, "4025"));
  const Outcome f = run({"a.bse", "f.bse"});
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.out,
            "--- a.bse\n+++ f.bse\n@@ format @@\n-32 cells, 4 lines a page\n"
            "+40 cells, 25 lines a page\n");
  const Outcome same = run({"a.bse", "a.bse"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  const Outcome brief = run({"--brief", "a.bse", "b.bse"});
  EXPECT_EQ(brief.status, 1);
  EXPECT_EQ(brief.out, "Documents a.bse and b.bse differ\n");
  EXPECT_EQ(run({"--brief", "a.bse", "a.bse"}).out, "");
  // A difference in the format alone is enough for status 1 with --brief too.
  EXPECT_EQ(run({"--brief", "a.bse", "f.bse"}).status, 1);
}

// Changes far apart in long documents: the window settles each one with the places of both
// sides, and the lines between them pass without a hunk.
TEST_F(HaptodiffTest, LongDocumentsAlignAcrossInsertionsAndRemovals) {
  std::vector<std::string> a;
  for (int i = 0; i < 3000; ++i) {
    a.push_back(std::string{static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26 % 26),
                            static_cast<char>('A' + i / 676 % 26)});
  }
  std::vector<std::string> b(a.begin(), a.begin() + 1000);
  b.push_back("KKK");
  b.insert(b.end(), a.begin() + 1000, a.begin() + 2000);
  // Leaving out a[2000], which is YYC, balances the insertion, and the lines after it have the
  // same places again. Its context line a[1999] is at P112-L2 in a (1999 = 111 * 18 + 1) but one
  // line lower in b. The second hunk header therefore gives both places, while the first needs
  // one.
  b.insert(b.end(), a.begin() + 2001, a.end());
  write("a.bse", document(a, {}, "3218"));
  write("b.bse", document(b, {}, "3218"));
  const Outcome o = run({"-U", "1", "a.bse", "b.bse"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "--- a.bse\n+++ b.bse\n"
            "@@ P56-L10 @@\n"
            " LMB                               にぬい\n"
            "+KKK                               ななな\n"
            " MMB                               ぬぬい\n"
            "@@ -P112-L2 +P112-L3 @@\n"
            " XYC                               ふむう\n"
            "-YYC                               むむう\n"
            " ZYC                               まむう\n");
}

// Documents that differ in every line go out in blocks as they come: every line once, on its
// side, in order.
TEST_F(HaptodiffTest, DocumentsDifferentThroughoutShowEveryLineOnce) {
  std::vector<std::string> a, b;
  for (int i = 0; i < 3000; ++i) {
    // Within one document the lines repeat every 130, but the first letter K or M keeps any line
    // of a from equaling a line of b.
    a.push_back("K" + std::to_string(i % 10) + std::string(1, static_cast<char>('A' + i % 26)));
    b.push_back("M" + std::to_string(i % 10) + std::string(1, static_cast<char>('A' + i % 26)));
  }
  write("a.bse", document(a, {}, "3218"));
  write("b.bse", document(b, {}, "3218"));
  const Outcome o = run({"-U", "0", "a.bse", "b.bse"});
  EXPECT_EQ(o.status, 1);
  std::vector<std::string> removed, added;
  size_t start = 0;
  // Only the order within each side is checked, so the program may cut the output into blocks of
  // any size.
  for (size_t end = o.out.find('\n'); end != std::string::npos; end = o.out.find('\n', start)) {
    const std::string line = o.out.substr(start, end - start);
    start = end + 1;
    // Skipping by these prefixes loses no document line, because the cells after the sign begin
    // with K or M, or with a brace that marks one.
    if (line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0 || line.rfind("@@", 0) == 0)
      continue;
    // The cells end at the first blank, since the test lines hold none themselves. The braces that
    // mark changed cells are then taken out to get back the line as written.
    std::string cells = line.substr(1, line.find(' ') - 1);
    std::erase(cells, '{');
    std::erase(cells, '}');
    (line[0] == '-' ? removed : added).push_back(cells);
  }
  EXPECT_EQ(removed, a);
  EXPECT_EQ(added, b);
}

TEST_F(HaptodiffTest, TroubleIsExitStatusTwo) {
  write("a.bse", document(kA));
  write("bad.bse", document({"AB", std::string("A\x01")}));
  write("short.bse", "no header\r\n");
  // A directory gives a message of its own, about reading, where a missing file is reported as not
  // found.
  fs::create_directory(dir_ / "sub");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"a.bse", "bad.bse"},
       "haptodiff: bad.bse: page 1, line 2: the byte 0x01 is no braille cell (cell 2)\n"},
      {{"short.bse", "a.bse"},
       "haptodiff: short.bse: the header line is not 512 characters ending in the format "
       "digits\n"},
      {{"a.bse", "none.bse"}, "haptodiff: none.bse: No such file or directory\n"},
      {{"sub", "a.bse"}, "haptodiff: sub: cannot read: Is a directory\n"},
      {{"a.bse"},
       "haptodiff: give two documents to compare (haptodiff --help lists the options)\n"},
      {{"-U", "x", "a.bse", "a.bse"},
       "haptodiff: -U takes a number of lines (haptodiff --help lists the options)\n"},
  };
  // Status 1 already means that the documents differ, so trouble needs the separate status 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, c.err);
  }
}

}  // namespace

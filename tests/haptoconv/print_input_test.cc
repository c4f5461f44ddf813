// haptoconv with print text as its input: the real program in a temporary directory, its
// exit status, messages and the exact BASE document it wrote.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/program_test.hh"

namespace {

namespace fs = std::filesystem;
using hapto::test::Outcome;
using hapto::test::read_file;

// The header line is 512 characters before its CRLF: 504 blanks and eight digits. In "00021202"
// those are 0002 pages, 12 cells a line and 02 lines a page.
std::string base(const std::string& format, const std::string& body) {
  return std::string(504, ' ') + format + "\r\n" + body;
}

class PrintInputTest : public hapto::test::ProgramTest {
 protected:
  PrintInputTest() : ProgramTest("haptoconv-print", HAPTOCONV_PROGRAM) {}
};

TEST_F(PrintInputTest, KanaTextBecomesABaseDocument) {
  // At 12 cells a line the indent and the first word take 5 cells. A blank and the 9 cells of the
  // next word would make 15, so that word wraps, and so does the third. The second text line
  // starts a new indented line, giving four lines, or two pages of two.
  write("k.txt", "わたしわ　がくせいです。あなたわ\nはい\n");
  const Outcome o = run({"--kana", "--format", "1202", "--indent", "1", "k.txt", "k.bse"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(read("k.bse"), base("00021202", " 'O\\'\r\n\"*%]B\"Q?4\r\nAKO'\r\n UB\r\n"));
}

TEST_F(PrintInputTest, PrintFromStandardInputAndShiftJis) {
  write("p.txt", "私は学生です。\n");
  // The second byte of 学 is 0x77, the ASCII letter w, so a Shift-JIS reader has to take bytes in
  // pairs here.
  write("p-sjis.txt", "\x8e\x84\x82\xcd\x8aw\x90\xb6\x82\xc5\x82\xb7\x81\x42\n");
  const std::string want = base("00013218", "  'O\\' \"*%]B\"Q?4\r\n");
  Outcome o = run({"p.txt", "a.bse"});
  // Kanji text needs the MeCab analyser. A failure that names it skips the test; any other failure
  // goes on to the checks below.
  if (o.status == 1 && o.err.find("MeCab") != std::string::npos) GTEST_SKIP() << o.err;
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read("a.bse"), want);
  o = run_program(program_, {"--from", "txt", "-", "b.bse"}, "p.txt");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read("b.bse"), want);
  o = run({"--sjis", "p-sjis.txt", "c.bse"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read("c.bse"), want);
}

TEST_F(PrintInputTest, CharactersWithoutBrailleFormAreReported) {
  write("k.txt", "あ\nい　『う』\n");
  // Unknown characters are left out and reported one by one, but the document is still written and
  // the exit status stays 0.
  const Outcome o = run({"--kana", "--format", "3202", "k.txt", "k.bse"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(
      o.err,
      "haptoconv: k.txt: page 1, line 2 (text line 2): \"『\" (U+300E) has no braille form\n"
      "haptoconv: k.txt: page 1, line 2 (text line 2): \"』\" (U+300F) has no braille form\n");
  EXPECT_EQ(read("k.bse"), base("00013202", "  A\r\n  B C\r\n"));
}

TEST_F(PrintInputTest, BadTextIsRefusedWithItsLine) {
  write("u.txt", "あ\nい\n\xff\n");
  write("s.txt", "\x82\xa0\n\x82\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"u.txt", "out.bse"},
       "haptoconv: u.txt: line 3: the bytes are not UTF-8 text (--sjis reads Shift-JIS)\n"},
      {{"--sjis", "s.txt", "out.bse"},
       "haptoconv: s.txt: line 2: the bytes are not Shift-JIS text\n"},
      {{"--indent", "x", "u.txt", "out.bse"},
       "haptoconv: --indent takes a number of cells 0-99, not \"x\" (haptoconv --help lists the "
       "options)\n"},
      {{"--from", "pdf", "-", "out.bse"},
       "haptoconv: --from takes txt (print text), not \"pdf\" (haptoconv --help lists the "
       "options)\n"},
  };
  // The cases share one directory, so an out.bse left by one would also fail those after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.message);
    EXPECT_FALSE(exists("out.bse"));
  }
}

TEST_F(PrintInputTest, AMissingAnalyserDictionaryNamesThePackage) {
  write("p.txt", "私は学生です。\n");
  const Outcome o = run({"--mecab-dictionary", "no-such-dictionary", "p.txt", "a.bse"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("mecab-ipadic-utf8"), std::string::npos) << o.err;
  EXPECT_FALSE(exists("a.bse"));
  // Kana text still translates.
  write("k.txt", "わたしわ\n");
  // The same missing dictionary does no harm here, because with --kana the text already gives its
  // readings.
  EXPECT_EQ(run({"--kana", "--mecab-dictionary", "no-such-dictionary", "k.txt", "k.bse"}).status,
            0);
  EXPECT_EQ(read("k.bse"), base("00013218", "  'O\\'\r\n"));
}

TEST_F(PrintInputTest, TheUserDictionaryOverridesTheAnalyser) {
  write("p.txt", "東雲に行く。\n");
  write("words.txt", "東雲,しののめ\nno comma\n");
  // The bad second line costs a message, not the run: the first entry still applies and gives しののめ
  // as \SS=.
  const Outcome o = run({"--user-dictionary", "words.txt", "p.txt", "a.bse"});
  if (o.status == 1 && o.err.find("MeCab") != std::string::npos) GTEST_SKIP() << o.err;
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err,
            "haptoconv: words.txt: line 2: not a \"surface,reading\" line in kana; left out\n");
  EXPECT_EQ(read("a.bse"), base("00013218", "  \\SS=L B%4\r\n"));
}

}  // namespace

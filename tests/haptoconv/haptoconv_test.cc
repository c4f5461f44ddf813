// Golden tests of the format converter: each runs the built program in a temporary directory
// and checks its exit status, what it printed and the exact bytes of the files it wrote.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Converts small documents among BASE, BRF, Unicode braille and PEF, and into kana text and HTML,
// and compares the results with bytes written out here. HaptoconvTest ties the shared program
// fixture to the converter; PefSchemaTest adds a schema against which xmllint checks the written
// PEF, and skips its tests where the tools for that are not installed. The tests that read PEF
// also ask reads_pef first, as a build may lack it. Refusal tests note the directory's names
// before they run the program, so a stray output or temporary file fails them as surely as a wrong
// message.
const std::string kSample = std::string(HAPTO_SOURCE_DIR) + "/data/sample.bse";

// The digits are four for the page count, two for the cells in a line and two for the lines on a
// page: 00020402 is 2 pages of 2 lines with 4 cells.
std::string header(const std::string& last_eight) {
  return std::string(504, ' ') + last_eight + "\r\n";
}

// Only names the program and where it was built; the directories and the helpers to write, run and
// read come from ProgramTest.
class HaptoconvTest : public hapto::test::ProgramTest {
 protected:
  HaptoconvTest() : ProgramTest("haptoconv", HAPTOCONV_PROGRAM) {}
};

// A small document: 4 cells a line, 2 lines a page; page 1 ends by count, page 2 with a form
// feed, page 3 has a line without an ending.
const std::string kTiny = header("00020402") + "ABC\r\n K\r\nD\fEF";
// BRF ends the last page with a form feed too, for embossers.
const std::string kTinyBrf = "ABC\r\n K\r\n\fD\r\n\fEF\r\n\f";
// As older files have it, without that form feed.
const std::string kTinyBrfUnended = "ABC\r\n K\r\n\fD\r\n\fEF";
// The same in Unicode braille, written out from the dot numbers: A 1, B 12, C 14, K 13, D 145,
// E 15, F 124, blank none.
const std::string kTinyUnicode = "\u2801\u2803\u2809\n\u2800\u2805\n\f\u2819\n\f\u2811\u280b";

TEST_F(HaptoconvTest, WritesBrfAndUnicodeBraille) {
  write("tiny.bse", kTiny);
  struct Case {
    std::vector<std::string> args;
    std::string file;  // empty: standard output
    std::string bytes;
  };
  // The output format comes from the file name's ending, from --to or from --unicode. Standard
  // output and odd.name say nothing by themselves and need an option. Options may stand before,
  // between or after the files, and --to takes its value as the next word or after an equals sign.
  const std::vector<Case> cases = {
      {{"tiny.bse", "tiny.brf"}, "tiny.brf", kTinyBrf},
      {{"--unicode", "tiny.bse", "tiny.txt"}, "tiny.txt", kTinyUnicode},
      {{"tiny.bse", "--to", "brf", "-"}, "", kTinyBrf},
      {{"--to=unicode", "tiny.bse", "-"}, "", kTinyUnicode},
      {{"--to", "unicode", "tiny.bse", "odd.name"}, "odd.name", kTinyUnicode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // An empty file name in the case means that the document itself is expected on standard
    // output.
    EXPECT_EQ(c.file.empty() ? o.out : read(c.file), c.bytes);
  }
}

// Neither BRF nor Unicode braille carries a line width or page length, so --format has to supply 4
// cells and 2 lines for the pages to break as in kTiny. Page 1 is then full after two lines, and
// its form feed goes back to being a page end by count.
TEST_F(HaptoconvTest, ReadsBrfAndUnicodeBrailleBack) {
  write("tiny.brf", kTinyBrfUnended);
  write("tiny.txt", kTinyUnicode);
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--format", "0402", "tiny.brf", "a.bse"},
                                             {"--format=0402", "--unicode", "tiny.txt", "a.bse"}}) {
    SCOPED_TRACE(args[2]);
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read("a.bse"), kTiny);
  }
  // The last form feed ends the document: the last line keeps its line end.
  write("ended.brf", kTinyBrf);
  EXPECT_EQ(run({"--format", "0402", "ended.brf", "e.bse"}).status, 0);
  // Against kTiny two things differ: the last line has its CR LF, and the page count in the header
  // is 3 instead of 2.
  EXPECT_EQ(read("e.bse"), header("00030402") + "ABC\r\n K\r\nD\fEF\r\n");
  // Without a format the editor's own is the least a document gets.
  EXPECT_EQ(run({"tiny.brf", "b.bse"}).status, 0);
  // Only the 514 header bytes are compared: lines of at most 3 cells still get the full 32 cells
  // and 18 lines.
  EXPECT_EQ(read("b.bse").substr(0, 514), header("00023218"));
}

TEST_F(HaptoconvTest, SampleRoundTripsByteForByte) {
  const std::string sample = read_file(kSample);
  // A missing sample would read as empty, and the comparison at the end would then prove nothing.
  ASSERT_FALSE(sample.empty()) << kSample;
  write("sample.bse", sample);
  // Each trip is two runs, out and back. The first gives no format and relies on the default; the
  // second states the same 32 cells and 18 lines.
  const std::vector<std::vector<std::vector<std::string>>> trips = {
      {{"sample.bse", "s.brf"}, {"s.brf", "back.bse"}},
      {{"sample.bse", "s.brf"}, {"--format", "3218", "s.brf", "back.bse"}},
      {{"--unicode", "sample.bse", "s.txt"}, {"--unicode", "s.txt", "back.bse"}},
  };
  for (const auto& trip : trips) {
    SCOPED_TRACE(trip[1][0] + " " + trip[1][1]);
    // Without this a trip that wrote nothing could pass on the file the trip before it left.
    fs::remove(dir_ / "back.bse");
    for (const auto& args : trip) {
      const Outcome o = run(args);
      // The second run needs the first one's output, so a failure stops the test here instead of
      // causing a misleading one later.
      ASSERT_EQ(o.status, 0) << o.err;
    }
    EXPECT_EQ(read("back.bse"), sample);
  }
}

TEST_F(HaptoconvTest, WritesTheKanaReading) {
  // A あ, B い, C う, K な, blank ■ in the shipped dictionary; pages apart by an empty line.
  write("kana.bse", header("00020402") + "ABC\r\nK K\fA\r\n");
  // A .txt output without --unicode is the kana reading; with it the same ending means braille
  // characters.
  const Outcome o = run({"kana.bse", "kana.txt"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read("kana.txt"), "あいう\nな■な\n\nあ\n");
  EXPECT_EQ(run({"kana.bse", "--to", "txt", "-"}).out, "あいう\nな■な\n\nあ\n");
  // Clean-up as the editor's M key has it: the blank's ■ becomes a full-width space.
  EXPECT_EQ(run({"--cleanup", "kana.bse", "--to", "txt", "-"}).out, "あいう\nな　な\n\nあ\n");
}

TEST_F(HaptoconvTest, KanaReadingNeedsTheDictionariesBesideTheProgram) {
  // A copy of the program in a directory of its own finds no dictionaries there.
  const fs::path lone = top_ / "haptoconv";
  fs::copy_file(HAPTOCONV_PROGRAM, lone);
  write("kana.bse", header("00010402") + "A\r\n");
  // run would start the built program, which has its dictionaries beside it; run_program takes the
  // path of the lone copy.
  const Outcome o = run_program(lone.string(), {"kana.bse", "kana.txt"});
  EXPECT_EQ(o.status, 1);
  // The path in the message shows that the dictionary is looked for beside the program and not in
  // the current directory.
  EXPECT_NE(o.err.find("cannot read the dictionary " + top_.string() + "/HAPTO.dic"),
            std::string::npos)
      << o.err;
  // No empty or partial kana.txt may be left behind.
  EXPECT_EQ(names(), std::set<std::string>{"kana.bse"});
}

// The PEF schema, taken out of the Java library package that ships it.
class PefSchemaTest : public HaptoconvTest {
 protected:
  void SetUp() override {
    // The base has to set up first, because top_ is used below. A skip in SetUp keeps the test
    // body from running.
    HaptoconvTest::SetUp();
    const char* jar = "/usr/share/java/brailleUtils-core.jar";
    if (!fs::exists(jar) ||
        std::system("command -v xmllint >/dev/null && command -v unzip >/dev/null") != 0) {
      GTEST_SKIP() << "needs xmllint, unzip and libbrailleutils-java for the PEF schema";
    }
    schema_ = (top_ / "pef-2008-1-full.rng").string();
    // unzip -p writes the one entry to its standard output, which the shell sends into the schema
    // file.
    const std::string cmd = std::string("unzip -p ") + jar +
                            " org/daisy/braille/pef/resource-files/pef-2008-1-full.rng > " +
                            schema_;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Guards against an empty or cut schema file, with which the validity checks would say nothing
    // about the documents.
    ASSERT_GT(fs::file_size(schema_), 1000u);
  }
  // xmllint exits with 0 only for a valid document; its messages are dropped. The path goes into
  // the command unquoted, so the name must hold no spaces or shell characters: tests with odd
  // input names write to plain ones such as n.pef.
  bool valid(const std::string& name) {
    const std::string cmd =
        "xmllint --noout --relaxng " + schema_ + " " + (dir_ / name).string() + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }
  // A haptoconv built without libxml2 says so for any PEF it is given.
  bool reads_pef() {
    // The probe is no PEF document, so the run fails in either build and only the message tells
    // them apart.
    write("probe.pef", "<x/>");
    const bool built =
        run({"probe.pef", "probe.bse"}).err.find("without libxml2") == std::string::npos;
    // The probe is taken away again so that it does not turn up among the test's own files.
    fs::remove(dir_ / "probe.pef");
    return built;
  }
  std::string schema_;
};

TEST_F(PefSchemaTest, OutputIsValidAndACorruptedRowIsNot) {
  write("sample.bse", read_file(kSample));
  write("tiny.bse", kTiny);
  // A header with no body is the smallest document, and its PEF must still satisfy the schema.
  write("empty.bse", header("00013218"));
  for (const std::string name : {"sample", "tiny", "empty"}) {
    SCOPED_TRACE(name);
    const Outcome o = run({name + ".bse", name + ".pef"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(valid(name + ".pef"));
  }
  const std::string pef = read("sample.pef");
  // The volume takes its size from the digits 3218 in the sample's header.
  EXPECT_NE(pef.find("<volume cols=\"32\" rows=\"18\""), std::string::npos);
  // XML 1.0 does not allow a form feed, so page ends have to become page elements instead.
  EXPECT_EQ(std::count(pef.begin(), pef.end(), '\f'), 0);
  size_t pages = 0;
  // Each search starts one past the last hit, which counts every page element once.
  for (size_t p = pef.find("<page>"); p != std::string::npos; p = pef.find("<page>", p + 1))
    ++pages;
  EXPECT_EQ(pages, 4u);
  // With no --title given, the title is the input's name without its ending.
  EXPECT_NE(pef.find("<dc:title>sample</dc:title>"), std::string::npos);

  std::string bad = pef;
  // Five characters for the tag itself lead to the first cell. A braille character takes three
  // bytes in UTF-8, so replacing three bytes swaps exactly one cell and leaves the XML well
  // formed.
  const size_t row = bad.find("<row>") + 5;
  bad.replace(row, 3, "A");  // an ASCII letter in place of a braille character
  write("bad.pef", bad);
  // Shows that the schema does look into the rows, which gives the passing checks above their
  // worth.
  EXPECT_FALSE(valid("bad.pef"));
}

TEST_F(PefSchemaTest, TitleAndIdentifierFromTheCommandLine) {
  write("tiny.bse", kTiny);
  ASSERT_EQ(run({"--title", "点字 & <メモ>", "--id", "urn:x:1", "tiny.bse", "t.pef"}).status, 0);
  const std::string pef = read("t.pef");
  // The characters &, < and > have to be escaped, while Japanese text goes in as plain UTF-8.
  EXPECT_NE(pef.find("<dc:title>点字 &amp; &lt;メモ&gt;</dc:title>"), std::string::npos) << pef;
  EXPECT_NE(pef.find("<dc:identifier>urn:x:1</dc:identifier>"), std::string::npos);
  EXPECT_TRUE(valid("t.pef"));
  // The made identifier stays the same for the same document.
  ASSERT_EQ(run({"tiny.bse", "a.pef"}).status, 0);
  ASSERT_EQ(run({"tiny.bse", "b.pef"}).status, 0);
  // Comparing whole files under two output names also shows that neither the time nor the output's
  // name gets into the document.
  EXPECT_EQ(read("a.pef"), read("b.pef"));
}

TEST_F(PefSchemaTest, HostileTitlesAndNamesStayValid) {
  write("tiny.bse", kTiny);
  struct Case {
    std::vector<std::string> args;
    std::string title;  // what the title element holds; empty: none
  };
  // Control characters are dropped, also the two-byte one C2 85, and what remains of an escape
  // sequence is plain text. An &amp; in the title is literal text and is escaped again. Each byte
  // that is not UTF-8 gives one replacement character, so the three bytes of an encoded surrogate
  // give three. A title of nothing but controls leaves no title element.
  const std::vector<Case> cases = {
      {{"--title", "A\x01", "tiny.bse", "t.pef"}, "A"},
      {{"--title", "\x1b[31m\x7f\xc2\x85x", "tiny.bse", "t.pef"}, "[31mx"},
      {{"--title", "]]> \"q\" 'a' &amp;", "tiny.bse", "t.pef"},
       "]]&gt; &quot;q&quot; 'a' &amp;amp;"},
      {{"--title", "bad \xff\xfe utf-8 \xed\xa0\x80", "tiny.bse", "t.pef"},
       "bad \uFFFD\uFFFD utf-8 \uFFFD\uFFFD\uFFFD"},
      {{"--title", "\x01\x02", "--id", "\x03", "tiny.bse", "t.pef"}, ""},
      {{"--lang", "en-GB", "--title", "<x>", "tiny.bse", "t.pef"}, "&lt;x&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Outcome o = run(c.args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string pef = read("t.pef");
    EXPECT_TRUE(valid("t.pef")) << pef;
    if (c.title.empty()) {
      EXPECT_EQ(pef.find("<dc:title>"), std::string::npos) << pef;
    } else {
      EXPECT_NE(pef.find("<dc:title>" + c.title + "</dc:title>"), std::string::npos) << pef;
    }
  }
  // Reads the file the last case of the table left, so the case with --lang has to stay last.
  EXPECT_NE(read("t.pef").find("<dc:language>en-GB</dc:language>"), std::string::npos);
  // Default titles from file names: UTF-8 as it is, Shift-JIS (点字メモ) converted, bytes that
  // are neither replaced, controls dropped.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"点字 & <メモ>", "点字 &amp; &lt;メモ&gt;"},
      {"\x93\x5f\x8e\x9a\x83\x81\x83\x82", "点字メモ"},
      {"caf\xe9\x01", "caf\uFFFD"},
  };
  for (const auto& [name, title] : names) {
    SCOPED_TRACE(title);
    write(name + ".bse", kTiny);
    ASSERT_EQ(run({name + ".bse", "n.pef"}).status, 0);
    EXPECT_TRUE(valid("n.pef"));
    EXPECT_NE(read("n.pef").find("<dc:title>" + title + "</dc:title>"), std::string::npos)
        << read("n.pef");
  }
}

TEST_F(PefSchemaTest, WideLinesGoEverywhereButIntoANarrowPef) {
  // Line 2 has 5 cells in a 4-cell format: BRF, Unicode, kana and HTML keep it; PEF takes it
  // with a format that holds it.
  write("long.bse", header("00010402") + "ABCD\r\nABCDE\r\n");
  for (const std::string out : {"l.brf", "l.txt", "l.html"}) {
    SCOPED_TRACE(out);
    const Outcome o = run({"long.bse", out});
    EXPECT_EQ(o.status, 0) << o.err;
  }
  // The wide line is neither cut nor wrapped, and both lines stay on one page with one form feed
  // at its end.
  EXPECT_EQ(read("l.brf"), "ABCD\r\nABCDE\r\n\f");
  EXPECT_EQ(run({"--unicode", "long.bse", "u.txt"}).status, 0);
  // A format given for PEF output takes the place of the document's own, and its 5 cells hold the
  // line that 4 would not.
  ASSERT_EQ(run({"--format", "0502", "long.bse", "l.pef"}).status, 0);
  EXPECT_TRUE(valid("l.pef"));
  EXPECT_NE(read("l.pef").find("<volume cols=\"5\" rows=\"2\""), std::string::npos);
  // The same format pages the HTML view, which takes the language too.
  ASSERT_EQ(run({"--format", "0501", "--lang", "en", "long.bse", "p.html"}).status, 0);
  const std::string html = read("p.html");
  EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(html.find("<h2 id=\"p2\">"), std::string::npos);
}

TEST_F(PefSchemaTest, ReadsPefBackPageByPage) {
  if (!reads_pef()) GTEST_SKIP() << "this haptoconv was built without libxml2";
  // Every written PEF reads back to the same document: the sample by its count and form feeds,
  // the tiny one with its last line ended.
  write("sample.bse", read_file(kSample));
  ASSERT_EQ(run({"sample.bse", "s.pef"}).status, 0);
  // No --format is needed on the way back, as the PEF volume states its own columns and rows.
  ASSERT_EQ(run({"s.pef", "back.bse"}).status, 0);
  EXPECT_EQ(read("back.bse"), read_file(kSample));
  write("tiny.bse", kTiny);
  ASSERT_EQ(run({"tiny.bse", "t.pef"}).status, 0);
  ASSERT_EQ(run({"t.pef", "t.bse"}).status, 0);
  // A PEF row does not show whether its line had an ending, so EF comes back with CR LF and the
  // header counts 3 pages where kTiny has 2.
  EXPECT_EQ(read("t.bse"), header("00030402") + "ABC\r\n K\r\nD\fEF\r\n");
  // Two volumes of two sections, pages of their own sizes; the widest volume gives the format.
  const std::string c = "\u2801", k = "\u2805";  // A, K
  const std::string head =
      "<?xml version=\"1.0\"?>\n<pef version=\"2008-1\" xmlns=\"http://www.daisy.org/ns/2008/pef\">"
      "<head><meta xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>application/x-pef+xml"
      "</dc:format><dc:identifier>x</dc:identifier></meta></head><body>\n";
  // Volume 1 has 3 columns and 2 rows and holds three pages, the last one empty; volume 2 has 5
  // columns and 3 rows and holds one page that starts with an empty row.
  write("multi.pef", head + "<volume cols=\"3\" rows=\"2\" rowgap=\"0\" duplex=\"false\">" +
                         "<section><page><row>" + c + c + "</row><row>" + k +
                         "</row></page></section><section><page><row>" + k +
                         "</row></page><page/></section></volume>\n"
                         "<volume cols=\"5\" rows=\"3\" rowgap=\"0\" duplex=\"false\"><section>"
                         "<page><row/><row>" +
                         c + "</row></page></section></volume></body></pef>\n");
  EXPECT_TRUE(valid("multi.pef"));
  const Outcome o = run({"multi.pef", "m.bse"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The format is 5 cells and 3 lines. Page 1 has two rows, fewer than 3, so a form feed must end
  // it. The empty page is a form feed alone, and the empty row is a bare CR LF.
  EXPECT_EQ(read("m.bse"), header("00040503") + "AA\r\nK\fK\f\f\r\nA\r\n");
  ASSERT_EQ(run({"--format", "0402", "multi.pef", "f.bse"}).status, 0);
  // With 2 lines a page the first page is full, so K gets a CR LF and the page ends by count; the
  // one-row page after it still needs its form feed.
  EXPECT_EQ(read("f.bse"), header("00040402") + "AA\r\nK\r\nK\f\f\r\nA\r\n");
  ASSERT_EQ(run({"multi.pef", "m.brf"}).status, 0);
  // BRF ends every page with a form feed, full or not, and writes the empty page as one empty
  // line.
  EXPECT_EQ(read("m.brf"), "AA\r\nK\r\n\fK\r\n\f\r\n\f\r\nA\r\n\f");
}

TEST_F(PefSchemaTest, RefusesPefThatBaseCannotKeep) {
  if (!reads_pef()) GTEST_SKIP() << "this haptoconv was built without libxml2";
  write("sample.bse", read_file(kSample));
  ASSERT_EQ(run({"sample.bse", "s.pef"}).status, 0);
  const std::string pef = read("s.pef");
  // Returns the written sample with one piece replaced, the first match at or after the given
  // place. The piece has to occur: replacing at a failed search's position throws and fails the
  // test.
  auto with = [&](const std::string& from, const std::string& to, size_t after = 0) {
    std::string s = pef;
    const size_t at = s.find(from, after);
    s.replace(at, from.size(), to);
    return s;
  };
  // The second row of the second page, written on line 32 of the file.
  const size_t page2 = pef.find("<page>", pef.find("<page>") + 1);
  // Starting from the second page, the first search finds its first row and the second one the row
  // after it.
  const size_t row2 = pef.find("<row>", pef.find("<row>", page2) + 1);
  struct Case {
    std::string name, content, message;
  };
  // The expected line numbers follow from how the converter lays out the sample's PEF, so a change
  // in its line breaks or in the sample changes them too. Places are counted from 1 and in
  // characters: the letter after the three-byte U+2801 is cell 2. U+28C0 is the pattern of dots 7
  // and 8 alone.
  const std::vector<Case> cases = {
      {"cut.pef", pef.substr(0, 200),
       "haptoconv: cut.pef: line 5: not well-formed XML: Premature end of data in tag format "
       "line 5\n"},
      // Bytes that look like UCS-4: libxml2's own report stays out of the message.
      {"ucs4.pef", std::string("<\0\0\0", 4) + "?xml version=\"1.0\"?><pef/>",
       "haptoconv: ucs4.pef: line 1: not well-formed XML: switching encoding: encoder error\n"},
      {"html.pef", "<html><body/></html>",
       "haptoconv: html.pef: line 1: not a PEF document (its root is no pef element in the PEF "
       "namespace)\n"},
      {"gap.pef", with("rowgap=\"0\"", "rowgap=\"4\""),
       "haptoconv: gap.pef: volume 1 (line 12): a row gap of 4 cannot be kept: BASE has no space "
       "between rows\n"},
      {"duplex.pef", with("duplex=\"false\"", "duplex=\"true\""),
       "haptoconv: duplex.pef: volume 1 (line 12): a duplex layout cannot be kept: BASE has no "
       "sides of a sheet (set duplex=\"false\" to read it page by page)\n"},
      {"rowgap.pef", with("<row>", "<row rowgap=\"1\">", row2),
       "haptoconv: rowgap.pef: volume 1, page 2, row 2 (line 32): a row gap of 1 cannot be kept: "
       "BASE has no space between rows\n"},
      {"dots8.pef", with("<row>", "<row>\u28c0", row2),
       "haptoconv: dots8.pef: volume 1, page 2, row 2 (line 32): the cell U+28C0 has dots 7 or "
       "8, which BASE cannot hold (cell 1)\n"},
      {"letter.pef", with("<row>", "<row>\u2801a", row2),
       "haptoconv: letter.pef: volume 1, page 2, row 2 (line 32): the character U+0061 is no "
       "braille cell (cell 2)\n"},
  };
  // Every input is written before the names are noted, so any further name afterwards comes from
  // the program.
  for (const Case& c : cases) write(c.name, c.content);
  const std::set<std::string> before = names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run({c.name, "out.bse"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(names(), before);
  }
}

TEST_F(HaptoconvTest, RefusesBadInputAndWritesNothing) {
  write("bad-byte.bse", header("00020402") + "AB\r\nC\r\nA\tB\r\n");
  write("long.bse", header("00010402") + "ABCD\r\nABCDE\r\n");
  write("header.bse", std::string(100, ' ') + "\r\nAB");
  // U+2841 has dots 1 and 7; BASE cells have six dots, so it has nowhere to go.
  write("dot7.txt", "\u2801\n\u2841");
  write("bad.txt", "\u3042\n\x82\xa0\n");
  // The form feed starts page 2 before any page is full, so the place in the message is the same
  // with --format and without.
  write("bad.brf", "AB\r\n\fC\x80");
  write("tiny.bse", kTiny);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The order of the checks shows here: tiny.bse onto itself is answered by its formats, both
  // BASE, while bad.brf onto itself is answered as the same file. Mistakes in the command line
  // itself also point to --help; files that cannot be read or converted do not.
  const std::vector<Case> cases = {
      {{"bad-byte.bse", "out.brf"},
       "haptoconv: bad-byte.bse: page 2, line 1: the byte 0x09 is no braille cell (cell 2)\n"},
      {{"long.bse", "out.pef"},
       "haptoconv: long.bse: page 1, line 2: the line has 5 cells, more than the line width 4; "
       "a PEF row holds no more: give a wider format with --format LLPP, or shorten the line "
       "(the editor's output screen lists such pages with V)\n"},
      {{"header.bse", "out.brf"},
       "haptoconv: header.bse: the header line is not 512 characters ending in the format "
       "digits\n"},
      {{"--unicode", "dot7.txt", "out.bse"},
       "haptoconv: dot7.txt: page 1, line 2: the cell U+2841 has dots 7 or 8 (cell 1)\n"},
      {{"bad.brf", "out.bse"},
       "haptoconv: bad.brf: page 2, line 1: the byte 0x80 is no braille cell (cell 2)\n"},
      {{"--format", "0402", "bad.brf", "out.bse"},
       "haptoconv: bad.brf: page 2, line 1: the byte 0x80 is no braille cell (cell 2)\n"},
      {{"missing.bse", "out.brf"},
       "haptoconv: cannot read missing.bse: No such file or directory\n"},
      {{"tiny.bse", "no-dir/out.brf"},
       "haptoconv: cannot write no-dir/out.brf: No such file or directory\n"},
      {{"tiny.bse", "out.doc"},
       "haptoconv: out.doc: cannot tell its format: name it .bse, .brf, .pef, .txt or .html\n"},
      {{"tiny.bse", "-"}, "haptoconv: say the output format with --to for standard output\n"},
      {{"tiny.bse", "copy.bse"}, "haptoconv: both files are BASE documents: nothing to convert\n"},
      {{"tiny.bse", "tiny.bse"}, "haptoconv: both files are BASE documents: nothing to convert\n"},
      {{"bad.brf", "bad.brf"}, "haptoconv: bad.brf: is the input file\n"},
      {{"bad.txt", "out.bse"},
       "haptoconv: bad.txt: line 2: the bytes are not UTF-8 text (--sjis reads Shift-JIS)\n"},
      {{"--format", "0402", "tiny.bse", "out.brf"},
       "haptoconv: --format applies to BRF, Unicode braille and PEF input and to PEF and HTML "
       "output; a BASE document has its own\n"},
      // Options that do not fit the formats: nothing is written under a name of another format.
      {{"--unicode", "tiny.bse", "out.bse"},
       "haptoconv: out.bse: --unicode writes Unicode braille text, and the name says another "
       "format (name it .txt)\n"},
      {{"--unicode", "tiny.bse", "out.pef"},
       "haptoconv: out.pef: --unicode writes Unicode braille text, and the name says another "
       "format (name it .txt)\n"},
      {{"--unicode", "tiny.bse", "out.brf"},
       "haptoconv: out.brf: --unicode writes Unicode braille text, and the name says another "
       "format (name it .txt)\n"},
      {{"--unicode", "--to", "pef", "tiny.bse", "-"},
       "haptoconv: --unicode writes Unicode braille text, which --to says it is not\n"},
      {{"--unicode", "bad.brf", "out.bse"},
       "haptoconv: bad.brf: --unicode reads Unicode braille text, and the name says another "
       "format (name it .txt)\n"},
      {{"--title", "T", "tiny.bse", "out.brf"},
       "haptoconv: --title applies to PEF and HTML output\n"},
      {{"--lang", "en", "tiny.bse", "x.txt"}, "haptoconv: --lang applies to PEF and HTML output\n"},
      {{"--id", "x", "tiny.bse", "x.html"}, "haptoconv: --id applies to PEF output\n"},
      {{"--cleanup", "tiny.bse", "x.pef"},
       "haptoconv: --cleanup applies to the kana reading (.txt) and HTML output\n"},
      {{"--lang", "ja jp", "tiny.bse", "x.pef"},
       "haptoconv: --lang takes a language tag such as ja or en-GB, not \"ja jp\" (haptoconv "
       "--help lists the options)\n"},
      {{"tiny.bse", "x.html.htm", "--unicode"},
       "haptoconv: x.html.htm: --unicode writes Unicode braille text, and the name says another "
       "format (name it .txt)\n"},
      {{"--format", "321", "bad.brf", "out.bse"},
       "haptoconv: --format takes four digits LLPP (3218: 32 cells, 18 lines), not \"321\" "
       "(haptoconv --help lists the options)\n"},
      {{"--to", "doc", "tiny.bse", "-"},
       "haptoconv: --to takes bse, brf, pef, txt, html or unicode, not \"doc\" (haptoconv --help "
       "lists the options)\n"},
      {{"--wide", "tiny.bse", "out.brf"},
       "haptoconv: unknown option --wide (haptoconv --help lists the options)\n"},
      {{"tiny.bse"},
       "haptoconv: give an input and an output file (haptoconv --help lists the options)\n"},
  };
  // Many of the cases name this file as their output. It has to exist before the names are noted,
  // and its old content must survive every refusal.
  write("out.brf", "old");
  const std::set<std::string> before = names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.message);
    // Refusals go to standard error alone, so a pipe reading the output gets nothing.
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(names(), before);  // no temporary file left, no output made
    EXPECT_EQ(read("out.brf"), "old");
  }
}

TEST_F(HaptoconvTest, ReplacesAnOldOutputWhole) {
  write("tiny.bse", kTiny);
  // The old file is far longer than the new one, so any rest of it would show in the comparison.
  write("tiny.brf", std::string(5000, 'Z'));
  ASSERT_EQ(run({"tiny.bse", "tiny.brf"}).status, 0);
  EXPECT_EQ(read("tiny.brf"), kTinyBrf);
  // Exactly these two names: a temporary file used while writing must be gone after success as
  // well.
  EXPECT_EQ(names(), (std::set<std::string>{"tiny.bse", "tiny.brf"}));
}

TEST_F(HaptoconvTest, HelpListsEveryOption) {
  const Outcome o = run({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // Searching backwards from position 0 can only match at the very start, so this means that the
  // text begins with the usage line.
  EXPECT_EQ(o.out.rfind("Usage: haptoconv [OPTIONS] IN OUT\n", 0), 0u) << o.out;
  // Only the words listed here are looked for, so a new option or ending has to be added by hand
  // to be covered.
  for (const char* word : {".bse", ".brf", ".pef", ".txt", ".html", "--unicode", "--to", "--format",
                           "--title", "--id", "--lang", "--cleanup", "--help", "\"-\""}) {
    EXPECT_NE(o.out.find(word), std::string::npos) << word;
  }
}

}  // namespace

/*
 * Writes small catalogue files into a temporary directory, opens them and compares what comes back
 * for each number. The message tests go through MessageCatalogue, where numbered messages and help
 * sections share one file. The guide tests go through GuideCatalogue, whose public position,
 * suffix and line_buffer carry state from one call to the next, so the order of calls within a
 * test matters. braille_digits() is tested by itself, as it changes a string in place.
 */
#include "context/catalogue.hh"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

// A private directory for the catalogue files of one test.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.ok()); }

  // Writes the file and gives its path, for the catalogue to open.
  std::string write_file(const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(tmp_.write(name, bytes));
    return tmp_.path(name);
  }

  // Each call writes the same file name and reopens the same msg_, so a second call in a test
  // replaces the first catalogue, and a reference kept from the first call then gives the new
  // texts.
  MessageCatalogue& messages(const std::string& bytes) {
    EXPECT_TRUE(msg_.open(write_file("HAPTO.msg", bytes)));
    return msg_;
  }

  // An empty result means either that the section is missing or that it has no lines; a test that
  // must tell the two apart calls start_help() itself.
  std::vector<std::string> help_lines(int mode) {
    std::vector<std::string> lines;
    if (!msg_.start_help(mode)) return lines;
    std::string line;
    while (msg_.next_help_line(line)) lines.push_back(line);
    return lines;
  }

  test::TempDir tmp_{"hapto-catalogue-"};
  MessageCatalogue msg_;
};

using Text = std::optional<std::string>;

TEST_F(CatalogueTest, NumberingLinesOnlyMoveTheCountForward) {
  // "first" takes 1 and $$5 moves the count on, so "second" is 5. $$3 lies behind the count, which
  // has reached 6, and is ignored: "third" is 6. Blanks and tabs may stand between $$ and the
  // number, so "ninth" is 9. The skipped numbers give nullopt, not an empty text.
  auto& cat = messages("#99\nfirst\n$$5\nsecond\n$$3\nthird\n$$ \t9\nninth\n");
  struct Case {
    int n;
    Text text;
  } cases[] = {
      {1, "first"},      {2, std::nullopt},  {4, std::nullopt}, {5, "second"},
      {6, "third"},      {8, std::nullopt},  {9, "ninth"},      {10, std::nullopt},
      {0, std::nullopt}, {-1, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cat.message_text(c.n), c.text) << "message " << c.n;
}

// A message asked for again, in any order, between help lookups, is the same text; another
// catalogue opened in the same object gives its own.
TEST_F(CatalogueTest, MessagesAskedAgainAndAfterAnotherFileIsOpened) {
  auto& cat = messages("#1\nhelp line\n#99\nfirst\nsecond\n");
  // Message and help lookups alternate on one object, and the message numbers run backwards and
  // past the end, so a read position left behind by one lookup would spoil the next or the next
  // round.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(cat.message_text(2), Text("second"));
    EXPECT_EQ(cat.message_text(1), Text("first"));
    EXPECT_EQ(cat.message_text(3), std::nullopt);
    ASSERT_TRUE(cat.start_help(1));
    std::string line;
    ASSERT_TRUE(cat.next_help_line(line));
    EXPECT_EQ(line, "help line\n");
  }
  // This is the same object as cat, now on another file. The empty line counts as message 2, which
  // puts "third" at 3; a text kept from the first file would show here.
  auto& other = messages("#99\nother first\n\nthird\n");
  EXPECT_EQ(other.message_text(1), Text("other first"));
  EXPECT_EQ(other.message_text(3), Text("third"));
}

TEST_F(CatalogueTest, CommentsNeitherShowNorCountAndEmptyLinesCount) {
  // The empty line is message 2 and exists with an empty text, unlike number 4, which is past the
  // end and gives nullopt.
  auto& cat = messages(";head\n#99\n;one\nA\n\n;two\nC\n");
  EXPECT_EQ(cat.message_text(1), Text("A"));
  EXPECT_EQ(cat.message_text(2), Text(""));
  EXPECT_EQ(cat.message_text(3), Text("C"));
  EXPECT_EQ(cat.message_text(4), std::nullopt);
}

TEST_F(CatalogueTest, EscapesAndLineBreakMarker) {
  // "$_" becomes ESC and "[", while a "$" followed by anything else, as in "$ _", stays. ".CR"
  // leaves the dot, adds a newline and drops the rest of the line. A message without it comes back
  // with no newline at all, as the third and fourth show.
  auto& cat = messages(
      "#99\n"
      "saved.CR\n"
      "kept.CRdropped.CR too\n"
      "$_2J$_1;1Hstart$_u\n"
      "no escape here: 100% $ _\n"
      "$_s$_23;1H$_2Kdone.CRgone\n");
  EXPECT_EQ(cat.message_text(1), Text("saved.\n"));
  EXPECT_EQ(cat.message_text(2), Text("kept.\n"));
  EXPECT_EQ(cat.message_text(3), Text("\x1b[2J\x1b[1;1Hstart\x1b[u"));
  EXPECT_EQ(cat.message_text(4), Text("no escape here: 100% $ _"));
  EXPECT_EQ(cat.message_text(5), Text("\x1b[s\x1b[23;1H\x1b[2Kdone.\n"));
}

TEST_F(CatalogueTest, CatalogueWithoutMarkerHasNoMessages) {
  auto& cat = messages("#2\nhelp\none\ntwo\n");
  EXPECT_EQ(cat.message_text(1), std::nullopt);
  // The second request follows a search that found no marker; it must fail in the same way and not
  // take up reading where the first one stopped.
  EXPECT_EQ(cat.message_text(1), std::nullopt);
  // Help still works without a message section.
  EXPECT_EQ(help_lines(2), (std::vector<std::string>{"help\n", "one\n", "two\n"}));
}

TEST_F(CatalogueTest, LongLineIsReadInPiecesThatEachTakeANumber) {
  std::string longline(600, 'x');
  longline[510] = 'y';  // last character of the first piece
  auto& cat = messages("#99\n" + longline + "\nafter\n");
  // The first piece holds 511 characters, the 510 x and the y, and the second the other 89 of the
  // 600. As each piece takes a number, the line after them is 3, not 2.
  EXPECT_EQ(cat.message_text(1), Text(std::string(510, 'x') + "y"));
  EXPECT_EQ(cat.message_text(2), Text(std::string(89, 'x')));
  EXPECT_EQ(cat.message_text(3), Text("after"));
}

TEST_F(CatalogueTest, EveryLookupCountsFromTheSectionStart) {
  std::string body = "#2\nhelp\n#99\n";
  for (int i = 1; i <= 95; ++i) body += "m" + std::to_string(i) + "\n";
  auto& cat = messages(body);
  // Going from 90 back to 5 fails if a lookup counts on from where the last one ended. The miss at
  // 96 and the help lookup then must not disturb message 95.
  EXPECT_EQ(cat.message_text(90), Text("m90"));
  EXPECT_EQ(cat.message_text(5), Text("m5"));
  EXPECT_EQ(cat.message_text(5), Text("m5"));
  EXPECT_EQ(cat.message_text(96), std::nullopt);
  EXPECT_EQ(help_lines(2), std::vector<std::string>{"help\n"});
  EXPECT_EQ(cat.message_text(95), Text("m95"));
}

TEST_F(CatalogueTest, CrLfFilesReadLikeLfFiles) {
  // The line end is dropped whether LF or CR LF, and a CR inside a line cuts it, so "lone\rcut"
  // gives "lone". Help lines come back with a plain newline.
  auto& cat = messages("#3\r\nkeys\r\n#99\r\nfoo\r\n$$ 4\r\nbar.CR\r\nlone\rcut\r\n");
  EXPECT_EQ(cat.message_text(1), Text("foo"));
  EXPECT_EQ(cat.message_text(4), Text("bar.\n"));
  EXPECT_EQ(cat.message_text(5), Text("lone"));
  EXPECT_EQ(help_lines(3), std::vector<std::string>{"keys\n"});
}

TEST_F(CatalogueTest, HelpSectionsAsTheyStand) {
  messages(
      "; catalogue\n"
      "#2\n"
      "edit $_2K 50%\n"
      "; not shown\n"
      "\n"
      "last.CR\r\n"
      "# 3\n"
      "line editor\n"
      "#5\n"
      "#99\n"
      "#2 is a message here\n");
  // Help lines are not translated: "$_" and ".CR" stay as written and empty lines are kept, but
  // comment lines are left out. The head "# 3" with a blank is accepted too.
  EXPECT_EQ(help_lines(2), (std::vector<std::string>{"edit $_2K 50%\n", "\n", "last.CR\n"}));
  EXPECT_EQ(help_lines(3), std::vector<std::string>{"line editor\n"});
  EXPECT_TRUE(help_lines(5).empty());
  // Section 5 exists without any lines, so starting it succeeds, whereas section 4 is not there
  // and the start fails.
  EXPECT_TRUE(msg_.start_help(5));
  EXPECT_FALSE(msg_.start_help(4));
  std::string line = "stale";
  EXPECT_FALSE(msg_.next_help_line(line));
  // Behind the #99 marker a line that looks like a section head is an ordinary message.
  EXPECT_EQ(msg_.message_text(1), Text("#2 is a message here"));
}

TEST_F(CatalogueTest, LastHelpSectionRunsToTheEndOfTheFile) {
  messages("#99\nm1\n#8\nsave\nnow");
  // A section behind the messages is found as well, and the last line comes without a newline
  // because the file has none there.
  EXPECT_EQ(help_lines(8), (std::vector<std::string>{"save\n", "now"}));
}

TEST_F(CatalogueTest, MissingFileAndClosedCatalogue) {
  MessageCatalogue cat;
  EXPECT_FALSE(cat.open(tmp_.path("none.msg")));
  EXPECT_FALSE(cat.is_open());
  EXPECT_EQ(cat.message_text(1), std::nullopt);
  EXPECT_FALSE(cat.start_help(2));
}

// ---- guide catalogue ----

// A BASE-like header line of 514 bytes; it starts with "-#99" to show it is never read.
std::string guide_header() {
  // 4 + 500 + 8 + 2 bytes make 514, the position at which a newly opened guide catalogue stands.
  std::string h = "-#99" + std::string(500, ' ') + "00013218\r\n";
  return h;
}

class GuideTest : public CatalogueTest {
 protected:
  // Keeps the exact bytes of the file in content_, so that offset_of() can be compared with
  // position; call it before offset_of().
  GuideCatalogue& guides(const std::string& body) {
    content_ = guide_header() + body;
    EXPECT_TRUE(gdc_.open(write_file("HAPTO.gdc", content_)));
    return gdc_;
  }
  // Gives the first match in the whole file. The header also begins with "-#99", so the marker has
  // to be looked for together with its CR LF.
  long offset_of(const std::string& s) { return static_cast<long>(content_.find(s)); }

  std::string content_;
  GuideCatalogue gdc_;
};

// ONE is guide 1, as neither the comment nor the control line comes back under a number. $$5 makes
// FIVE 5, and $$2, behind the count, is ignored, so SIX is 6.
const char kGuideBody[] =
    "-#2\r\n"
    "EDIT\r\n"
    "1111111111\r\n"
    "-#99\r\n"
    "## kana comment\r\n"
    "ONE\r\n"
    "\r\n"
    "\x01 control\r\n"
    "$$5\r\n"
    "FIVE\r\n"
    "$$2\r\n"
    "SIX\r\n";

TEST_F(GuideTest, NumberedGuidesSkipCommentsAndEmptyLines) {
  auto& gdc = guides(kGuideBody);
  EXPECT_EQ(gdc.position, 514);
  struct Case {
    int n;
    std::string text;
  } cases[] = {{1, "ONE"}, {2, ""}, {4, ""}, {5, "FIVE"}, {6, "SIX"}, {7, ""}, {0, ""}};
  for (const auto& c : cases) EXPECT_EQ(gdc.guide_text(c.n), c.text) << "guide " << c.n;
  // The lookups leave position at the marker line, from where the next one finds the guides again,
  // whatever number was asked before.
  EXPECT_EQ(gdc.position, offset_of("-#99\r\n"));
}

TEST_F(GuideTest, SuffixIsAppendedOnceAndCapped) {
  auto& gdc = guides(kGuideBody);
  gdc.suffix = " #AB";
  EXPECT_EQ(gdc.guide_text(5), "FIVE #AB");
  EXPECT_TRUE(gdc.suffix.empty());
  EXPECT_EQ(gdc.guide_text(5), "FIVE");
  gdc.suffix = " #E";
  EXPECT_EQ(gdc.guide_text(3), " #E");  // a missing guide is empty, the suffix still goes out
  gdc.suffix = std::string(200, 'A');
  // The limit of 127 applies to the suffix, not to the whole text: 3 + 127 characters come back.
  EXPECT_EQ(gdc.guide_text(1), "ONE" + std::string(127, 'A'));
}

TEST_F(GuideTest, LookupSearchesForwardFromThePosition) {
  auto& gdc = guides(kGuideBody);
  gdc.position = offset_of("-#2\r\n") + 5;  // inside a device help section
  EXPECT_EQ(gdc.guide_text(1), "ONE");
  EXPECT_EQ(gdc.position, offset_of("-#99\r\n"));
  // A search from byte 0 would take the header's "-#99" for the marker and number the device help
  // lines as guides.
  gdc.position = 0;  // never into the header
  EXPECT_EQ(gdc.guide_text(6), "SIX");
  gdc.position = offset_of("ONE");  // past the marker: no guides
  EXPECT_EQ(gdc.guide_text(1), "");
  // The search has run to the end of the file and position stays there, so later lookups find
  // nothing until it is set back.
  EXPECT_EQ(gdc.position, static_cast<long>(content_.size()));
}

TEST_F(GuideTest, LongGuideLineShiftsLaterNumbers) {
  std::string longline(200, 'K');
  auto& gdc = guides("-#99\n" + longline + "\nNEXT\n");  // LF ends read alike
  // A read takes at most 127 characters, and the remaining 73 of the 200 count as guide 2, which
  // moves NEXT to 3.
  EXPECT_EQ(gdc.guide_text(1), std::string(127, 'K'));
  EXPECT_EQ(gdc.guide_text(2), std::string(73, 'K'));
  EXPECT_EQ(gdc.guide_text(3), "NEXT");
}

TEST_F(GuideTest, LineIsCutAtItsFirstCr) {
  auto& gdc = guides("-#99\r\nAB\rCD\r\n");
  EXPECT_EQ(gdc.guide_text(1), "AB");
}

TEST_F(GuideTest, WithoutMarkerOrFileThereAreNoGuides) {
  auto& gdc = guides("-#2\r\nEDIT\r\n");
  EXPECT_EQ(gdc.guide_text(1), "");
  GuideCatalogue closed;
  closed.line_buffer = "KEEP";
  closed.suffix = " #A";
  EXPECT_EQ(closed.guide_text(1), "KEEP");  // reads nothing, changes nothing
  EXPECT_EQ(closed.suffix, " #A");
}

// ---- braille digits ----

TEST(BrailleDigits, NumberAfterTheNumberSign) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {" #1005", " #AJJE"},           {"#12[", "#AB["},   {"#-12x", "#-ABx"},
      {"no sign 123", "no sign 123"}, {"", ""},           {"12#34", "12#CD"},
      {" #1--#5", " #A--#E"},         {"#7 #8", "#G #8"}, {"#", "#"},
      {"P#0910", "P#JIAJ"},
  };
  for (auto c : cases) {
    std::string t = c.in;
    braille_digits(t);
    EXPECT_EQ(t, c.out) << "input \"" << c.in << "\"";
  }
}

}  // namespace
}  // namespace hapto

namespace hapto {
namespace {

// Section 3 has its closing line, the one holding 1111111111, and AFTER behind it must not be
// shown. Section 2 has none.
const char kHelpBody[] =
    "-#2\r\n"
    "EDIT\r\n"
    "-#3\r\n"
    "## comment\r\n"
    "FIRST\r\n"
    "SECOND\r\n"
    "END 1111111111\r\n"
    "AFTER\r\n"
    "-#99\r\n"
    "ONE\r\n";

TEST_F(GuideTest, DeviceHelpGoesRoundItsSection) {
  auto& gdc = guides(kHelpBody);
  ASSERT_TRUE(gdc.device_help_start(3));
  EXPECT_EQ(gdc.position, offset_of("## comment"));
  // The closing line is shown like the others, and the call after it starts again at FIRST, not at
  // AFTER.
  const char* expected[] = {"FIRST", "SECOND", "END 1111111111", "FIRST", "SECOND"};
  for (const char* line : expected) {
    ASSERT_TRUE(gdc.device_help_line());
    EXPECT_EQ(gdc.line_buffer, line);
  }
  gdc.device_help_rewind();
  ASSERT_TRUE(gdc.device_help_line());
  EXPECT_EQ(gdc.line_buffer, "FIRST");
  // A guide lookup in between neither loses the section nor finds the help's lines.
  EXPECT_EQ(gdc.guide_text(1), "ONE");
  // The place in the device help is kept apart from position, which the guide lookup has just
  // moved; the help therefore goes on with SECOND.
  ASSERT_TRUE(gdc.device_help_line());
  EXPECT_EQ(gdc.line_buffer, "SECOND");
  gdc.device_help_rewind();
  ASSERT_TRUE(gdc.device_help_line());
  EXPECT_EQ(gdc.line_buffer, "FIRST");
}

TEST_F(GuideTest, DeviceHelpWithoutItsSection) {
  auto& gdc = guides(kHelpBody);
  const long before = gdc.position;
  EXPECT_FALSE(gdc.device_help_start(9));
  EXPECT_EQ(gdc.position, before);  // the guides are still found
  EXPECT_FALSE(gdc.device_help_line());
  // A section without its closing line runs into what follows, up to the end of the file.
  ASSERT_TRUE(gdc.device_help_start(2));
  ASSERT_TRUE(gdc.device_help_line());
  EXPECT_EQ(gdc.line_buffer, "EDIT");
  EXPECT_EQ(gdc.guide_text(1), "ONE");
}

}  // namespace
}  // namespace hapto

/*
 * Checks how page numbers are asked for, spelled and written into the first line of each page from
 * the cursor on. Bodies are loaded into the document fixture, number_pages rewrites them, and the
 * result is compared as a whole, together with the cursor and the emptied scratch file. Fixed
 * cases cover padding, cutting and block edges; random texts are compared with a plain
 * byte-by-byte version of the same rule.
 */
#include "document/numbering.hh"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/doc_fixture.hh"

namespace hapto {
namespace {

using test::DocFixture;

TEST(PageNumbering, RequestAndNumberText) {
  struct Case {
    const char* typed;
    int number;
    bool print, current;
  };
  const Case cases[] = {
      {"", 4, false, true},    {"5", 5, false, false}, {"5Z", 5, true, false},
      {"z12", 0, true, false}, {"0", 0, false, false},
  };
  // An empty request takes the current number, here 4. Digits are read from the front only: "5Z"
  // gives 5 with printed digits, while "z12" gives 0 because the letter comes first.
  for (const Case& c : cases) {
    NumberingRequest r = numbering_request(c.typed, 4);
    EXPECT_EQ(r.number, c.number) << c.typed;
    EXPECT_EQ(r.print_digits, c.print) << c.typed;
    EXPECT_EQ(r.from_current, c.current) << c.typed;
  }
  EXPECT_EQ(page_number_text(5, false), "#E");
  EXPECT_EQ(page_number_text(10, false), "#AJ");
  EXPECT_EQ(page_number_text(1234567890, false), "#ABCDEFGHIJ");
  EXPECT_EQ(page_number_text(10, true), "#10");
}

class NumberingTest : public DocFixture {
 protected:
  // Four pages of three lines; each page's first line is "Pn" and a tail of cells.
  static std::string page(int n, const std::string& first_tail) {
    return "P" + std::to_string(n) + first_tail + "\r\nx\r\ny\r\n";
  }
  std::string four_pages() {
    return page(1, "") + page(2, std::string(40, 'Q')) + page(3, "") + page(4, "R");
  }
  void at_page_two() {
    load(four_pages(), 3);
    // Page 1 is "P1", "x" and "y" with their CR LF, 4 + 3 + 3 bytes, so page 2 starts 10 bytes
    // into the body.
    locate_position(doc, rules, kBodyStart + static_cast<int32_t>(page(1, "").size()));
  }
};

TEST_F(NumberingTest, FirstLinesArePaddedOrCutAndNumbered) {
  struct Case {
    NumberingRequest request;
    const char* n2;
    const char* n3;
    const char* n4;
    int last;
  };
  const Case cases[] = {
      {{5, false, false}, "#E", "#F", "#G", 7},
      {{5, true, false}, "#5", "#6", "#7", 7},
      {{0, false, false}, "", "", "", -1},  // numbers removed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    at_page_two();
    Numbered r = number_pages(doc, rules, c.request, 28);
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.first, c.request.number);
    EXPECT_EQ(r.last, c.last);
    // A width of 28 leaves 27 cells of text, and the number follows directly. Page 2 has 42 cells
    // and is cut, pages 3 and 4 are padded. Request 0 pads and cuts in the same way but adds no
    // number.
    const std::string p2 = ("P2" + std::string(40, 'Q')).substr(0, 27);
    const std::string p3 = "P3" + std::string(25, ' ');
    const std::string p4 = "P4R" + std::string(24, ' ');
    EXPECT_EQ(body(), page(1, "") + p2 + c.n2 + "\r\nx\r\ny\r\n" + p3 + c.n3 + "\r\nx\r\ny\r\n" +
                          p4 + c.n4 + "\r\nx\r\ny\r\n");
    EXPECT_EQ(doc.cur.page, 1);
    EXPECT_EQ(doc.cur.line, 0);
    EXPECT_EQ(doc.work.tell(), kBodyStart + 10);
    EXPECT_EQ(scratch_length(), 0);
    doc.work.close();
    doc.scratch.close();
  }
}

TEST_F(NumberingTest, NumbersAreReplacedOnASecondRun) {
  at_page_two();
  number_pages(doc, rules, {5, false, false}, 28);
  // The first run left the cursor on page 2, so this one starts there again. Each first line is
  // now 27 cells plus its number; cutting at 27 cells drops the old number before the new one is
  // added. The pages get 8, 9 and 10.
  number_pages(doc, rules, {8, true, false}, 28);
  const std::string b = body();
  EXPECT_NE(b.find("#8\r\n"), std::string::npos);
  EXPECT_NE(b.find("#10\r\n"), std::string::npos);
  EXPECT_EQ(b.find("#E"), std::string::npos);
}

TEST_F(NumberingTest, PagesAcrossBlocksAndLongLines) {
  // The work file is read in blocks of 64 KiB from the current page: pages whose lines a block
  // boundary cuts, and lines longer than a block.
  constexpr size_t kBlock = 64 * 1024;
  const std::string c(kBlock + 4464, 'C');
  // "A\r\n" and these 65532 cells fill offsets 0 to 65534, which puts the CR at 65535 and the LF
  // at 65536.
  const std::string b(kBlock - 4, 'b');  // after "A\r\n": its CR ends a block, its LF starts one
  struct Case {
    const char* what;
    int lines_per_page, width;
    std::string body, numbered;
    int last;
  };
  const Case cases[] = {
      {"a page's second line longer than a block", 2, 6, "AB\r\n" + c + "\r\nDE\r\nF\r\n",
       "AB   #A\r\n" + c + "\r\nDE   #B\r\nF\r\n", 2},
      {"a first line longer than a block", 2, 6, c + "\r\nx\r\nP2\r\n",
       "CCCCC#A\r\nx\r\nP2   #B\r\n", 2},
      {"CR LF cut by the boundary", 3, 3, "A\r\n" + b + "\r\nc\r\nD\r\n",
       "A #A\r\n" + b + "\r\nc\r\nD #B\r\n", 2},
      {"form feeds only, one a block away", 0, 4, "P1\r\n" + c + "\r\nz\fP2",
       "P1 #A\r\n" + c + "\r\nz\fP2 #B\r\n", 2},
      {"a form feed before the page is full", 3, 4, "P1\r\n" + c + "\fP2\r\nq\r\nr\r\nP3",
       "P1 #A\r\n" + c + "\fP2 #B\r\nq\r\nr\r\nP3 #C\r\n", 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    load(k.body, k.lines_per_page);
    const Numbered r = number_pages(doc, rules, {1, false, false}, k.width);
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.last, k.last);
    // A plain comparison, so a failure does not print two bodies of more than 64 KiB.
    EXPECT_TRUE(body() == k.numbered);
    EXPECT_EQ(doc.cur.page, 0);
    EXPECT_EQ(doc.cur.line, 0);
    EXPECT_EQ(doc.work.tell(), kBodyStart);
    EXPECT_EQ(scratch_length(), 0);
    doc.work.close();
    doc.scratch.close();
  }
}

// The numbering by the rule taken one byte at a time, as the reference for the block scans.
std::string numbered_by_bytes(const std::string& body, int lpp, size_t width, int number) {
  std::string out;
  size_t i = 0;
  while (i < body.size()) {
    size_t j = i;
    while (j < body.size() && body[j] != '\n' && body[j] != '\f') ++j;
    // The piece still holds its LF or form feed; the last line of the body may have neither.
    std::string line = body.substr(i, j < body.size() ? j + 1 - i : j - i);
    i = std::min(body.size(), j + 1);
    size_t end = line.find('\r');
    if (end == std::string::npos) end = line.find('\n');
    if (end != std::string::npos) line.resize(end);
    // A form feed counts as a cell of the line and must survive the cut, so it takes the last
    // cell. With width 8, ten letters and a form feed become seven letters and the form feed.
    if (end == std::string::npos && !line.empty() && line.back() == '\f' && line.size() > width) {
      line.resize(width - 1);
      line += '\f';
    }
    line.resize(width, ' ');
    out += line + page_number_text(number++, false) + "\r\n";
    // The first line is already out, so lpp - 1 more are copied unchanged, or fewer if a form feed
    // ends the page. This count needs an lpp above 0; with 0 nothing would be copied here. A form
    // feed inside the first line does not end the page, so the lines after it still join this one.
    for (int left = lpp - 1; left > 0 && i < body.size();) {
      const char c = body[i++];
      out += c;
      if (c == '\f') break;
      if (c == '\n') --left;
    }
  }
  return out;
}

TEST_F(NumberingTest, RandomPagesMatchTheByteByByteRule) {
  std::mt19937 rng(17);
  for (int round = 0; round < 30; ++round) {
    std::string text;
    // One round in five is long: 60000 tokens, 15 in 100 of them two bytes, come to about 69000
    // bytes and cross a 64 KiB block. The others stay below 800 tokens and may be empty.
    const size_t tokens = round % 5 == 4 ? 60000 : rng() % 800;
    for (size_t t = 0; t < tokens; ++t) {
      const unsigned k = rng() % 100;
      if (k < 15) {
        text += "\r\n";
      } else if (k < 17) {
        text += '\f';
      } else if (k < 19) {
        text += '\n';
      } else {
        text += static_cast<char>(0x21 + rng() % 0x3E);
      }
    }
    // Long texts come every fifth round and the line counts repeat every fourth, so each line
    // count also meets a long text.
    const int lpp = std::vector<int>{2, 3, 7, 18}[round % 4];
    SCOPED_TRACE("round " + std::to_string(round) + " lines per page " + std::to_string(lpp));
    load(text, lpp);
    number_pages(doc, rules, {1, false, false}, 9);
    // Width 9 above matches 8 here, because number_pages keeps one cell less than its width for
    // text.
    ASSERT_EQ(body(), numbered_by_bytes(text, lpp, 8, 1));
    doc.work.close();
    doc.scratch.close();
  }
}

TEST_F(NumberingTest, AOneLinePageKeepsItsFormFeed) {
  load("AB\fCD\r\nEF\r\n", 3);
  Numbered r = number_pages(doc, rules, {1, true, false}, 6);
  EXPECT_EQ(r.last, 1);
  // The form feed stays before the padding; the page's other lines come from the next page.
  EXPECT_EQ(body(), "AB\f  #1\r\nCD\r\nEF\r\n");
}

TEST_F(NumberingTest, NothingAtTheCursorChangesNothing) {
  load("AB\r\n", 3);
  // Four bytes in is the end of this body, so there is no page left to number.
  doc.work.seek(kBodyStart + 4);
  EXPECT_FALSE(number_pages(doc, rules, {1, false, false}, 28).ran);
  EXPECT_EQ(body(), "AB\r\n");
}

}  // namespace
}  // namespace hapto

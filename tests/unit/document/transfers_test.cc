#include "document/transfers.hh"

#include <gtest/gtest.h>

#include "document/base_header.hh"
#include "support/doc_fixture.hh"

namespace hapto {
namespace {

using test::DocFixture;

// Lines per page 3: a full page, a page ended early by a form feed, a full page, a part page.
const std::string kPage1 = "P1A\r\nP1B\r\nP1C\r\n";
const std::string kPage2 = "P2A\r\nP2B\f";
const std::string kPage3 = "P3A\r\nP3B\r\nP3C\r\n";
const std::string kPage4 = "P4A\r\n";
const std::string kFour = kPage1 + kPage2 + kPage3 + kPage4;

class TransfersTest : public DocFixture {
 protected:
  std::string out_path() { return tmp.path("out.bse"); }
  std::string page_count_of(const std::string& file) { return file.substr(504, 4); }
};

TEST_F(TransfersTest, NumberedNameTakesTheFirstFreeNumber) {
  EXPECT_EQ(numbered_name(tmp.path("plain.bse")), tmp.path("plain.bse"));
  EXPECT_EQ(numbered_name(tmp.path("A?")), tmp.path("A001.bse"));
  EXPECT_EQ(numbered_name(tmp.path("A?rest")), tmp.path("A001.bse"));
  ASSERT_TRUE(test::write_file(tmp.path("A001.bse"), "x"));
  EXPECT_EQ(numbered_name(tmp.path("A?")), tmp.path("A002.bse"));
  EXPECT_EQ(numbered_name(tmp.path("?")), tmp.path("001.bse"));
  EXPECT_EQ(file_missing(tmp.path("A001.bse")), 0);
  EXPECT_EQ(file_missing(tmp.path("A002.bse")), 1);
  EXPECT_EQ(file_missing(""), 1);
}

TEST_F(TransfersTest, TypedPageNumbers) {
  struct Case {
    int typed;
    int page;
    bool was_zero, refused;
  };
  for (const Case& c :
       {Case{0, 1, true, false}, Case{3, 3, false, false}, Case{-1, 1, false, true}}) {
    FirstPage f = first_page(c.typed);
    EXPECT_EQ(f.page, c.page) << c.typed;
    EXPECT_EQ(f.was_zero, c.was_zero) << c.typed;
    EXPECT_EQ(f.refused, c.refused) << c.typed;
  }
  EXPECT_EQ(last_page(5, 2), 5);
  EXPECT_EQ(last_page(1, 2), 2);
  EXPECT_EQ(last_page(0, 3), 3);
}

TEST_F(TransfersTest, WritePagesCopiesTheRangeAndCountsItsPages) {
  struct Case {
    int first, last;
    std::string body;
    const char* count;
  };
  const Case cases[] = {
      {2, 2, kPage2, "0001"},  // the form feed ending page 2 goes with it
      // The finished line after the last complete page makes a page, as at every count.
      {3, 9, kPage3 + kPage4, "0002"},
      {1, 4, kFour, "0004"},
      {1, 1, kPage1, "0001"},
      {5, 6, "", "0001"},  // nothing there: at least 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "-" << c.last);
    load(kFour, 3);
    FileStream out;
    ASSERT_TRUE(out.open(out_path(), "w+b"));
    EXPECT_EQ(write_pages(doc, rules, out, c.first, c.last), static_cast<int64_t>(c.body.size()));
    out.close();
    const std::string file = tmp.read("out.bse");
    EXPECT_EQ(file.substr(0, 504), header().substr(0, 504));
    EXPECT_EQ(file.substr(508, 6), "3203\r\n");
    EXPECT_EQ(page_count_of(file), c.count);
    EXPECT_EQ(file.substr(kBodyStart), c.body);
    EXPECT_EQ(body(), kFour);
    doc.work.close();
    doc.scratch.close();
  }
}

TEST_F(TransfersTest, WritePagesAcrossBlocksAndLongLines) {
  // Two lines per page, read in blocks of 64 KiB: page 1's last LF opens the second block,
  // page 2 is one line longer than a block ended by a form feed, page 4 has no line end.
  constexpr size_t kBlock = 64 * 1024;
  const std::string p1 = "A\r\n" + std::string(kBlock - 4, 'b') + "\r\n";
  const std::string p2 = std::string(kBlock + 100, 'c') + "\f";
  const std::string p3 = "D\r\nE\r\n";
  const std::string p4 = "F";
  struct Case {
    int first, last;
    std::string body;
    const char* count;
  };
  const Case cases[] = {
      {1, 1, p1, "0001"},
      {2, 2, p2, "0001"},
      {2, 3, p2 + p3, "0002"},
      {3, 9, p3 + p4, "0001"},
      {1, 4, p1 + p2 + p3 + p4, "0003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "-" << c.last);
    load(p1 + p2 + p3 + p4, 2);
    doc.work.seek(kBodyStart + 3);
    FileStream out;
    ASSERT_TRUE(out.open(out_path(), "w+b"));
    EXPECT_EQ(write_pages(doc, rules, out, c.first, c.last), static_cast<int64_t>(c.body.size()));
    EXPECT_EQ(doc.work.tell(), kBodyStart + 3);
    EXPECT_EQ(out.tell(), kBodyStart + static_cast<int64_t>(c.body.size()));
    out.close();
    const std::string file = tmp.read("out.bse");
    EXPECT_EQ(page_count_of(file), c.count);
    EXPECT_TRUE(file.substr(kBodyStart) == c.body);
    doc.work.close();
    doc.scratch.close();
  }
}

TEST_F(TransfersTest, InsertPagesCountsTheSourceByItsOwnPageLength) {
  // The source has 2 lines per page: (S1 S2) (S3 S4) (S5).
  ASSERT_TRUE(
      test::write_file(tmp.path("src.bse"), header(3, 32, 2) + "S1\r\nS2\r\nS3\r\nS4\r\nS5\r\n"));
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only);
    load("A\r\nB\r\n");
    rules.read_only = read_only;
    FileStream src;
    ASSERT_TRUE(src.open(tmp.path("src.bse"), "rb"));
    EXPECT_EQ(source_lines_per_page(src), 2);
    EXPECT_EQ(insert_pages(doc, rules, src, 2, 3, kBodyStart + 3), 12);
    EXPECT_EQ(body(), read_only ? "A\r\nB\r\n" : "A\r\nS3\r\nS4\r\nS5\r\nB\r\n");
    EXPECT_EQ(doc.work.tell(), kBodyStart + 3);
    EXPECT_EQ(scratch_length(), 0);
    doc.work.close();
    doc.scratch.close();
  }
}

TEST_F(TransfersTest, InsertPagesStopsAtTheEndOfDataMark) {
  ASSERT_TRUE(test::write_file(tmp.path("src.bse"), header() + "S1\r\nS2\x1aS3\r\n"));
  load("A\r\n");
  FileStream src;
  ASSERT_TRUE(src.open(tmp.path("src.bse"), "rb"));
  EXPECT_EQ(insert_pages(doc, rules, src, 1, 9, kBodyStart), 6);
  EXPECT_EQ(body(), "S1\r\nS2A\r\n");
}

// Sources and documents longer than a block: the pages are found across block ends, and the
// rest of the document is moved on by a short insertion and by one longer than a block.
TEST_F(TransfersTest, InsertPagesAcrossBlocks) {
  // Source pages of 3 lines; line i is "S<i>" padded to 40 bytes, every tenth page ends with a
  // form feed after two lines.
  std::vector<std::string> pages;
  for (int p = 0, i = 0; p < 1200; ++p) {
    std::string page;
    const bool short_page = p % 10 == 9;
    for (int l = 0; l < (short_page ? 2 : 3); ++l, ++i) {
      std::string line = "S" + std::to_string(i);
      line.resize(38, 'x');
      page += line + (short_page && l == 1 ? "\f" : "\r\n");
    }
    pages.push_back(page);
  }
  std::string source_body;
  for (const std::string& p : pages) source_body += p;
  const std::string doc_body = test::repeat("D" + std::string(37, 'y') + "\r\n", 3000);
  struct Case {
    int first, last;
    int64_t at;     // from the body start
    bool end_mark;  // a 0x1A after page 1000
  };
  const Case cases[] = {
      {1, 1, 40, false},          // one page, the rest of the document moved on
      {2, 1200, 0, false},        // all but the first, before everything
      {500, 700, 119960, false},  // from the middle, at the last line
      {990, 1200, 80000, true},   // up to the end mark
      {1101, 1200, 40, true},     // only pages after the end mark: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::string source = source_body;
    int64_t mark = -1;
    if (c.end_mark) {
      mark = 0;
      for (int p = 0; p < 1000; ++p)
        mark += static_cast<int64_t>(pages[static_cast<size_t>(p)].size());
      source.insert(static_cast<size_t>(mark), 1, '\x1a');
    }
    std::string inserted;
    for (int p = c.first; p <= c.last && (!c.end_mark || p <= 1000); ++p) {
      inserted += pages[static_cast<size_t>(p - 1)];
    }
    ASSERT_TRUE(test::write_file(tmp.path("src.bse"), header(1200, 32, 3) + source));
    load(doc_body);
    FileStream src;
    ASSERT_TRUE(src.open(tmp.path("src.bse"), "rb"));
    EXPECT_EQ(
        insert_pages(doc, rules, src, c.first, c.last, static_cast<int32_t>(kBodyStart + c.at)),
        static_cast<int64_t>(inserted.size()));
    std::string expected = doc_body;
    expected.insert(static_cast<size_t>(c.at), inserted);
    EXPECT_TRUE(body() == expected);
    EXPECT_EQ(doc.work.tell(), kBodyStart + c.at);
    EXPECT_EQ(scratch_length(), 0);
    doc.work.close();
    doc.scratch.close();
  }
}

TEST_F(TransfersTest, WriteBlockWritesTheHeaderAndTheMarkedLines) {
  load("L1\r\nL2\r\nL3\r\nL4\r\n");
  doc.cur.block_start = kBodyStart + 4;
  doc.cur.block_end = kBodyStart + 8;
  FileStream out;
  ASSERT_TRUE(out.open(out_path(), "w+b"));
  EXPECT_EQ(write_block(doc, out), 8);
  out.close();
  EXPECT_EQ(tmp.read("out.bse"), header() + "L2\r\nL3\r\n");
  EXPECT_EQ(body(), "L1\r\nL2\r\nL3\r\nL4\r\n");
  EXPECT_EQ(scratch_length(), 0);
}

TEST_F(TransfersTest, SplitMovesThePagesFromNAndSetsBothPageCounts) {
  struct Case {
    int n;
    std::string kept, moved;
    const char* doc_count;
    const char* out_count;
    int page;
  };
  const Case cases[] = {
      // Both counts are counted from the bodies they head.
      {3, kPage1 + kPage2, kPage3 + kPage4, "0002", "0002", 2},
      {2, kPage1, kPage2 + kPage3 + kPage4, "0001", "0003", 1},
      {1, "", kFour, "0001", "0004", 0},
      {9, kFour, "", "0004", "0001", 3},  // no page 9: nothing moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    load(kFour, 3);
    FileStream out;
    ASSERT_TRUE(out.open(out_path(), "w+b"));
    EXPECT_EQ(split_document(doc, rules, out, c.n), static_cast<int64_t>(c.moved.size()));
    out.close();
    const std::string file = tmp.read("out.bse");
    EXPECT_EQ(page_count_of(file), c.out_count);
    EXPECT_EQ(file.substr(kBodyStart), c.moved);
    const std::string work = work_bytes();
    EXPECT_EQ(page_count_of(work), c.doc_count);
    EXPECT_EQ(work.substr(kBodyStart), c.kept);
    EXPECT_EQ(doc.cur.page, c.page);
    EXPECT_EQ(doc.cur.line_start,
              kBodyStart + static_cast<int32_t>(c.kept.size()) - doc.cur.column);
    doc.work.close();
    doc.scratch.close();
  }
}

TEST_F(TransfersTest, PageCountIsClampedToFourDigits) {
  load("");
  for (auto [pages, text] : {std::pair<int64_t, const char*>{0, "0001"},
                             {-4, "0001"},
                             {12, "0012"},
                             {9999, "9999"},
                             {123456, "9999"}}) {
    write_page_count(doc.work, pages);
    EXPECT_EQ(page_count_of(work_bytes()), text) << pages;
  }
}

}  // namespace
}  // namespace hapto

/*
 * Checks the header line at the start of a work file: creating it, validating it, and rewriting
 * its page count and format digits in place. The tests load a complete file image into an open
 * stream, call one function, and then compare the bytes on disk, the PageFormat and the stream
 * position. The position matters because the update functions must put the stream back where it
 * was. The line holds 504 free characters, four digits of page count, two of line width and two of
 * lines per page, followed by CR LF.
 */
#include "document/base_header.hh"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

using test::repeat;

// The free part of the header. Tests append the eight digits to it, which brings the text to 512
// characters.
const std::string kFree(504, ' ');

class BaseHeaderTest : public ::testing::Test {
 protected:
  // Mode "w+b" creates an empty file that can be both written and read, so load() and the tested
  // functions share one stream.
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    ASSERT_TRUE(ed.doc.work.open(work_path(), "w+b"));
  }
  void TearDown() override { ed.doc.work.close(); }

  std::string work_path() const { return tmp_.path("HAPTO.tnj"); }

  // Replaces the whole content. Cutting to length 0 first keeps the tail of a longer earlier case
  // from surviving behind a shorter one, and the final seek starts the tested function at the
  // beginning.
  void load(const std::string& bytes) {
    ASSERT_TRUE(ed.doc.work.set_length(0));
    ASSERT_TRUE(ed.doc.work.write(bytes));
    ASSERT_TRUE(ed.doc.work.seek(0));
  }

  // Reads the bytes back by path rather than through the open stream, so pending writes have to be
  // flushed first.
  std::string file() {
    if (ed.doc.work.is_open()) {
      EXPECT_TRUE(ed.doc.work.flush());
    }
    return test::read_file(work_path());
  }

  // The document with its format and rules, named as the editor names them.
  struct Under {
    Document doc;
    PageFormat settings;
    // Built anew from the settings at each call, so a test can change the format and pass the
    // current rules along.
    DocRules rules() const { return {settings.line_width, settings.lines_per_page}; }
  };

  test::TempDir tmp_{"hapto-hdr-"};  // first, so it goes after the files are closed
  Under ed;
};

TEST_F(BaseHeaderTest, EmptyWorkFileGetsAFreshHeader) {
  struct Case {
    int16_t width, lpp;
    const char* digits;
  };
  // The digits read as page count, width and lines per page: 40 and 25 give 0001 40 25. In the
  // last case 150 becomes 99 and -3 becomes 00.
  const Case cases[] = {
      {32, 18, "00013218"},  // the defaults
      {40, 25, "00014025"},
      {150, -3, "00019900"},  // values without two digits are clamped, the header keeps 512
  };
  for (const Case& c : cases) {
    load("");
    ed.settings.line_width = c.width;
    ed.settings.lines_per_page = c.lpp;
    ASSERT_EQ(check_or_create_header(ed.doc.work, ed.settings), HeaderCheck::kCreated);
    EXPECT_EQ(file(), kFree + c.digits + "\r\n");
    EXPECT_EQ(ed.doc.work.tell(), kBodyStart);
  }
}

// A refused header must leave the format alone. Each case therefore starts from 32 and 18, values
// that differ from those in the valid headers.
TEST_F(BaseHeaderTest, HeaderValidity) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
    int width, lpp;
  };
  const std::string good_text = kFree + "00024017";
  // Only the four format digits must be digits; letters in the page count pass. The length must be
  // exactly 512, and a CR among the free characters ends the line too early.
  const Case cases[] = {
      {"512 characters", good_text + "\r\nAB\r\n", true, 40, 17},
      // The body would start one byte early: refused rather than misread.
      {"ended by LF alone", good_text + "\nAB", false, 0, 0},
      {"ended by CR alone", good_text + "\rAB", false, 0, 0},
      {"letters in the page count", kFree + "ab122816\r\n", true, 28, 16},
      {"511 characters", good_text.substr(1) + "\r\n", false, 0, 0},
      {"513 characters", " " + good_text + "\r\n", false, 0, 0},
      {"CR at 300", good_text.substr(0, 300) + "\r" + good_text.substr(301) + "\r\n", false, 0, 0},
      {"letter in the line width", kFree + "00013a18\r\n", false, 0, 0},
      {"letter in lines per page", kFree + "0001321x\r\n", false, 0, 0},
      {"no line end at all", good_text, true, 40, 17},  // gets its CR LF below
      // Free header characters are text, whatever their value.
      {"FF among the free characters",
       good_text.substr(0, 100) + "\f" + good_text.substr(101) + "\r\nAB\r\n", true, 40, 17},
      {"one long line", good_text + good_text + "\r\n", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.bytes);
    ed.settings.line_width = 32;
    ed.settings.lines_per_page = 18;
    HeaderCheck result = check_or_create_header(ed.doc.work, ed.settings);
    if (c.valid) {
      EXPECT_EQ(result, HeaderCheck::kValid);
      EXPECT_EQ(ed.settings.line_width, c.width);
      EXPECT_EQ(ed.settings.lines_per_page, c.lpp);
    } else {
      EXPECT_EQ(result, HeaderCheck::kInvalid);
      EXPECT_EQ(ed.settings.line_width, 32);
      EXPECT_EQ(ed.settings.lines_per_page, 18);
    }
    // The check changes a file only to end a lone header line.
    EXPECT_EQ(file(), c.bytes == good_text ? good_text + "\r\n" : c.bytes);
  }
}

// A page is counted once something follows the full one: 36 lines at 18 per page make 2 pages, and
// 19 lines also make 2. With 0 lines per page, the number of lines starts no new page.
TEST_F(BaseHeaderTest, UpdatePageCount) {
  struct Case {
    const char* name;
    std::string body;
    int lpp;
    const char* count;
  };
  const std::string line = "AB\r\n";
  const Case cases[] = {
      {"empty body", "", 18, "0001"},
      {"one line", line, 18, "0001"},
      {"a full page", repeat(line, 18), 18, "0001"},
      {"one line more", repeat(line, 19), 18, "0002"},
      {"FF after a full page", repeat(line, 18) + "\f", 18, "0002"},
      {"FF then a line", "A\fB\r\n", 18, "0002"},
      // A last line without a line end is no line of the count (as in every program).
      {"FF then a last line without ending", "A\fB", 18, "0001"},
      {"a last line without ending on a new page", repeat(line, 2) + "C", 2, "0001"},
      {"a last line without ending after a line", "A\fB\r\nC", 18, "0002"},
      {"two full pages", repeat(line, 36), 18, "0002"},
      {"lines per page 0", repeat(line, 50), 0, "0001"},
      {"clamped to 9999", repeat("\r\n", 10050), 1, "9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(kFree + "00003218\r\n" + c.body);
    ed.settings.lines_per_page = static_cast<int16_t>(c.lpp);
    // The place to return to lies at most 4 bytes into the body, and never past its end: the 3
    // bytes of "A\fB" give offset 3, an empty body 0.
    const int64_t at = kBodyStart + std::min<int64_t>(4, static_cast<int64_t>(c.body.size()));
    ed.doc.work.seek(at);
    update_page_count(ed.doc, ed.rules());
    std::string bytes = file();
    EXPECT_EQ(bytes.substr(504, 4), c.count);
    // Everything from offset 508 on, the format digits and the body, must come through unchanged.
    EXPECT_EQ(bytes.substr(508), "3218\r\n" + c.body);
    EXPECT_EQ(ed.doc.work.tell(), at);
  }
}

TEST_F(BaseHeaderTest, UpdatePageCountKeepsTheCursorOfThePosition) {
  load(kFree + "00003218\r\n" + repeat("AB\r\n", 20));
  ed.settings.lines_per_page = 18;
  ed.doc.work.seek(kBodyStart + 19 * 4 + 1);
  update_page_count(ed.doc, ed.rules());
  EXPECT_EQ(file().substr(504, 4), "0002");
  EXPECT_EQ(ed.doc.cur.page, 1);
  EXPECT_EQ(ed.doc.cur.line, 1);
  EXPECT_EQ(ed.doc.cur.column, 1);
  EXPECT_EQ(ed.doc.work.tell(), kBodyStart + 19 * 4 + 1);
}

TEST_F(BaseHeaderTest, SetFormat) {
  struct Case {
    const char* text;
    const char* digits;
    int width, lpp;
  };
  // The second column is what the file holds afterwards. Only a text of exactly four digits is
  // taken, "0000" included; the others leave 3218 in place.
  const Case cases[] = {
      {"321", "3218", 32, 18}, {"32a8", "3218", 32, 18}, {"32180", "3218", 32, 18},
      {"", "3218", 32, 18},    {"0000", "0000", 0, 0},   {"4025", "4025", 40, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The page count is 0007 so that a format change that also reset the count would show.
    load(kFree + "00073218\r\nAB\r\n");
    ed.settings.line_width = 32;
    ed.settings.lines_per_page = 18;
    ed.doc.work.seek(kBodyStart + 2);
    // The expected result is worked out from the table: an accepted text equals the digits stored,
    // while a refused one such as "321" differs from the 3218 that stays.
    EXPECT_EQ(set_format(ed.doc.work, ed.settings, c.text), c.text == std::string(c.digits));
    EXPECT_EQ(file(), kFree + "0007" + c.digits + "\r\nAB\r\n");
    EXPECT_EQ(ed.settings.line_width, c.width);
    EXPECT_EQ(ed.settings.lines_per_page, c.lpp);
    EXPECT_EQ(ed.doc.work.tell(), kBodyStart + 2);
  }
}

TEST(HeaderText, LengthAndDigits) {
  EXPECT_EQ(header_text_length(kFree + "00013218\r\n"), 512u);
  // The explicit length of 5 is needed, since a string built from the literal alone would stop at
  // the 0 byte.
  EXPECT_EQ(header_text_length(std::string("ab\0cd", 5)), 2u);  // a 0 byte is no text
  EXPECT_EQ(header_text_length("abc"), 3u);
  EXPECT_TRUE(all_digits(kFree + "00013218", kPageCountAt, kHeaderTextLength));
  // The text has only 511 characters, so the range up to 512 runs past its end and must be
  // refused.
  EXPECT_FALSE(all_digits(kFree + "0001321", kPageCountAt, kHeaderTextLength));  // too short
  EXPECT_FALSE(all_digits(kFree + "ab013218", kPageCountAt, kHeaderTextLength));
}

}  // namespace
}  // namespace hapto

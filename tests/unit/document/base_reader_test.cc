/*
 * Checks a reader that gives a document's body one line at a time. Each test writes a file to a
 * temporary path, opens a BaseReader on it and calls next() until it returns false. After that,
 * error() tells a normal end from a refused byte. The results of parse_base on the same bytes
 * serve as the reference.
 */
#include "document/base_reader.hh"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace hapto {
namespace {

class BaseReaderTest : public ::testing::Test {
 protected:
  // mkstemp fills in the X characters of the array, which must therefore be writable. Only the
  // name is needed, so the descriptor is closed at once.
  void SetUp() override {
    char name[] = "/tmp/hapto-reader-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    path_ = name;
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // The stream closes when the function returns, so the bytes are in the file before a reader
  // opens it.
  void write(const std::string& bytes) {
    std::ofstream f(path_, std::ios::binary | std::ios::trunc);
    f << bytes;
  }

  std::string path_;
};

std::string header(const char* format = "3218") {
  return std::string(504, ' ') + "0001" + format + "\r\n";
}

// The reader walks the body as the whole-file parser does: the same lines, endings and places.
TEST_F(BaseReaderTest, GivesTheLinesTheWholeFileParserGives) {
  std::string long_body;
  for (int i = 0; i < 5000; ++i) long_body += std::string(i % 33, 'A' + i % 26) + "\r\n";
  long_body += "\fKK\f";
  // The body with 0x1A must end there without an error, although a 0x01 follows the mark.
  const std::string bodies[] = {
      "",        "AB", "AB\r\nCD\r\n", "A\fB\r\n\fC", "A\nB\r\n", "AB\r\nC\x1A\r\nJUNK\x01",
      long_body,  // over one block, so a CR LF is split between two of them somewhere
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 20));
    const std::string file = header("3204") + body;
    write(file);
    BrailleText whole;
    ASSERT_EQ(parse_base(file, whole), std::nullopt);
    BaseReader r;
    ASSERT_EQ(r.open(path_), std::nullopt);
    EXPECT_EQ(r.format().line_width, 32);
    EXPECT_EQ(r.format().lines_per_page, 4);
    BodyLine l;
    size_t i = 0;
    while (r.next(l)) {
      // Stops the test before an extra line from the reader would index past the reference; the
      // count after the loop catches missing lines.
      ASSERT_LT(i, whole.lines.size());
      EXPECT_EQ(l.cells, whole.lines[i].cells);
      EXPECT_EQ(l.end, whole.lines[i].end);
      EXPECT_EQ(l.page, whole.lines[i].page);
      EXPECT_EQ(l.line, whole.lines[i].line);
      ++i;
    }
    EXPECT_EQ(r.error(), std::nullopt);
    EXPECT_EQ(i, whole.lines.size());
  }
}

TEST_F(BaseReaderTest, KeepsLongLinesAndRefusesForeignBytesWithTheirPlace) {
  write(header("0402") + "ABCDEFG\r\nAB\r\nA\x01");
  BaseReader r;
  ASSERT_EQ(r.open(path_), std::nullopt);
  BodyLine l;
  ASSERT_TRUE(r.next(l));
  EXPECT_EQ(l.cells, "ABCDEFG");
  ASSERT_TRUE(r.next(l));
  EXPECT_FALSE(r.next(l));
  ASSERT_TRUE(r.error().has_value());
  EXPECT_EQ(r.error()->page, 2);
  EXPECT_EQ(r.error()->line, 1);
  EXPECT_EQ(r.error()->what, "the byte 0x01 is no braille cell (cell 2)");

  for (const std::string& bad :
       {std::string(511, ' ') + "\r\n", std::string(504, ' ') + "0001321x"}) {
    write(bad);
    BaseReader b;
    EXPECT_TRUE(b.open(path_).has_value());
  }
  BaseReader missing;
  EXPECT_TRUE(missing.open(path_ + ".none").has_value());
}

}  // namespace
}  // namespace hapto

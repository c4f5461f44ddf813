#include "platform/file_stream.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.ok()); }

  test::TempDir tmp_{"hapto-fs-"};
};

TEST_F(FileStreamTest, OpenModesBehaveLikeTheirNamesSay) {
  FileStream f;
  EXPECT_FALSE(f.open(tmp_.path("missing"), "rb"));
  EXPECT_FALSE(f.open(tmp_.path("missing"), "r+b"));
  tmp_.write("a", "old content");
  ASSERT_TRUE(f.open(tmp_.path("a"), "rb"));
  EXPECT_EQ(f.length(), 11);
  EXPECT_FALSE(f.write("x"));
  EXPECT_TRUE(f.error());
  ASSERT_TRUE(f.open(tmp_.path("a"), "r+b"));  // reopening clears the error
  EXPECT_FALSE(f.error());
  EXPECT_TRUE(f.write("NEW"));
  EXPECT_TRUE(f.close());
  EXPECT_EQ(tmp_.read("a"), "NEW content");
  ASSERT_TRUE(f.open(tmp_.path("a"), "w+b"));
  EXPECT_EQ(f.length(), 0);
  EXPECT_FALSE(f.open(tmp_.path("a"), "ab"));
}

TEST_F(FileStreamTest, MixesReadsWritesAndSeeks) {
  FileStream f;
  ASSERT_TRUE(f.open(tmp_.path("mix"), "w+b"));
  ASSERT_TRUE(f.write("hello world"));
  ASSERT_TRUE(f.seek(0));
  char buf[16] = {};
  ASSERT_EQ(f.read(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(f.tell(), 5);
  ASSERT_TRUE(f.write("XY"));  // write straight after a read
  EXPECT_EQ(f.tell(), 7);
  EXPECT_EQ(f.getc(), 'o');  // read straight after a write
  ASSERT_TRUE(f.seek(2));
  EXPECT_EQ(f.getc(), 'l');
  ASSERT_TRUE(f.write("ZZ"));
  EXPECT_EQ(f.length(), 11);
  ASSERT_TRUE(f.seek(14));  // past the end: the gap reads as 0 bytes
  ASSERT_TRUE(f.putc('E'));
  EXPECT_EQ(f.length(), 15);
  ASSERT_TRUE(f.seek(9));
  ASSERT_EQ(f.read(buf, 16), 6u);
  EXPECT_EQ(std::string(buf, 6), std::string("ld\0\0\0E", 6));
  EXPECT_EQ(f.getc(), -1);
  ASSERT_TRUE(f.close());
  EXPECT_EQ(tmp_.read("mix"), std::string("helZZXYorld\0\0\0E", 15));
}

// Random reads, writes and seeks of all sizes (inside one block, across blocks, bigger than a
// block) against a string kept alongside.
TEST_F(FileStreamTest, RandomOperationsMatchAModel) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 8; ++round) {
    FileStream f;
    ASSERT_TRUE(f.open(tmp_.path("model"), "w+b"));
    std::string model;
    int64_t pos = 0;
    for (int step = 0; step < 300; ++step) {
      int op = static_cast<int>(rng() % 5);
      size_t size_class = rng() % 3;
      size_t n = size_class == 0 ? rng() % 16 : size_class == 1 ? rng() % 5000 : rng() % 150000;
      if (op == 0) {  // seek anywhere, a little past the end included
        pos = static_cast<int64_t>(rng() % (model.size() + 100));
        ASSERT_TRUE(f.seek(pos));
      } else if (op == 1 || op == 2) {  // write
        std::string data(n, '\0');
        for (auto& ch : data) ch = static_cast<char>('a' + rng() % 26);
        ASSERT_TRUE(f.write(data));
        if (n > 0) {  // an empty write does not extend the file
          if (model.size() < static_cast<size_t>(pos) + n) model.resize(pos + n, '\0');
          model.replace(pos, n, data);
        }
        pos += static_cast<int64_t>(n);
      } else if (op == 3) {  // read
        std::string got(n, '\0');
        size_t r = f.read(got.data(), n);
        size_t want = pos < static_cast<int64_t>(model.size())
                          ? std::min(n, model.size() - static_cast<size_t>(pos))
                          : 0;
        ASSERT_EQ(r, want) << "step " << step;
        if (r > 0) {
          ASSERT_EQ(got.substr(0, r), model.substr(pos, r)) << "step " << step;
        }
        pos += static_cast<int64_t>(r);
      } else {  // one byte
        int c = f.getc();
        if (pos < static_cast<int64_t>(model.size())) {
          ASSERT_EQ(c, static_cast<unsigned char>(model[pos]));
          ++pos;
        } else {
          ASSERT_EQ(c, -1);
        }
      }
      ASSERT_EQ(f.tell(), pos) << "step " << step;
      ASSERT_EQ(f.length(), static_cast<int64_t>(model.size())) << "step " << step;
    }
    ASSERT_TRUE(f.close());
    ASSERT_EQ(tmp_.read("model"), model);
  }
}

TEST_F(FileStreamTest, ReadLineStopsAtLineEndsAndAtTheBufferSize) {
  std::string long_line(1500, 'L');
  tmp_.write("lines", "AB\r\nC\f\r\n" + long_line + "\r\nD");
  FileStream f;
  ASSERT_TRUE(f.open(tmp_.path("lines"), "rb"));
  char buf[1024];
  struct Want {
    size_t count;
    std::string text;
  };
  const Want wants[] = {
      {4, "AB\r\n"},
      {2, "C\f"},
      {2, "\r\n"},
      {1023, std::string(1023, 'L')},
      {479, std::string(477, 'L') + "\r\n"},
      {1, "D"},
      {0, ""},
  };
  for (const Want& w : wants) {
    ASSERT_EQ(f.read_line(buf, sizeof buf), w.count);
    EXPECT_EQ(std::string(buf), w.text);
  }
  ASSERT_TRUE(f.seek(1));
  ASSERT_EQ(f.read_line(buf, 3), 1u);  // size 3: two bytes, but a CR LF is never split
  EXPECT_EQ(std::string(buf), "B");
  ASSERT_EQ(f.read_line(buf, 3), 2u);
  EXPECT_EQ(std::string(buf), "\r\n");
}

TEST_F(FileStreamTest, ReadThroughStopsOnlyAtItsByteAndAtTheBufferSize) {
  // A block boundary (64 KiB) falls inside the long line, so a piece is taken from two blocks.
  const std::string long_line(70000, 'L');
  tmp_.write("through", "AB\f\r\nC\r" + long_line + "\nD");
  FileStream f;
  ASSERT_TRUE(f.open(tmp_.path("through"), "rb"));
  std::vector<char> buf(80000);
  ASSERT_EQ(f.read_through(buf.data(), buf.size(), '\n'), 5u);
  EXPECT_EQ(std::string(buf.data()), "AB\f\r\n");
  ASSERT_EQ(f.read_through(buf.data(), 3, '\n'), 2u);  // size 3: two bytes; a CR may end it
  EXPECT_EQ(std::string(buf.data()), "C\r");
  ASSERT_EQ(f.read_through(buf.data(), buf.size(), '\n'), 70001u);
  EXPECT_EQ(std::string(buf.data()), long_line + "\n");
  ASSERT_EQ(f.read_through(buf.data(), buf.size(), '\n'), 1u);
  EXPECT_EQ(std::string(buf.data()), "D");
  ASSERT_EQ(f.read_through(buf.data(), buf.size(), '\n'), 0u);
  EXPECT_EQ(std::string(buf.data()), "");
}

TEST_F(FileStreamTest, ALongLinePieceNeverEndsBetweenCrAndLf) {
  // 1022 cells and CR LF: the first piece stops before the CR, the line end follows whole.
  tmp_.write("long", std::string(1022, 'L') + "\r\nX");
  FileStream f;
  ASSERT_TRUE(f.open(tmp_.path("long"), "rb"));
  char buf[1024];
  ASSERT_EQ(f.read_line(buf, sizeof buf), 1022u);
  EXPECT_EQ(std::string(buf), std::string(1022, 'L'));
  ASSERT_EQ(f.read_line(buf, sizeof buf), 2u);
  EXPECT_EQ(std::string(buf), "\r\n");
  ASSERT_EQ(f.read_line(buf, sizeof buf), 1u);
}

TEST_F(FileStreamTest, SetLengthCutsExtendsAndForgetsWhatWasRead) {
  FileStream f;
  ASSERT_TRUE(f.open(tmp_.path("len"), "w+b"));
  ASSERT_TRUE(f.write("0123456789"));
  ASSERT_TRUE(f.seek(0));
  EXPECT_EQ(f.getc(), '0');  // the whole file is in the read buffer now
  ASSERT_TRUE(f.set_length(4));
  EXPECT_EQ(f.tell(), 4);
  EXPECT_EQ(f.getc(), -1);
  ASSERT_TRUE(f.write("ab"));
  ASSERT_TRUE(f.set_length(8));
  EXPECT_EQ(f.tell(), 8);
  ASSERT_TRUE(f.seek(0));
  char buf[16];
  ASSERT_EQ(f.read(buf, sizeof buf), 8u);
  EXPECT_EQ(std::string(buf, 8), std::string("0123ab\0\0", 8));
  ASSERT_TRUE(f.sync());
}

TEST_F(FileStreamTest, CopyRestMovesEverythingFromThePosition) {
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('A' + i % 26);
  tmp_.write("src", big);
  FileStream src, dst;
  ASSERT_TRUE(src.open(tmp_.path("src"), "rb"));
  ASSERT_TRUE(dst.open(tmp_.path("dst"), "w+b"));
  ASSERT_TRUE(dst.write("head:"));
  ASSERT_TRUE(src.seek(3));
  EXPECT_EQ(src.getc(), big[3]);  // part of the rest sits in the read buffer
  ASSERT_TRUE(src.copy_rest_to(dst));
  EXPECT_EQ(src.tell(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(dst.tell(), static_cast<int64_t>(5 + big.size() - 4));
  ASSERT_TRUE(dst.close());
  EXPECT_EQ(tmp_.read("dst"), "head:" + big.substr(4));
}

// Closing a gap moves the rest back in place: small and large gaps (the kernel's copy and the
// block buffer), at the start, in the middle, at the end, larger than what is left.
TEST_F(FileStreamTest, CloseGapMovesTheRestBackAndShrinksTheFile) {
  std::string big(300000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('A' + (i * 7 + i / 13) % 26);
  struct Case {
    int64_t at, n;
  };
  const Case cases[] = {{0, 1},      {0, 100000},    {5, 70000}, {150000, 3},
                        {299999, 1}, {299000, 5000}, {100, 0},   {300000, 4}};
  for (const Case& c : cases) {
    tmp_.write("f", big);
    FileStream f;
    ASSERT_TRUE(f.open(tmp_.path("f"), "r+b"));
    ASSERT_EQ(f.getc(), big[0]);  // something in the read buffer, which must be forgotten
    EXPECT_TRUE(f.close_gap(c.at, c.n)) << c.at << " " << c.n;
    std::string expected = big;
    const size_t at = static_cast<size_t>(c.at);
    expected.erase(at, std::min<size_t>(static_cast<size_t>(c.n), big.size() - at));
    ASSERT_TRUE(f.seek(0));
    std::string back(static_cast<size_t>(f.length()), '\0');
    EXPECT_EQ(f.read(back.data(), back.size()), back.size());
    EXPECT_EQ(back, expected) << c.at << " " << c.n;
    ASSERT_TRUE(f.close());
  }
}

TEST_F(FileStreamTest, ScanBlocksHandsOutTheFileInOrder) {
  std::string big(150000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
  tmp_.write("scan", big);
  FileStream f;
  ASSERT_TRUE(f.open(tmp_.path("scan"), "rb"));
  ASSERT_TRUE(f.seek(10));
  std::string seen;
  int64_t expect_off = 10;
  f.scan_blocks([&](const char* data, size_t n, int64_t off) {
    EXPECT_EQ(off, expect_off);
    seen.append(data, n);
    expect_off += static_cast<int64_t>(n);
    return true;
  });
  EXPECT_EQ(seen, big.substr(10));
}

}  // namespace
}  // namespace hapto

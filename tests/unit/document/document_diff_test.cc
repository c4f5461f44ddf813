#include "document/document_diff.hh"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>

namespace hapto {
namespace {

// Records the alignment as the lines of each side and the steps taken.
class Recorder : public DiffSink {
 public:
  void same(const LineView& a, const LineView& b) override {
    EXPECT_EQ(a.cells, b.cells);
    as.emplace_back(a.cells);
    bs.emplace_back(b.cells);
  }
  void removed(const BodyLine& a) override {
    as.push_back(a.cells);
    ++changes;
  }
  void added(const BodyLine& b) override {
    bs.push_back(b.cells);
    ++changes;
  }
  std::vector<std::string> as, bs;
  int changes = 0;
};

std::string write_document(const std::string& name, const std::vector<std::string>& lines) {
  const std::string path = "/tmp/hapto-diff-" + std::to_string(::getpid()) + "-" + name;
  std::ofstream f(path, std::ios::binary);
  f << std::string(504, ' ') << "00013218\r\n";
  for (const std::string& l : lines) f << l << "\r\n";
  return path;
}

// Whatever the window, every line of both documents comes out once and in order, and equal
// lines are paired only with equal lines; a wide window finds the fewest changes.
TEST(DocumentDiffTest, EveryLineOnceInOrderWithAnyWindow) {
  std::mt19937 rng(31);
  for (int round = 0; round < 30; ++round) {
    std::vector<std::string> a, b;
    for (int i = 0, n = 50 + static_cast<int>(rng() % 200); i < n; ++i) {
      a.push_back(std::string(1 + rng() % 3, static_cast<char>('A' + rng() % 6)));
    }
    int edits = 0;
    for (const std::string& l : a) {
      const unsigned r = rng() % 20;
      if (r == 0) {
        ++edits;  // left out
      } else if (r == 1) {
        b.push_back(l);
        b.push_back("KK");
        ++edits;
      } else {
        b.push_back(l);
      }
    }
    const std::string pa = write_document("a", a), pb = write_document("b", b);
    for (const DiffLimits limits : {DiffLimits{2, 4, 2}, DiffLimits{}}) {
      BaseReader ra, rb;
      ASSERT_EQ(ra.open(pa), std::nullopt);
      ASSERT_EQ(rb.open(pb), std::nullopt);
      Recorder rec;
      ASSERT_TRUE(diff_documents(ra, rb, rec, limits));
      EXPECT_EQ(rec.as, a);
      EXPECT_EQ(rec.bs, b);
      if (limits.last_window > 1000) {
        EXPECT_LE(rec.changes, edits);
      }
    }
    std::remove(pa.c_str());
    std::remove(pb.c_str());
  }
}

// One document ends while the window still holds lines of the other: each of them still comes
// out, once.
TEST(DocumentDiffTest, TheRestOfTheLongerDocumentAfterACut) {
  const std::vector<std::string> a = {"X"};
  std::vector<std::string> b;
  for (char c = 'A'; c < 'K'; ++c) b.push_back(std::string(2, c));
  const std::string pa = write_document("short", a), pb = write_document("long", b);
  BaseReader ra, rb;
  ASSERT_EQ(ra.open(pa), std::nullopt);
  ASSERT_EQ(rb.open(pb), std::nullopt);
  Recorder rec;
  ASSERT_TRUE(diff_documents(ra, rb, rec, DiffLimits{2, 8, 2}));
  EXPECT_EQ(rec.as, a);
  EXPECT_EQ(rec.bs, b);
  std::remove(pa.c_str());
  std::remove(pb.c_str());
}

}  // namespace
}  // namespace hapto

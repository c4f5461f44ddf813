/*
 * Checks the edit scripts computed between two symbol sequences, here the characters of short
 * strings. Fixed cases compare the exact runs, rendered as text; random pairs are replayed to
 * rebuild the second string, and the cells kept are counted against an independent
 * dynamic-programming table.
 */
#include "document/line_diff.hh"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace hapto {
namespace {

std::vector<uint32_t> symbols(const std::string& s) {
  return std::vector<uint32_t>(s.begin(), s.end());
}

// The script as text: "=ab" kept, "-x" removed, "+y" added.
std::string script(const std::string& a, const std::string& b) {
  const auto sa = symbols(a), sb = symbols(b);
  std::string out;
  // Runs carry only a kind and a count, so x and y track the place in a and b. For abc to abxc,
  // "=ab" moves both to 2, "+x" moves only y to 3, and "=c" reads a from 2.
  size_t x = 0, y = 0;
  for (const EditRun& r : edit_script(sa, sb)) {
    const size_t n = static_cast<size_t>(r.count);
    if (r.kind == EditKind::kSame) {
      out += "=" + a.substr(x, n);
      x += n;
      y += n;
    } else if (r.kind == EditKind::kRemoved) {
      out += "-" + a.substr(x, n);
      x += n;
    } else {
      out += "+" + b.substr(y, n);
      y += n;
    }
  }
  return out;
}

// The length of the longest common subsequence, the slow and sure way.
size_t lcs_length(const std::string& a, const std::string& b) {
  // Row and column 0 stand for empty prefixes and stay zero, so i - 1 and j - 1 are always valid.
  std::vector<std::vector<size_t>> t(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    }
  }
  return t[a.size()][b.size()];
}

TEST(LineDiffTest, ScriptsOfSmallCases) {
  struct Case {
    const char *a, *b, *expected;
  };
  const Case cases[] = {
      {"", "", ""},
      {"abc", "abc", "=abc"},
      {"", "ab", "+ab"},
      {"ab", "", "-ab"},
      {"abc", "abxc", "=ab+x=c"},
      {"abxc", "abc", "=ab-x=c"},
      {"AB\"*", "AB\"<", "=AB\"-*+<"},
  };
  for (const Case& c : cases) EXPECT_EQ(script(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

// Every script is a valid edit of a into b and keeps a longest common subsequence.
TEST(LineDiffTest, RandomScriptsAreShortestEdits) {
  std::mt19937 rng(27);
  for (int round = 0; round < 400; ++round) {
    std::string a, b;
    const int na = static_cast<int>(rng() % 40), nb = static_cast<int>(rng() % 40);
    // Two to six letters make repeats common, so many alignments compete.
    const int letters = 2 + static_cast<int>(rng() % 5);
    for (int i = 0; i < na; ++i) a += static_cast<char>('a' + rng() % letters);
    for (int i = 0; i < nb; ++i) b += static_cast<char>('a' + rng() % letters);
    const auto sa = symbols(a), sb = symbols(b);
    std::string rebuilt;
    size_t x = 0, y = 0, kept = 0;
    for (const EditRun& r : edit_script(sa, sb)) {
      const size_t n = static_cast<size_t>(r.count);
      if (r.kind == EditKind::kSame) {
        ASSERT_EQ(a.substr(x, n), b.substr(y, n));
        rebuilt += a.substr(x, n);
        x += n;
        y += n;
        kept += n;
      } else if (r.kind == EditKind::kRemoved) {
        x += n;
      } else {
        rebuilt += b.substr(y, n);
        y += n;
      }
    }
    EXPECT_EQ(x, a.size());
    EXPECT_EQ(rebuilt, b);
    // Only the length is compared, since equally short scripts may keep different letters: ab to
    // ba can keep either one.
    EXPECT_EQ(kept, lcs_length(a, b)) << a << " / " << b;
  }
}

}  // namespace
}  // namespace hapto

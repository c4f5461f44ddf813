#include "document/text_search.hh"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/doc_fixture.hh"

namespace hapto {
namespace {

using test::DocFixture;

class TextSearchTest : public DocFixture {};

// Text of few cells, so that a pattern and its parts occur often, with line ends and a line
// longer than a search line; the file is longer than a block.
std::string few_cells(unsigned seed) {
  std::mt19937 rng(seed);
  std::string body;
  while (body.size() < 140 * 1024) {
    const int cells = rng() % 50 == 0 ? 2500 : static_cast<int>(rng() % 40);
    for (int c = 0; c < cells; ++c) body += "[[[A="[rng() % 5];
    body += rng() % 9 == 0 ? "\f" : "\r\n";
  }
  return body;
}

// The first occurrence, read search line by search line from the body start.
int64_t first_by_lines(const std::string& body, const std::string& pattern) {
  size_t at = 0;
  while (at < body.size()) {
    size_t end = body.find('\n', at);
    end = end == std::string::npos ? body.size() : end + 1;
    end = std::min<size_t>(end, at + static_cast<size_t>(kSearchLineRoom));
    const size_t hit = body.substr(at, end - at).find(pattern);
    if (hit != std::string::npos) return kBodyStart + static_cast<int64_t>(at + hit);
    at = end;
  }
  return -1;
}

TEST_F(TextSearchTest, FindsTheOccurrencesThatReadingLineByLineFinds) {
  for (unsigned seed : {1u, 2u}) {
    const std::string body = few_cells(seed);
    load(body);
    for (const std::string pattern :
         {"[", "A=", "[[[", "[A[[", "=[[[=", "A[[[[[[[[[[[[A", "==\r"}) {
      SCOPED_TRACE(pattern);
      // Each occurrence in turn, as repeated searches find them.
      int64_t origin = kBodyStart;
      for (int i = 0; i < 200; ++i) {
        const int64_t want =
            first_by_lines(body.substr(static_cast<size_t>(origin - kBodyStart)), pattern);
        const SearchHit hit = find_in_search_lines(doc.work, origin, 0, pattern);
        EXPECT_EQ(hit.at, want < 0 ? -1 : want + origin - kBodyStart);
        if (hit.at < 0 || want < 0) break;
        // On from the start of the line after the hit's.
        const size_t next = body.find('\n', static_cast<size_t>(hit.at - kBodyStart));
        if (next == std::string::npos) break;
        origin = kBodyStart + static_cast<int64_t>(next) + 1;
      }
    }
  }
}

}  // namespace
}  // namespace hapto

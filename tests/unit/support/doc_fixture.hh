#pragma once
#include <gtest/gtest.h>

#include <string>

#include "document/document.hh"
#include "support/temp_dir.hh"

namespace hapto::test {

// A document in a scratch directory: a work file with a header of the given format and a
// body, and an empty scratch file, for the whole-document operations.
class DocFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp.ok()); }
  void TearDown() override {
    doc.work.close();
    doc.scratch.close();
  }

  static std::string header(int pages = 1, int width = 32, int lines = 18) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d\r\n", pages, width, lines);
    return std::string(504, ' ') + digits;
  }

  void load(const std::string& body, int lines_per_page = 18, int width = 32) {
    rules.lines_per_page = static_cast<int16_t>(lines_per_page);
    rules.line_width = static_cast<int16_t>(width);
    ASSERT_TRUE(write_file(tmp.path("HAPTO.tnj"), header(1, width, lines_per_page) + body));
    ASSERT_TRUE(doc.work.open(tmp.path("HAPTO.tnj"), "r+b"));
    ASSERT_TRUE(doc.scratch.open(tmp.path("HAPTO.tmp"), "w+b"));
    doc.work.seek(kBodyStart);
  }

  std::string work_bytes() {
    doc.work.flush();
    return read_file(tmp.path("HAPTO.tnj"));
  }
  std::string body() { return work_bytes().substr(kBodyStart); }
  int64_t scratch_length() { return doc.scratch.length(); }

  TempDir tmp{"hapto-doc-"};
  Document doc;
  DocRules rules;
};

// n lines "Lk\r\n" numbered from first.
inline std::string numbered_lines(int n, int first = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += 'L';
    s += std::to_string(first + i);
    s += "\r\n";
  }
  return s;
}

}  // namespace hapto::test

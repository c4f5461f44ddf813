#include "document/blank_squeeze.hh"

#include <gtest/gtest.h>

#include <string>

#include "common/constants.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

// Lines of 14 bytes, two blanks before each line end; squeezed, 12.
std::string lines(int from, int n, bool squeezed) {
  std::string s;
  for (int i = from; i < from + n; ++i) {
    s += "LINE" + std::to_string(100000 + i) + (squeezed ? "\r\n" : "  \r\n");
  }
  return s;
}

constexpr int kLines = 12000;  // several blocks

// The files as a kill inside the squeeze leaves them, then the next start's finish: every
// state a record can name gives the squeezed document, whatever the bytes between the write
// and the read position hold (written over, or half written).
TEST(BlankSqueeze, TheNextStartFinishesTheSqueezeFromEachKindOfRecord) {
  const std::string head(kBodyStart, 'H');
  const std::string before = head + lines(0, kLines, false);
  const std::string after = head + lines(0, kLines, true);
  const int64_t old_length = static_cast<int64_t>(before.size());
  const int64_t i = 5000;  // the line where reading goes on
  const int64_t r = kBodyStart + 14 * i, w = kBodyStart + 12 * i;
  struct Case {
    const char* what;
    ScratchRole::Squeeze record;
    int64_t garbage_to;  // the work file from w to here written over
    bool copy;           // the record's block is in the scratch file at its slot
    bool cut;            // the work file already cut to the record's write position
  };
  const Case cases[] = {
      {"reading at a line's start", {w, r, 0, 0, 0, old_length}, r, false, false},
      {"one blank held back, the next to go",
       {w + 10, r + 11, 1, 0, 0, old_length},
       r + 11,
       false,
       false},
      {"the block's source copied and written over",
       {w, r, 0, 0, 14 * 300, old_length},
       r + 14 * 300 - 7,
       true,
       false},
      {"the copy in the second slot",
       {w, r, 0, 64 * 1024, 14 * 300, old_length},
       r + 14 * 250,
       true,
       false},
      {"everything read, not yet cut",
       {static_cast<int64_t>(after.size()), old_length, 0, 0, 0, old_length},
       static_cast<int64_t>(after.size()),
       false,
       false},
      {"everything read and cut",
       {static_cast<int64_t>(after.size()), old_length, 0, 0, 0, old_length},
       static_cast<int64_t>(after.size()),
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir tmp{"hapto-squeeze-"};
    const ScratchRole::Squeeze& s = c.record;
    // Written so far: the squeezed bytes before the write position, then bytes written over.
    std::string work = after.substr(0, static_cast<size_t>(s.write_at)) +
                       std::string(static_cast<size_t>(c.garbage_to - s.write_at), 'Z') +
                       before.substr(static_cast<size_t>(c.garbage_to));
    if (c.cut) work.resize(static_cast<size_t>(s.write_at));
    ASSERT_TRUE(test::write_file(tmp.path("HAPTO.tnj"), work));
    std::string scratch;
    if (c.copy) {
      scratch.assign(static_cast<size_t>(s.slot_at), 'S');
      scratch += before.substr(static_cast<size_t>(s.read_at), static_cast<size_t>(s.slot_len));
    }
    ASSERT_TRUE(test::write_file(tmp.path("HAPTO.tmp"), scratch));
    {
      ScratchRole role;
      ASSERT_TRUE(role.open(tmp.path("HAPTO.tmp.role")));
      role.squeeze(s);
    }
    FileStream w_file, left;
    ASSERT_TRUE(w_file.open(tmp.path("HAPTO.tnj"), "r+b"));
    left.open(tmp.path("HAPTO.tmp"), "rb");
    const ScratchRole::Record rec = ScratchRole::read(tmp.path("HAPTO.tmp.role"));
    ASSERT_TRUE(rec.squeezing);
    EXPECT_TRUE(rejoin_recorded_tail(w_file, left, rec));
    w_file.close();
    EXPECT_TRUE(test::read_file(tmp.path("HAPTO.tnj")) == after);
    EXPECT_FALSE(ScratchRole::read(tmp.path("HAPTO.tmp.role")).squeezing);
  }
}

// A record that does not fit the files (reading before writing, a copy the scratch file does
// not hold) is not followed: the work file stays as it is.
TEST(BlankSqueeze, ARecordThatDoesNotFitTheFilesChangesNothing) {
  const std::string before = std::string(kBodyStart, 'H') + lines(0, 100, false);
  const int64_t n = static_cast<int64_t>(before.size());
  const ScratchRole::Squeeze cases[] = {
      {kBodyStart + 20, kBodyStart + 10, 0, 0, 0, n},  // writing past reading
      {kBodyStart, kBodyStart, 0, 0, 1000, n},         // a copy the scratch file lacks
      {kBodyStart, kBodyStart + 14, 0, 0, 0, n + 5},   // another length
      {kBodyStart, kBodyStart + 14, 20, 0, 0, n},      // more held back than there is room
      {kBodyStart, kBodyStart + 14, 0, 77, 14, n},     // no slot there
  };
  for (const ScratchRole::Squeeze& s : cases) {
    SCOPED_TRACE(testing::Message() << s.write_at << " " << s.read_at << " " << s.slot_len);
    test::TempDir tmp{"hapto-squeeze-"};
    ASSERT_TRUE(test::write_file(tmp.path("HAPTO.tnj"), before));
    ASSERT_TRUE(test::write_file(tmp.path("HAPTO.tmp"), ""));
    {
      ScratchRole role;
      ASSERT_TRUE(role.open(tmp.path("HAPTO.tmp.role")));
      role.squeeze(s);
    }
    FileStream work, left;
    ASSERT_TRUE(work.open(tmp.path("HAPTO.tnj"), "r+b"));
    left.open(tmp.path("HAPTO.tmp"), "rb");
    EXPECT_FALSE(rejoin_recorded_tail(work, left, ScratchRole::read(tmp.path("HAPTO.tmp.role"))));
    work.close();
    EXPECT_TRUE(test::read_file(tmp.path("HAPTO.tnj")) == before);
  }
}

}  // namespace
}  // namespace hapto

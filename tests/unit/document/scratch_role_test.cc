#include "document/scratch_role.hh"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

TEST(ScratchRole, TheNewestWholeRecordIsRead) {
  test::TempDir tmp{"hapto-role-"};
  ASSERT_TRUE(tmp.ok());
  const std::string path = tmp.path("HAPTO.tmp.role");
  ScratchRole role;
  ASSERT_TRUE(role.open(path));
  EXPECT_FALSE(ScratchRole::read(path).present);
  role.tail(600, 12, "AB\r\n");
  ScratchRole::Tail t = ScratchRole::read(path);
  EXPECT_TRUE(t.present);
  EXPECT_EQ(t.work_end, 600);
  EXPECT_EQ(t.scratch_from, 12);
  EXPECT_EQ(t.line, "AB\r\n");
  role.tail(700, 0);
  // A kill inside the write of the newest record: its slot is damaged, the older one holds.
  std::string bytes = tmp.read("HAPTO.tmp.role");
  ASSERT_GE(bytes.size(), 2048u + 40u);
  // Records go to the two slots in turn: the opening one and this third one to the second.
  bytes[2048 + 24] ^= 0x01;
  ASSERT_TRUE(tmp.write("HAPTO.tmp.role", bytes));
  t = ScratchRole::read(path);
  EXPECT_TRUE(t.present);
  EXPECT_EQ(t.work_end, 600);
  role.close(true);
  EXPECT_FALSE(ScratchRole::read(path).present);
}

TEST(ScratchRole, ARecordedTailIsPutBackFromItsPlace) {
  test::TempDir tmp{"hapto-role-"};
  ASSERT_TRUE(tmp.ok());
  const std::string head = std::string(504, ' ') + "00013218\r\n";
  // The work file holds finished lines and, past the tail's start, bytes written after the
  // record; the scratch file's first line was already taken up.
  ASSERT_TRUE(tmp.write("HAPTO.tnj", head + "L1\r\nL2\r\nhalf"));
  ASSERT_TRUE(tmp.write("HAPTO.tmp", "L3\r\nL4\r\nL5\r\n"));
  FileStream work, left;
  ASSERT_TRUE(work.open(tmp.path("HAPTO.tnj"), "r+b"));
  ASSERT_TRUE(left.open(tmp.path("HAPTO.tmp"), "rb"));
  ScratchRole::Tail t{true, static_cast<int64_t>(head.size()) + 8, 4, "X3\r\n"};
  EXPECT_TRUE(rejoin_recorded_tail(work, left, t));
  work.close();
  EXPECT_EQ(tmp.read("HAPTO.tnj"), head + "L1\r\nL2\r\nX3\r\nL4\r\nL5\r\n");
}

}  // namespace
}  // namespace hapto

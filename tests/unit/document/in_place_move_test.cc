#include "document/in_place_move.hh"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "document/scratch_role.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

struct Files {
  Document doc;
  std::string dir;
  bool open(const std::string& d) {
    dir = d;
    return doc.work.open(d + "/HAPTO.tnj", "r+b") && doc.scratch.open(d + "/HAPTO.tmp", "w+b") &&
           doc.role.open(d + "/HAPTO.tmp.role");
  }
};

std::string lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "LINE" + std::to_string(100000 + i) + "  \r\n";
  return s;
}

// The line editor's pattern: the lines finished at a line change recorded first, the rest of
// the document still in place, then the whole way out recorded and moved.
TEST(InPlaceMove, ARecordInPiecesThenTheMove) {
  test::TempDir tmp{"hapto-move-"};
  const std::string body = lines(3000);
  ASSERT_TRUE(test::write_file(tmp.path("HAPTO.tnj"), body));
  Files f;
  ASSERT_TRUE(f.open(tmp.dir()));
  ScratchRole::Move m;
  m.pos = 14;
  ASSERT_TRUE(record_move(f.doc, &m, 14, "FIRST\r\n"));
  EXPECT_EQ(test::read_file(tmp.path("HAPTO.tnj")), body);  // nothing moved yet
  const ScratchRole::Record r = ScratchRole::read(tmp.path("HAPTO.tmp.role"));
  ASSERT_TRUE(r.moving);
  EXPECT_EQ(r.move.added, 7);
  ASSERT_TRUE(record_move(f.doc, &m, 42, "SECOND LINE, LONGER\r\n"));
  ASSERT_TRUE(finish_move(f.doc, m));
  f.doc.work.flush();
  EXPECT_EQ(test::read_file(tmp.path("HAPTO.tnj")),
            body.substr(0, 14) + "FIRST\r\nSECOND LINE, LONGER\r\n" + body.substr(56));
  EXPECT_FALSE(ScratchRole::read(tmp.path("HAPTO.tmp.role")).moving);
  EXPECT_EQ(f.doc.scratch.length(), 0);
}

// No room for the move: nothing is moved, the record says none (so the next start finishes
// nothing), and the work file is as it was.
TEST(InPlaceMove, AFullDiskStopsTheMoveBeforeItStarts) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  test::TempDir tmp{"hapto-move-"};
  if (::mount("tmpfs", tmp.dir().c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  {
    const std::string body = lines(6000);  // 84,000 bytes
    ASSERT_TRUE(test::write_file(tmp.path("HAPTO.tnj"), body));
    // The rest of the disk taken, so that the scratch file's two block copies find no room.
    std::FILE* fill = std::fopen(tmp.path("fill").c_str(), "wb");
    ASSERT_NE(fill, nullptr);
    const std::string chunk(4096, 'x');
    while (std::fwrite(chunk.data(), 1, chunk.size(), fill) == chunk.size() &&
           std::fflush(fill) == 0) {
    }
    std::fclose(fill);
    Files f;
    ASSERT_TRUE(f.open(tmp.dir()));
    ScratchRole::Move m;
    m.pos = 14;
    if (record_move(f.doc, &m, 14, "A LONGER LINE THAN BEFORE\r\n")) {
      EXPECT_FALSE(finish_move(f.doc, m));
    }
    f.doc.work.flush();
    EXPECT_EQ(test::read_file(tmp.path("HAPTO.tnj")), body);
    EXPECT_FALSE(ScratchRole::read(tmp.path("HAPTO.tmp.role")).moving);
    f.doc.work.close();
    f.doc.scratch.close();
    f.doc.role.close(false);
  }
  ::umount2(tmp.dir().c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace hapto

/*
 * Checks the record that ties a work file to its document, and what is decided from it at the
 * start. The first test writes a record, reads it back and then damages it; the second turns a
 * record, or the lack of one, into a start plan; the third moves a work file aside. Tests and plan
 * cases each get their own temporary folder, so no record or work file carries over from one to
 * the next.
 */
#include "document/work_owner.hh"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

TEST(WorkOwner, TheRecordReadsBackAndDamageIsNoRecord) {
  test::TempDir tmp{"hapto-own-"};
  ASSERT_TRUE(tmp.ok());
  ASSERT_TRUE(tmp.write("doc name.bse", "content"));
  const std::string rec_path = tmp.path("HAPTO.own");
  ASSERT_TRUE(record_owner(rec_path, OwnerState::kReady, tmp.path("doc name.bse")));
  OwnerRecord rec;
  ASSERT_TRUE(read_owner(rec_path, rec));
  EXPECT_EQ(rec.state, OwnerState::kReady);
  DocumentIdentity now;
  ASSERT_TRUE(identify_document(tmp.path("doc name.bse"), now));
  EXPECT_TRUE(same_document(rec.doc, now));
  // Every single byte changed, and every cut, is found.
  const std::string good = tmp.read("HAPTO.own");
  // Each pass starts again from the good bytes, so exactly one bit differs. The cuts run from an
  // empty file up to one byte short of the whole record.
  for (size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    bad[i] = static_cast<char>(bad[i] ^ 0x01);
    ASSERT_TRUE(tmp.write("HAPTO.own", bad));
    EXPECT_FALSE(read_owner(rec_path, rec)) << i;
    ASSERT_TRUE(tmp.write("HAPTO.own", good.substr(0, i)));
    EXPECT_FALSE(read_owner(rec_path, rec)) << i;
  }
}

TEST(WorkOwner, TheStartPlanFollowsTheRecord) {
  struct Case {
    const char* name;
    bool record;
    OwnerState state;
    bool change_doc;
    bool resume;
    WorkPlan::Kind kind;
    bool on_owner;  // the plan names the recorded document, not the requested one
  };
  // An unfinished copy is made again from the recorded document even when resuming is asked for,
  // since its work file may be incomplete.
  const Case cases[] = {
      {"resume, document unchanged", true, OwnerState::kReady, false, true, WorkPlan::Kind::kResume,
       true},
      {"resume, document changed", true, OwnerState::kReady, true, true, WorkPlan::Kind::kSetAside,
       false},
      {"resume, no record", false, OwnerState::kReady, false, true, WorkPlan::Kind::kSetAside,
       false},
      {"resume, copy never finished", true, OwnerState::kCopying, false, true,
       WorkPlan::Kind::kCopy, true},
      {"last document without keeping the work file", true, OwnerState::kReady, false, false,
       WorkPlan::Kind::kCopy, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp{"hapto-own-"};
    ASSERT_TRUE(tmp.ok());
    ASSERT_TRUE(tmp.write("B.bse", "bbbb"));
    ASSERT_TRUE(tmp.write("HAPTO.tnj", "work"));
    if (c.record) {
      ASSERT_TRUE(record_owner(tmp.path("HAPTO.own"), c.state, tmp.path("B.bse")));
    }
    // This must follow the recording, which takes the document's identity as it was. Both contents
    // are four bytes long, so the size alone cannot show the change.
    if (c.change_doc) {
      ASSERT_TRUE(tmp.write("B.bse", "bbbc"));
    }
    const WorkPlan plan =
        plan_start(tmp.path("HAPTO.own"), tmp.path("HAPTO.tnj"), tmp.path("A.bse"), true, c.resume);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.base_name, c.on_owner ? tmp.path("B.bse") : tmp.path("A.bse"));
  }
}

TEST(WorkOwner, ASetAsideWorkFileNeverReplacesAnother) {
  test::TempDir tmp{"hapto-own-"};
  ASSERT_TRUE(tmp.ok());
  ASSERT_TRUE(tmp.write("HAPTO.kept-1.tnj", "older"));
  ASSERT_TRUE(tmp.write("HAPTO.tnj", "work"));
  // Number 1 is taken, so the work goes to number 2.
  EXPECT_EQ(set_aside_work_file(tmp.path("HAPTO.tnj"), tmp.path("HAPTO.")),
            tmp.path("HAPTO.kept-2.tnj"));
  EXPECT_EQ(tmp.read("HAPTO.kept-1.tnj"), "older");
  EXPECT_EQ(tmp.read("HAPTO.kept-2.tnj"), "work");
}

}  // namespace
}  // namespace hapto

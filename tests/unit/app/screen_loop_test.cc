// The screen-mode loop with the edit screen: what a save and a resize leave on the screen.
#include <gtest/gtest.h>

#include <string>

#include "app/program.hh"
#include "common/constants.hh"
#include "screens/line_editor_fixture.hh"

namespace hapto::test {
namespace {

using line_editing::LineEditorFixture;

class ScreenLoop : public LineEditorFixture {
 protected:
  void run_loop() {
    ed.loop.screen_mode = 2;
    ed.loop.previous_mode = 2;
    screen_mode_loop(ed);
  }
  size_t last(int n) const { return con.text.rfind("<M" + std::to_string(n) + ">"); }
};

// The reload after the save warns about the over-wide line first; the save's outcome follows
// and stays on the notice row until the next key.
TEST_F(ScreenLoop, SaveOutcomeComesAfterTheReloadsNotices) {
  struct Case {
    const char* base;
    int outcome;
  } cases[] = {{"doc.bse", 8}, {"gone/doc.bse", 160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    ed.doc.work.close();
    load("ABCDEFG\r\nAB\r\n");
    ed.settings.line_width = 4;
    tmp.write("doc.bse", "old");
    ed.base.close();
    ed.base_name = tmp.path(c.base);
    ed.base.open(ed.base_name, "rb");
    con.take();
    kbd.push_ext(scan::kF8);
    kbd.push("\x1b");
    run_loop();
    const size_t outcome = last(c.outcome);
    ASSERT_NE(outcome, std::string::npos) << con.text;
    ASSERT_NE(last(79), std::string::npos);
    EXPECT_LT(last(79), outcome);
    EXPECT_EQ(con.text.find("<M", outcome + 1), con.text.find("<M122>", outcome + 1))
        << "the next notice is the clearing by the next key";
    EXPECT_EQ(ed.loop.pending_notice, 0);
    EXPECT_EQ(tmp.read("doc.bse"), c.outcome == 8 ? tmp.read("HAPTO.tnj") : "old");
  }
}

TEST_F(ScreenLoop, ResizeDrawsTheEditScreenAgain) {
  load("AB\r\nCD\r\n");
  kbd.push_ext(scan::kDown);
  kbd.push_ext(scan::kRight);
  kbd.push_ext(scan::kRedraw);
  kbd.push("\x1b");
  run_loop();
  // The title again after the resize, rows 1 to 20 blanked and the line shown again.
  const size_t entry = con.text.find("<M2>");
  ASSERT_NE(entry, std::string::npos) << con.text;
  const size_t redraw = con.text.find("<M2>", entry + 1);
  ASSERT_NE(redraw, std::string::npos) << con.text;
  EXPECT_NE(con.text.find("\x1b[20;1H\x1b[0K", redraw), std::string::npos);
  EXPECT_NE(con.text.find("rCrD", redraw), std::string::npos);
  EXPECT_EQ(body(), "AB\r\nCD\r\n");
  EXPECT_EQ(ed.doc.cur.line_start, kBodyStart + 4);
  EXPECT_EQ(ed.doc.cur.column, 1);
}

}  // namespace
}  // namespace hapto::test

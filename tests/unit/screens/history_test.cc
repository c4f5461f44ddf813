#include "screens/history.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.hh"
#include "screens/output_screen.hh"
#include "support/device_editor.hh"
#include "support/editor_fixture.hh"
#include "support/recording_display.hh"

namespace hapto {
namespace {

constexpr char kCtrlY = 0x19;
constexpr char kCtrlZ = 0x1A;

class History : public test::EditorFixture {
 protected:
  void start(const std::string& body) {
    open_document(body);
    ASSERT_TRUE(ed->journal.start(ed->prefix + "jnl", ed->prefix + "jnl.bad", 64 << 20));
  }
  void output(const std::string& key, const std::vector<std::string>& lines,
              const std::string& after) {
    kbd.push(key);
    for (const std::string& l : lines) kbd.push_line(l);
    kbd.push(after);
    ed->loop.screen_mode = mode::kOutput;
    output_screen(*ed);
  }
  // Keys from the edit screen on, through the screens they lead to, until the script's ESC.
  void edit(const std::string& keys) {
    kbd.push(keys);
    ed->loop.screen_mode = mode::kEdit;
    screen_mode_loop(*ed);
  }
};

// Every operation of the output screen that changes the document is one step, taken back to
// the bytes before it and done again to the bytes after it.
TEST_F(History, OutputScreenOperationsAreStepsOfTheirOwn) {
  ASSERT_TRUE(test::write_file(tmp.path("src.bse"), std::string(504, ' ') + "00013218\r\nNEW\r\n"));
  struct Case {
    const char* name;
    std::string key;
    std::vector<std::string> lines;
    std::string after;
  };
  const Case cases[] = {
      {"numbering", "P", {"3"}, "x"},
      {"blanks", "X", {}, "\t"},
      {"insert pages", "<", {tmp.path("src.bse"), "1", "1"}, "x"},
      {"format", "F", {"2010"}, "\t"},
  };
  for (const Case& c : cases) {
    start("AB  \r\nCD \r\n\fEF\r\n");
    const std::string before = work_bytes();
    output(c.key, c.lines, c.after);
    const std::string after = work_bytes();
    ASSERT_NE(after, before) << c.name;
    EXPECT_TRUE(take_back_step(*ed, false)) << c.name;
    EXPECT_EQ(work_bytes(), before) << c.name;
    EXPECT_TRUE(take_back_step(*ed, true)) << c.name;
    EXPECT_EQ(work_bytes(), after) << c.name;
    ed->journal.close(true);
    ed->doc.work.close();
    ed->doc.scratch.close();
  }
}

TEST_F(History, UndoingThePageFormatBringsBackTheSettings) {
  start("AB\r\n");
  output("F", {"2010"}, "\t");
  ASSERT_EQ(ed->settings.line_width, 20);
  take_back_step(*ed, false);
  EXPECT_EQ(ed->settings.line_width, 32);
  EXPECT_EQ(ed->settings.lines_per_page, 18);
  take_back_step(*ed, true);
  EXPECT_EQ(ed->settings.lines_per_page, 10);
}

TEST_F(History, ReadOnlyHasNothingToUndo) {
  start("AB\r\n");
  edit(std::string(1, ' ') + "\t");  // a blank inserted, then on into the line editor and back
  const std::string changed = work_bytes();
  ASSERT_TRUE(ed->journal.can_undo());
  ed->settings.read_only = true;
  edit(std::string(1, kCtrlZ));
  EXPECT_EQ(work_bytes(), changed);
  EXPECT_TRUE(ed->journal.can_undo());
}

TEST_F(History, AStepAfterUndoDropsRedoOnTheEditScreen) {
  start("AB\r\nCD\r\n");
  edit(std::string(1, ' ') + "\t");
  edit(std::string(1, kCtrlZ));
  ASSERT_TRUE(ed->journal.can_redo());
  edit("\r\t");  // a line break: a new step
  EXPECT_FALSE(ed->journal.can_redo());
  edit(std::string(1, kCtrlY));
  EXPECT_EQ(body(), "\r\nAB\r\nCD\r\n");
}

// The braille display shows what was taken back and where, once the line is on it again.
TEST(HistoryDevice, TheDisplayShowsAGuideWithThePlace) {
  test::DeviceEditor d("-#99\r\n$$33\r\nUNDO\r\n$$34\r\nREDO\r\n$$35\r\nNONE\r\n", "AB\r\nCD\r\n");
  Editor& ed = d.ed;
  test::ScriptKeyboard& kbd = d.kbd;
  test::RecordingDisplay& display = d.display;
  ASSERT_TRUE(ed.journal.start(d.tmp.path("HAPTO.jnl"), d.tmp.path("HAPTO.jnl.bad"), 1 << 20));
  // Down, Ctrl+Del on CD (then the line editor, left with Tab), Ctrl+Z.
  kbd.push_ext(scan::kDown);
  kbd.push_ext(scan::kCtrlDel);
  kbd.push("\t");
  kbd.push(std::string(1, kCtrlZ));
  ed.loop.screen_mode = mode::kEdit;
  screen_mode_loop(ed);
  EXPECT_EQ(ed.gdc.line_buffer, "UNDO #A-#B");  // page 1, line 2
  ASSERT_FALSE(display.lines.empty());
  kbd.push(std::string(1, kCtrlZ));
  ed.loop.screen_mode = mode::kEdit;
  screen_mode_loop(ed);
  EXPECT_EQ(ed.gdc.line_buffer, "NONE");
  ed.journal.close(true);
  ed.doc.work.close();
  ed.doc.scratch.close();
}

}  // namespace
}  // namespace hapto

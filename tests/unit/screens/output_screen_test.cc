/*
 * Scripts a keyboard with keys and typed lines, runs output_screen or edit_screen on a small
 * document, then checks what is left behind: the document body, files on disk, cursor, screen mode
 * and composed shell commands. The script has to be queued before the screen is called, because
 * the call returns only when the screen is left. Shell commands end up in a recorder owned by the
 * fixture, so no process starts. Several tests run the screen repeatedly on one editor, so state
 * from one pass carries into the next unless it is reset.
 */
#include "screens/output_screen.hh"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screens/edit_screen.hh"
#include "support/device_editor.hh"
#include "support/editor_fixture.hh"
#include "support/recording_display.hh"

namespace hapto {
namespace {

using test::EditorFixture;

// Records the commands instead of running them.
class RecordingRunner : public CommandRunner {
 public:
  int run(const std::string& command) override {
    commands.push_back(command);
    // What a print command hands the spooler, read while the file is there.
    const std::string lp = "lp -o raw -- '";
    // Cuts the file name out from between the prefix and the closing quote. The content has to be
    // read during the call, since the caller may delete the file as soon as run returns.
    if (command.rfind(lp, 0) == 0) {
      spooled.push_back(test::read_file(command.substr(lp.size(), command.size() - lp.size() - 1)));
    }
    // Zero is the exit status of a command that succeeded, so the screen carries on as after a
    // real success.
    return 0;
  }
  std::vector<std::string> commands;
  std::vector<std::string> spooled;
};

// Lines per page 18 in the fixture's header; pages of one line each by form feeds.
const std::string kFourPages = "P1\fP2\fP3\fP4\f";

class OutputScreen : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ed->set_commands(runner);
    // The blank and the semicolon would split the name in a shell, so a command composed without
    // quotes shows up at once in the comparisons.
    ed->base_name = "my doc;x.bse";
  }
  void run() {
    // Leaving the screen changes the mode, so it is set again before each call; otherwise a second
    // pass in a loop would start from kEdit.
    ed->loop.screen_mode = mode::kOutput;
    output_screen(*ed);
  }
  std::string file(const std::string& name) { return test::read_file(tmp.path(name)); }
  RecordingRunner runner;
};

TEST_F(OutputScreen, CopyAndListComposeQuotedCommands) {
  open_document(kFourPages);
  struct Case {
    const char* keys;
    const char* typed;
    const char* command;
  };
  const Case cases[] = {
      {"D", nullptr, "ls -l -- 'my doc;x.bse'"},
      {"C", "/tmp/a b", "cp -- 'my doc;x.bse' /tmp/a b"},  // a file or folder: byte for byte
  };
  for (const Case& c : cases) {
    runner.commands.clear();
    kbd.push(c.keys);
    if (c.typed) kbd.push_line(c.typed);
    // The command itself does not leave the screen. The Tab does, which is why the mode is kEdit
    // afterwards.
    kbd.push("\t");
    run();
    ASSERT_EQ(runner.commands.size(), 1u) << c.keys;
    EXPECT_EQ(runner.commands[0], c.command);
    EXPECT_EQ(ed->loop.screen_mode, mode::kEdit);
  }
}

TEST_F(OutputScreen, APrinterGetsTheSavedDocumentAsBrf) {
  open_document(kFourPages);
  ed->base_name = tmp.path("saved;x.bse");
  ASSERT_TRUE(test::write_file(ed->base_name, std::string(504, ' ') + "00020418\r\nAB\fC\r\n"));
  // Both spellings must reach the spooler: the device name is matched without regard to case or
  // surrounding blanks. Any other target, as in the test above, becomes a cp command.
  for (const char* typed : {"PRN", " lpt1 "}) {
    SCOPED_TRACE(typed);
    runner.commands.clear();
    runner.spooled.clear();
    kbd.push("C");
    kbd.push_line(typed);
    kbd.push("\t");
    run();
    ASSERT_EQ(runner.commands.size(), 1u);
    ASSERT_EQ(runner.spooled.size(), 1u) << runner.commands[0];
    // The body only, every page ended by a form feed; the file is gone afterwards.
    EXPECT_EQ(runner.spooled[0], "AB\r\n\fC\r\n\f");
    const std::string spool = runner.commands[0].substr(15, runner.commands[0].size() - 16);
    EXPECT_FALSE(std::filesystem::exists(spool)) << spool;
  }
  // A saved file that is no BASE document prints nothing and says where.
  ASSERT_TRUE(test::write_file(ed->base_name, "junk"));
  runner.commands.clear();
  kbd.push("C");
  kbd.push_line("PRN");
  kbd.push("\t");
  run();
  EXPECT_TRUE(runner.commands.empty());
}

TEST_F(OutputScreen, KeysThatLeave) {
  open_document(kFourPages);
  struct Case {
    std::string keys;
    int16_t mode;
    int16_t help;
  };
  // Keys that begin with a zero byte need the explicit length, because a string built from a bare
  // literal would end at that byte and be empty.
  const Case cases[] = {
      {"\t", mode::kEdit, 0},
      {"0", mode::kEdit, 0},
      {"h", mode::kOutput, 1},
      {std::string("\0\x3b", 2), mode::kOutput, 1},
      {std::string("\0\x40\t", 3), mode::kEdit, 0},  // F6 again: the screen stays
      {std::string("\0\x3c", 2), mode::kEdit, 0},    // F2
      {"?\x1b", mode::kEnd, 0},
  };
  for (const Case& c : cases) {
    // The help cases leave a 1 here, which would make the later cases that expect 0 fail.
    ed->loop.help_request = 0;
    kbd.push(c.keys);
    run();
    EXPECT_EQ(ed->loop.screen_mode, c.mode) << c.keys;
    EXPECT_EQ(ed->loop.help_request, c.help) << c.keys;
  }
}

TEST_F(OutputScreen, MarkKeysRememberTheCursor) {
  open_document("AB\r\nCDE\r\n");
  ed->doc.cur = CursorState{};
  ed->doc.cur.line = 1;
  ed->doc.cur.column = 2;
  // The position in this string is the index of the mark: [ sets 0, ] sets 1, { sets 2 and } sets
  // 3. The page is set to the same number, so a key that stored into the wrong slot is noticed.
  const char keys[] = "[]{}";
  for (int k = 0; k < 4; ++k) {
    ed->doc.cur.page = static_cast<int16_t>(k);
    kbd.push(std::string(1, keys[k]));
    run();
    EXPECT_EQ(ed->loop.screen_mode, mode::kEdit);
    EXPECT_EQ(ed->loop.previous_mode, -1);
    EXPECT_EQ(ed->position_marks[k].page, k);
    EXPECT_EQ(ed->position_marks[k].line, 1);
    EXPECT_EQ(ed->position_marks[k].column, 2);
  }
}

TEST_F(OutputScreen, GoToPageStaysOnTheScreenInTheScreenOnlyEdition) {
  open_document(kFourPages);
  // Pages are three bytes each, so offset 6 is the third page, index 2. Typing +1 moves relative
  // to it, to index 3 at offset 9.
  locate_position(ed->doc, ed->rules(), kBodyStart + 6);  // page 3
  kbd.push("M");
  kbd.push_line("+1");
  kbd.push("\t");
  run();
  EXPECT_EQ(ed->doc.cur.page, 3);
  EXPECT_EQ(ed->doc.work.tell(), kBodyStart + 9);
  EXPECT_EQ(ed->loop.screen_mode, mode::kEdit);
}

TEST_F(OutputScreen, WritePagesThroughTheDialogAndTheResultStep) {
  open_document(kFourPages);
  const std::string out = tmp.path("out.bse");
  kbd.push(">");
  kbd.push_line(out);
  kbd.push_line("2");
  kbd.push_line("3");
  kbd.push("x");  // the result step's key
  run();
  EXPECT_EQ(file("out.bse").substr(kBodyStart), "P2\fP3\f");
  EXPECT_EQ(file("out.bse").substr(504, 4), "0002");
  EXPECT_EQ(ed->loop.screen_mode, mode::kEdit);
  EXPECT_EQ(kbd.exhausted, 0);
}

TEST_F(OutputScreen, FailedTransfersLeaveFilesAlone) {
  open_document(kFourPages);
  ASSERT_TRUE(test::write_file(tmp.path("old.bse"), "keep"));
  struct Case {
    const char* key;
    std::vector<std::string> lines;
    std::string answer;  // the overwrite question's key, if asked
    const char* name;
    bool exists_after;
  };
  const Case cases[] = {
      {"<", {"missing.bse"}, "", "missing.bse", false},
      {">", {"old.bse"}, "n", "old.bse", true},           // declined: nothing is created
      {">", {"new.bse", "-1"}, "", "new.bse", false},     // a negative first page deletes it
      {"B", {"split.bse", "-2"}, "", "split.bse", true},  // left there, empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    kbd.push(c.key);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      // Only the first line is a file name and gets the temporary directory put before it. The
      // others are page numbers and go in as typed.
      kbd.push_line(i == 0 ? tmp.path(c.lines[i]) : c.lines[i]);
    }
    kbd.push(c.answer);
    kbd.push("x");
    run();
    EXPECT_EQ(std::filesystem::exists(tmp.path(c.name)), c.exists_after);
    EXPECT_EQ(body(), kFourPages);
    EXPECT_EQ(ed->loop.screen_mode, mode::kEdit);
  }
  EXPECT_EQ(file("old.bse"), "keep");
  EXPECT_EQ(file("split.bse"), "");
}

TEST_F(OutputScreen, PageNumberingOnlyOnAPageStart) {
  open_document("AB\r\nCD\r\n");
  // Offset 4 is just past AB and its CR LF: the start of a line but not of a page. The key must
  // then do nothing, not even ask for a number, so the Tab after it leaves the screen.
  locate_position(ed->doc, ed->rules(), kBodyStart + 4);
  kbd.push("P\t");
  run();
  EXPECT_EQ(body(), "AB\r\nCD\r\n");
  EXPECT_EQ(ed->loop.screen_mode, mode::kEdit);
  locate_position(ed->doc, ed->rules(), kBodyStart);
  // AB and #7 would fill the four cells exactly, yet a blank still separates them, so the line
  // grows to five. Of the typed 7z only the digit is used.
  ed->settings.output_width = 4;
  kbd.push("p");
  kbd.push_line("7z");
  kbd.push("x");
  run();
  EXPECT_EQ(body(), "AB #7\r\nCD\r\n");
}

TEST_F(OutputScreen, EditScreenCopiesTheBlockAndGoesToMarks) {
  open_document("L1\r\nL2\r\nL3\r\n");
  ed->position_marks[2] = {0, 3, 1};
  kbd.push_ext(scan::kDown);
  kbd.push("(");
  kbd.push_ext(scan::kDown);
  kbd.push(")");
  kbd.push_ext(scan::kUp);
  kbd.push("C");  // L2 L3 copied before L2
  kbd.push("{");
  ed->loop.screen_mode = mode::kEdit;
  edit_screen(*ed);
  EXPECT_EQ(body(), "L1\r\nL2\r\nL3\r\nL2\r\nL3\r\n");
  EXPECT_EQ(ed->doc.cur.line, 3);
  EXPECT_EQ(ed->doc.cur.column, 1);
  EXPECT_EQ(ed->doc.cur.line_start, kBodyStart + 12);
}

TEST_F(OutputScreen, ReadOnlyEditScreenDoesNotCopyTheBlock) {
  open_document("L1\r\nL2\r\n");
  ed->settings.read_only = true;
  kbd.push_ext(scan::kDown);
  kbd.push("C");
  ed->loop.screen_mode = mode::kEdit;
  edit_screen(*ed);
  EXPECT_EQ(body(), "L1\r\nL2\r\n");
}

// The device edition tells the display what happened, numbers as braille digits.
TEST(OutputScreenDevice, GuidesCarryTheirNumbers) {
  test::DeviceEditor d("-#99\r\n$$12\r\nFMT\r\n$$23\r\nBL\r\n$$25\r\nWR\r\n", "P1 \r\n\fP2\f");
  Editor& ed = d.ed;
  test::ScriptKeyboard& kbd = d.kbd;
  test::TempDir& tmp = d.tmp;
  struct Case {
    std::string key;
    std::vector<std::string> lines;
    std::string after;  // the result step's key, or Tab back to editing
    const char* guide;
  };
  const Case cases[] = {
      {">", {tmp.path("out.bse"), "1", "1"}, "x", "WR #F"},  // 6 bytes written
      {"F", {"4012"}, "\t", "FMT #DJAB"},
      {"X", {}, "\t", "BL#A["},  // one blank removed
  };
  for (const Case& c : cases) {
    kbd.push(c.key);
    for (const std::string& l : c.lines) kbd.push_line(l);
    kbd.push(c.after);
    ed.loop.screen_mode = mode::kOutput;
    output_screen(ed);
    EXPECT_EQ(ed.gdc.line_buffer, c.guide) << c.key;
    EXPECT_TRUE(ed.gdc.suffix.empty());
  }
  // A plain TEST has no TearDown, so the document's two files are closed by hand.
  ed.doc.work.close();
  ed.doc.scratch.close();
}

}  // namespace
}  // namespace hapto

#include "screens/edit_screen.hh"

#include <gtest/gtest.h>

#include <string>

#include "support/editor_fixture.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

using test::EditorFixture;
using test::repeat;

class EditScreen : public EditorFixture {
 protected:
  // Runs the edit screen until the script is used up (ESC ends it).
  void run() {
    ed->loop.screen_mode = 2;
    edit_screen(*ed);
  }
  void keys(const std::string& s) { kbd.push(s); }
  void ext(int code) { kbd.push_ext(code); }
  CursorState& cur() { return ed->doc.cur; }
};

TEST_F(EditScreen, WordMoveLandsOnWordStarts) {
  struct Case {
    const char* line;
    int from;
    uint8_t key;
    int to;
  };
  const Case cases[] = {
      {"AB CD  EF\r\n", 0, scan::kCtrlRight, 3},
      {"AB CD  EF\r\n", 3, scan::kCtrlRight, 7},
      {"AB CD  EF\r\n", 7, scan::kCtrlRight, 9},  // onto the line ending
      {"AB CD  EF\r\n", 9, scan::kCtrlLeft, 7},
      {"AB CD  EF\r\n", 7, scan::kCtrlLeft, 3},  // already on a word start: the previous one
      {"AB CD  EF\r\n", 4, scan::kCtrlLeft, 3},
      {"AB CD  EF\r\n", 3, scan::kCtrlLeft, 0},
      {"AB CD  EF\r\n", 0, scan::kCtrlLeft, 0},  // never below column 0
      {"  AB\r\n", 2, scan::kCtrlLeft, 0},
  };
  for (const Case& c : cases) {
    int16_t col = static_cast<int16_t>(c.from);
    word_move(Key::of_scan_code(static_cast<uint8_t>(c.key)), c.line, col);
    EXPECT_EQ(col, c.to) << c.line << " from " << c.from;
  }
}

TEST_F(EditScreen, KeyTranslation) {
  open_document("AB\r\nCD");
  Key named;
  EXPECT_EQ(key_translation(*ed, ',', named), 0x09);
  EXPECT_EQ(key_translation(*ed, '0', named), 0x09);
  EXPECT_EQ(key_translation(*ed, '+', named), ' ');
  EXPECT_EQ(key_translation(*ed, 'F', named), '1');
  EXPECT_EQ(key_translation(*ed, 'L', named), '6');
  EXPECT_EQ(key_translation(*ed, 'f', named), 'f');  // only the upper-case letters are dot keys
  EXPECT_TRUE(named.none());
  key_translation(*ed, '-', named);
  EXPECT_EQ(named.scan_code(), scan::kDel);
  ed->loop.screen_mode = 2;
  key_translation(*ed, 'q', named);  // the screen-only editor ends on Q
  EXPECT_EQ(ed->loop.screen_mode, 0);
  ed->loop.screen_mode = 2;
  key_translation(*ed, '.', named);
  EXPECT_EQ(ed->loop.screen_mode, 3);
  EXPECT_EQ(cur().line, 1);
  EXPECT_EQ(cur().column, 2);
}

TEST_F(EditScreen, LeftAtColumnZeroGoesToThePreviousLineEndOrColumn99) {
  std::string long_line(120, 'A');
  open_document("ABCDE\r\n" + long_line + "\r\nX\r\n");
  ext(scan::kDown);
  ext(scan::kLeft);  // to the end of ABCDE
  keys("\x1b");
  run();
  EXPECT_EQ(cur().line, 0);
  EXPECT_EQ(cur().column, 5);

  kbd.push_ext(scan::kDown);
  kbd.push_ext(scan::kDown);
  kbd.push_ext(scan::kLeft);  // onto the 120-cell line: column 99
  keys("\x1b");
  run();
  EXPECT_EQ(cur().line, 1);
  EXPECT_EQ(cur().column, 99);
}

TEST_F(EditScreen, RightPastTheLineEnding) {
  open_document("AB\r\nCD");
  ext(scan::kEnd);
  ext(scan::kRight);
  keys("\x1b");
  run();
  EXPECT_EQ(cur().line, 1);
  EXPECT_EQ(cur().column, 0);
  // On the last line without an ending the cursor stays after its last cell.
  ext(scan::kEnd);
  ext(scan::kRight);
  keys("\x1b");
  run();
  EXPECT_EQ(cur().line, 1);
  EXPECT_EQ(cur().column, 2);
}

TEST_F(EditScreen, BackspaceAtColumnZeroDeletesTheCellUnderTheCursor) {
  open_document("AB\r\nCD\r\n");
  ext(scan::kDown);
  keys("\x08\x1b");  // deletes C (not the line end before it), then opens the line editor
  run();
  EXPECT_EQ(body(), "AB\r\nD\r\n");
  EXPECT_EQ(ed->loop.screen_mode, 3);
}

TEST_F(EditScreen, DelOnTheLineEndingJoinsAndAtTheEndDoesNothing) {
  open_document("AB\r\nCD");
  ext(scan::kEnd);
  ext(scan::kDel);
  run();
  EXPECT_EQ(body(), "ABCD");
  ed->loop.screen_mode = 2;
  ext(scan::kCtrlPgDn);
  ext(scan::kEnd);
  ext(scan::kDel);  // after the last cell of the body: nothing
  keys("\x1b");
  run();
  EXPECT_EQ(body(), "ABCD");
  EXPECT_EQ(ed->loop.screen_mode, 0);
}

TEST_F(EditScreen, ReadOnlyViewerSkipsTheFirstLineOfEachPage) {
  const std::string body_text = repeat("AB\r\n", 20);
  open_document(body_text);
  ed->settings.read_only = true;
  for (int i = 0; i < 18; ++i) ext(scan::kDown);
  keys(" 1\r\x1b");  // typing does nothing in read-only mode
  run();
  EXPECT_EQ(cur().page, 1);
  EXPECT_EQ(cur().line, 1);
  EXPECT_EQ(body(), body_text);
  EXPECT_EQ(ed->loop.screen_mode, 0);
}

TEST_F(EditScreen, ReadOnlyDownOntoALastLineThatBeginsAPageStaysOnIt) {
  // The last line has no ending and is the first line of page 2: there is no line after it to
  // skip to, so the cursor lands on it, and Up goes back to the line before.
  open_document("AB\r\nCD\r\nEF");
  ed->settings.read_only = true;
  ed->settings.lines_per_page = 2;
  ext(scan::kDown);
  ext(scan::kDown);
  keys("/");
  ext(scan::kUp);
  keys("\x1b");
  run();
  EXPECT_NE(con.text.find("P2-L1-C1"), std::string::npos) << con.text;
  EXPECT_EQ(cur().line_start, kBodyStart + 4);
  EXPECT_EQ(cur().page, 0);
  EXPECT_EQ(cur().line, 1);
}

TEST_F(EditScreen, UpFromLineZeroLandsAtColumnZeroOfThePreviousPage) {
  const std::string body_text = repeat("ABCD\r\n", 19);
  open_document(body_text);
  ext(scan::kPgDn);
  ext(scan::kEnd);
  ext(scan::kUp);
  keys("\x1b");
  run();
  EXPECT_EQ(cur().page, 0);
  EXPECT_EQ(cur().line, 17);
  EXPECT_EQ(cur().column, 0);
}

TEST_F(EditScreen, AutomaticAdvanceMovesDownUntilTheLastLine) {
  open_document("A\r\nB\r\nC");
  ed->settings.auto_advance_interval = 0;
  keys("X");
  run();  // no more keys: it advances by itself and stops at the last line (message 75)
  // The script is empty, so the next key read is ESC: the screen ends on the last line.
  EXPECT_EQ(cur().line, 2);
}

TEST_F(EditScreen, PositionReportFormat) {
  const std::string body_text = repeat("AB\r\n", 18);
  open_document(body_text + "CDE\r\n");
  ext(scan::kPgDn);
  ext(scan::kRight);
  keys("/\x1b");
  run();
  EXPECT_NE(con.text.find("\x1b[s\x1b[22;21HP2-L1-C2\x1b[0K\x1b[u"), std::string::npos);
}

TEST_F(EditScreen, ResizeRedrawsInPlace) {
  open_document("AB\r\nCD\r\n");
  ext(scan::kDown);
  ext(scan::kRight);
  ext(scan::kRedraw);
  keys("\x1b");
  run();
  EXPECT_EQ(ed->loop.screen_mode, 0);  // the screen stayed until the ESC
  EXPECT_TRUE(kbd.keys.empty());
  EXPECT_EQ(kbd.exhausted, 0);
  EXPECT_EQ(cur().line_start, kBodyStart + 4);
  EXPECT_EQ(cur().column, 1);
  EXPECT_EQ(body(), "AB\r\nCD\r\n");
}

TEST_F(EditScreen, BlockMarksAndTitles) {
  open_document("AB\r\nCD\r\n");
  ext(scan::kDown);
  keys("(");
  ext(scan::kDown);
  keys(")\x1b");
  ed->loop.previous_mode = -1;
  run();
  EXPECT_EQ(cur().block_start, kBodyStart + 4);
  EXPECT_EQ(cur().block_end, kBodyStart + 8);
}

}  // namespace
}  // namespace hapto

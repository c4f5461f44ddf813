// What the edit screens write per key, as one terminal write each: the cursor on the cell's
// first column (or its second with -u), nothing again that a row already shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screens/edit_screen.hh"
#include "screens/line_editor.hh"
#include "support/editor_fixture.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

using test::EditorFixture;

std::string at(int column) {
  return "\x1b[1;" + std::to_string(column) + "H";
}

class ScreenReaderTest : public EditorFixture {
 protected:
  // Runs the edit screen on the keys; gives what each key wrote (the frame it flushed).
  std::vector<std::string> edit_frames(const std::vector<int>& ext_keys, const std::string& then) {
    for (int k : ext_keys) kbd.push_ext(k);
    kbd.push(then);
    ed->loop.screen_mode = 2;
    edit_screen(*ed);
    // Frame 0 is the screen's entry; frame i the output of key i.
    return con.frames;
  }

  // A catalogue in which the notices keep the cursor where they found it and 24 is a prompt.
  void open_catalogue() {
    std::string cat = "#2\nhelp\n#99\n";
    for (int n = 1; n <= 163; ++n) {
      if (n == 24) {
        cat += "$_24;1H$_2Kprompt: \n";
      } else if (n == 122) {
        cat += "$_s$_23;1H$_2K$_u\n";  // clears the notice row, as the shipped one does
      } else {
        cat += "$_s$_23;1H$_2K<M" + std::to_string(n) + ">$_u\n";
      }
    }
    ASSERT_TRUE(test::write_file(ed->prefix + "msg", cat));
    ASSERT_TRUE(ed->msg.open(ed->prefix + "msg"));
  }
};

TEST_F(ScreenReaderTest, ArrowKeysOnAnUnchangedLineWriteOnlyTheCursorMove) {
  struct Case {
    bool second_column;
    std::vector<std::string> moves;  // Right, Right, Left, End, Home
  };
  const Case cases[] = {
      {false, {at(3), at(5), at(3), at(7), at(1)}},
      {true, {at(4), at(6), at(4), at(8), at(2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second_column ? "-u" : "default");
    con.take();
    ed->settings.cursor_second_column = c.second_column;
    ed->reading.shown_row = 0;
    open_document("ABC\r\nDE\r\n");
    const auto frames =
        edit_frames({scan::kRight, scan::kRight, scan::kLeft, scan::kEnd, scan::kHome}, "");
    ASSERT_GE(frames.size(), 6u);
    // The entry draws the reading and puts the cursor on the first cell.
    EXPECT_NE(frames[0].find("AABBCC"), std::string::npos);
    EXPECT_TRUE(frames[0].ends_with(at(c.second_column ? 2 : 1))) << frames[0];
    for (size_t i = 0; i < c.moves.size(); ++i) EXPECT_EQ(frames[i + 1], c.moves[i]) << i;
    ed->doc.work.close();
    ed->doc.scratch.close();
  }
}

TEST_F(ScreenReaderTest, LineMovesAndTheRedrawKey) {
  open_document("ABC\r\nABD\r\n");
  kbd.push_ext(scan::kRight);
  kbd.push_ext(scan::kDown);  // the next line differs in its last cell only
  kbd.push("*");              // asked for: the whole reading again
  const auto frames = edit_frames({}, "");
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames[1], at(3));
  EXPECT_EQ(frames[2], at(5) + "\x1b[sDD\x1b[u" + at(3));
  EXPECT_EQ(frames[3], at(1) + "\x1b[0K\x1b[sAABBDD\x1b[u" + at(3));
}

TEST_F(ScreenReaderTest, RowsWrittenOverMakeTheNextReadingWhole) {
  open_document("ABC\r\n");
  std::snprintf(ed->doc.cur.line_buffer, kLineBufferSize, "ABC\r\n");
  ed->show_reading(1, 0);
  EXPECT_EQ(con.take(), at(1) + "\x1b[0K\x1b[sAABBCC\x1b[u");
  EXPECT_TRUE(ed->reading_shown_on(1));
  con.take();
  ed->show_reading(1, 0);
  EXPECT_EQ(con.take(), "");
  // The cell under the cursor is not written again while the row shows it.
  show_cursor_cell(*ed, 1);
  EXPECT_EQ(con.take(), at(3));
  ed->clear_rows(1, 20);
  EXPECT_FALSE(ed->reading_shown_on(1));
  con.take();
  show_cursor_cell(*ed, 1);  // the row is blank now: the cell's reading goes out
  EXPECT_EQ(con.take(), at(3) + "BB" + at(3));
  ed->show_reading(1, 1);
  EXPECT_EQ(con.take(), at(1) + "\x1b[0K\x1b[sAABBCC\x1b[u");
  // A typed line is echoed by the terminal itself: nothing on the screen is known after it.
  kbd.push_line("12");
  std::string typed;
  ed->read_text_line(typed);
  EXPECT_FALSE(ed->reading_shown_on(1));
}

TEST_F(ScreenReaderTest, TypingWritesTheChangedCellsAndTheMove) {
  struct Case {
    int16_t insert_mode;
    std::string wrote;
  };
  const Case cases[] = {
      {0, at(3) + "\x1b[sXX\x1b[u" + at(5)},             // overwritten: that cell only
      {1, at(3) + "\x1b[0K\x1b[sXXBBCC\x1b[u" + at(5)},  // inserted: the rest moves right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insert_mode);
    con.take();
    ed->settings.insert_mode = c.insert_mode;
    open_document("ABC\r\n");
    ed->doc.cur.column = 1;
    ed->loop.screen_mode = 3;
    ed->loop.previous_mode = 3;
    kbd.push("X\t");
    line_editor(*ed);
    ASSERT_GE(con.frames.size(), 2u);
    EXPECT_EQ(con.frames[1], c.wrote);
    ed->doc.work.close();
    ed->doc.scratch.close();
  }
}

TEST_F(ScreenReaderTest, NoticesAndTitlesAlreadyOnTheirRowAreNotWrittenAgain) {
  open_catalogue();
  ed->show_message(73);
  EXPECT_EQ(con.take(), "\x1b[s\x1b[23;1H\x1b[2K<M73>\x1b[u");
  ed->show_message(73);
  EXPECT_EQ(con.take(), "");
  ed->show_message(122);  // another text over row 23: the first one shows again after it
  ed->show_message(73);
  EXPECT_EQ(con.take(), "\x1b[s\x1b[23;1H\x1b[2K\x1b[u\x1b[s\x1b[23;1H\x1b[2K<M73>\x1b[u");
  ed->clear_rows(23, 23);
  con.take();
  ed->show_message(73);
  EXPECT_EQ(con.take(), "\x1b[s\x1b[23;1H\x1b[2K<M73>\x1b[u");
  // A prompt leaves the cursor where the answer goes: it is always written.
  ed->show_message(24);
  ed->show_message(24);
  EXPECT_EQ(con.take(), "\x1b[24;1H\x1b[2Kprompt: \x1b[24;1H\x1b[2Kprompt: ");
}

TEST_F(ScreenReaderTest, TheSameNoticeForTheNextKeyWritesNothing) {
  open_catalogue();
  open_document("AB\r\n");
  const auto frames = edit_frames({scan::kUp, scan::kUp, scan::kRight}, "");
  ASSERT_GE(frames.size(), 4u);
  const std::string first_line = "\x1b[s\x1b[23;1H\x1b[2K<M73>\x1b[u";
  EXPECT_EQ(frames[1], first_line + at(1));  // the notice takes the place of the entry's
  EXPECT_EQ(frames[2], at(1));               // the same notice again: only the cursor
  EXPECT_EQ(frames[3], at(3) + "\x1b[s\x1b[23;1H\x1b[2K\x1b[u");  // cleared with the key
}

TEST_F(ScreenReaderTest, PositionReportOnlyWhenItChanged) {
  open_document("ABC\r\n");
  ed->position_report();
  EXPECT_EQ(con.take(), "\x1b[s\x1b[22;21HP1-L1-C1\x1b[0K\x1b[u");
  ed->position_report();
  EXPECT_EQ(con.take(), "");
  ed->doc.cur.column = 2;
  ed->position_report();
  EXPECT_EQ(con.take(), "\x1b[s\x1b[22;21HP1-L1-C3\x1b[0K\x1b[u");
}

}  // namespace
}  // namespace hapto

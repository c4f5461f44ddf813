/*
 * Runs program-level parts of the editor on scripted keys and a recorded console: reading keys and
 * numbers, showing help, refusing to start without a terminal, and checking a document's bytes and
 * header. A key goes through two stages, first decoded from bytes, then applied to the screen mode
 * and the toggles; the tests cover the stages both apart and together. Help and the two document
 * checks take their texts from a message catalogue that the tests write and open first. A failed
 * check prints its message, sets the screen mode to 0 and closes the work file.
 */
#include "app/program.hh"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "context/work_file_checks.hh"
#include "screens/help.hh"
#include "support/editor_fixture.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

using test::EditorFixture;

class KeyboardReader : public EditorFixture {};

// Extended keys arrive as a zero byte and a scan code, so their strings need an explicit length: a
// plain literal would end at the zero. F3 and F8 set the mode to their own number, Esc and 0x11
// set it to 0, and keys such as Up or TAB leave the 2 alone. Both 0x08 and 0x7f become Backspace,
// which has a scan code and no character.
TEST_F(KeyboardReader, MapsKeysToModesAndCodes) {
  struct Case {
    std::string bytes;
    int result;
    uint8_t ext;
    int mode;  // screen mode afterwards, starting from 2
  };
  const Case cases[] = {
      {"A", 'A', 0, 2},
      {std::string("\0\x3c", 2), 0, scan::kF2, 2},
      {std::string("\0\x3d", 2), 0, scan::kF3, 3},
      {std::string("\0\x42", 2), 0, scan::kF8, 8},
      {std::string("\0\x3b", 2), 0, scan::kF1, 2},  // F1 is the help key, no mode
      {std::string("\0\x48", 2), 0, scan::kUp, 2},
      {"\x1b", 0x1b, 0, 0},
      {"\x11", 0x11, 0, 0},
      {"\x08", 0, scan::kBackspace, 2},
      {"\x7f", 0, scan::kBackspace, 2},
      {"\x09", 0x09, 0, 2},
      {"\x0d", 0x0d, 0, 2},
  };
  for (const Case& c : cases) {
    // Set again for each case, because F3, F8, Esc and 0x11 leave another mode behind.
    ed->loop.screen_mode = 2;
    kbd.push(c.bytes);
    const Key k = ed->read_loop_key();
    EXPECT_EQ(k.is_character() ? k.character() : 0, c.result);
    EXPECT_EQ(k.scan_code(), c.ext);
    EXPECT_EQ(ed->loop.screen_mode, c.mode);
  }
}

// read_key only decodes, so code that reads a key this way must pass it to take_loop_key if the
// mode or a toggle is to follow it. The starting values differ from what F3, Ins, F9 and Esc would
// set, so a side effect of reading would show.
TEST_F(KeyboardReader, ReadingAKeyChangesNothingTheLoopStepDoes) {
  ed->loop.screen_mode = 2;
  ed->loop.previous_mode = -1;
  ed->settings.insert_mode = 0;
  ed->reading.foreign_quotation = false;
  const std::pair<std::string, Key> cases[] = {
      {std::string("\0\x3d", 2), Key::named(KeyName::kF3)},
      {std::string("\0\x52", 2), Key::named(KeyName::kIns)},
      {std::string("\0\x43", 2), Key::named(KeyName::kF9)},
      {std::string("\0\x73", 2), Key::named(KeyName::kLeft, true)},
      {"\x1b", Key::character(keys::kEsc)},
      {"\x7f", Key::named(KeyName::kBackspace)},
  };
  for (const auto& [bytes, key] : cases) {
    kbd.push(bytes);
    EXPECT_EQ(ed->read_key(), key) << key.text();
  }
  EXPECT_EQ(ed->loop.screen_mode, 2);
  EXPECT_EQ(ed->loop.previous_mode, -1);
  EXPECT_EQ(ed->settings.insert_mode, 0);
  EXPECT_FALSE(ed->reading.foreign_quotation);
  // The step of the loop does what the keys mean.
  ed->take_loop_key(Key::named(KeyName::kF3));
  EXPECT_EQ(ed->loop.screen_mode, 3);
  EXPECT_EQ(ed->loop.previous_mode, 3);
  ed->take_loop_key(Key::named(KeyName::kIns));
  EXPECT_EQ(ed->settings.insert_mode, 1);
  ed->take_loop_key(Key::named(KeyName::kF9));
  EXPECT_TRUE(ed->reading.foreign_quotation);
  ed->take_loop_key(Key::character(keys::kEsc));
  EXPECT_EQ(ed->loop.screen_mode, 0);
}

// Each read takes one key, so the three queued Ins keys serve three reads: insert mode goes from 0
// to 1, from 1 to 0, and from 7 to 0. F9 and F10 are no toggles: the first turns foreign_quotation
// on, the second turns it off.
TEST_F(KeyboardReader, ExtendedKeysRecordTheModeAndToggle) {
  ed->loop.screen_mode = 2;
  kbd.push(std::string("\0\x3f", 2));  // F5
  ed->read_loop_key();
  EXPECT_EQ(ed->loop.previous_mode, 5);
  kbd.push(std::string("\0\x52\0\x52\0\x52", 6));  // Ins three times
  ed->read_loop_key();
  EXPECT_EQ(ed->settings.insert_mode, 1);
  ed->read_loop_key();
  EXPECT_EQ(ed->settings.insert_mode, 0);
  ed->settings.insert_mode = 7;  // any other value becomes 0
  ed->read_loop_key();
  EXPECT_EQ(ed->settings.insert_mode, 0);
  kbd.push(std::string("\0\x43", 2));
  ed->read_loop_key();
  EXPECT_TRUE(ed->reading.foreign_quotation);
  kbd.push(std::string("\0\x44", 2));
  ed->read_loop_key();
  EXPECT_FALSE(ed->reading.foreign_quotation);
}

// The result is the length of the whole typed line, not of the number: "  42abc" stores 42 and
// returns 7. A line without a leading number, such as "x12", stores 0 but still returns its length
// 3, so only the length tells it from an empty line.
TEST_F(KeyboardReader, ReadNumberTakesTheLeadingInteger) {
  struct Case {
    std::string line;
    int16_t value;
    int length;
  };
  const Case cases[] = {
      {"", 0, 0}, {"  42abc", 42, 7}, {"\t-7", -7, 3}, {"x12", 0, 3}, {"+5", 5, 2}};
  for (const Case& c : cases) {
    kbd.push_line(c.line);
    // A value that no case expects, so a 0 must have been stored by the call.
    int16_t v = 99;
    EXPECT_EQ(ed->read_number(v), c.length) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
}

class ShowHelp : public EditorFixture {
 protected:
  // This override hides the fixture's own SetUp, so it has to call it before using the editor.
  void SetUp() override {
    EditorFixture::SetUp();
    // The number after # names a section: help pages are found by screen mode, and section 99
    // holds the messages, numbered by their line. Message 91 therefore reads <M91>, which lets the
    // tests find it in the console text.
    std::string cat = "#2\nline one\n;a comment\nline two\nline three\n#3\nother help\n#99\n";
    for (int i = 1; i <= 93; ++i) cat += "<M" + std::to_string(i) + ">\n";
    ASSERT_TRUE(test::write_file(ed->prefix + "msg", cat));
    ASSERT_TRUE(ed->msg.open(ed->prefix + "msg"));
  }
};

TEST_F(ShowHelp, PrintsTheModesPageBetweenItsFrameMessages) {
  ed->loop.screen_mode = 2;
  kbd.push("x");  // the key that ends the page
  show_help(*ed);
  const std::string& t = con.text;
  size_t heading = t.find("<M91>"), one = t.find("line one\n"), three = t.find("line three\n"),
         end = t.find("<M92>"), after = t.find("<M93>");
  ASSERT_NE(heading, std::string::npos);
  EXPECT_LT(heading, one);
  EXPECT_LT(three, end);
  EXPECT_LT(end, after);
  EXPECT_EQ(t.find("a comment"), std::string::npos);
  EXPECT_EQ(t.find("other help"), std::string::npos);
  EXPECT_TRUE(kbd.keys.empty());
}

// The keyboard is looked at after a line has been printed, so line one appears even though TAB is
// already waiting. TAB ends only the listing: the closing message <M92> still follows.
TEST_F(ShowHelp, TabStopsTheListingAndOtherKeysDoNot) {
  ed->loop.screen_mode = 2;
  kbd.push("\tx");  // TAB waits before the first line is printed; x ends the page
  show_help(*ed);
  EXPECT_NE(con.text.find("line one"), std::string::npos);
  EXPECT_EQ(con.text.find("line two"), std::string::npos);
  EXPECT_NE(con.text.find("<M92>"), std::string::npos);

  con.take();
  kbd.push("zx");  // another key is read but the listing goes on
  show_help(*ed);
  EXPECT_NE(con.text.find("line three"), std::string::npos);
}

TEST_F(ShowHelp, ResizeDrawsThePageAgain) {
  ed->loop.screen_mode = 2;
  kbd.push("\t");  // the listing stops at once; the page waits for its closing key
  kbd.push_ext(scan::kRedraw);
  kbd.push("\t");
  show_help(*ed);
  const std::string& t = con.text;
  const size_t first = t.find("<M92>");
  ASSERT_NE(first, std::string::npos);
  // The search starts at the first <M92>, so this heading can only come from a second drawing. The
  // last check searches for <M93> from the start of the text, which shows that it is not printed
  // between the two drawings.
  const size_t again = t.find("<M91>", first);
  ASSERT_NE(again, std::string::npos) << "the page is drawn again after the resize";
  EXPECT_NE(t.find("line one", again), std::string::npos);
  EXPECT_LT(t.find("<M92>", again), t.find("<M93>"));
  EXPECT_EQ(ed->loop.screen_mode, 2);
}

TEST_F(ShowHelp, WithoutAKeyboardPrintsTheLinesAndReadsNothing) {
  ed->loop.screen_mode = 2;
  kbd.push("\tx");  // would stop the listing and end the page if they were read
  show_help(*ed, HelpEnd::kNoWait);
  EXPECT_NE(con.text.find("line three"), std::string::npos);
  EXPECT_EQ(con.text.find("<M92>"), std::string::npos);  // no "press a key"
  EXPECT_EQ(kbd.keys.size(), 2u);
  EXPECT_EQ(kbd.exhausted, 0);
}

// Keys from a file or a pipe, or a screen that goes to one: the run is refused before anything
// is opened, locked or written. The program directory is the test binary's, which holds no
// catalogue: the plain text shows.
TEST(RunEditorWithoutTerminal, RefusesBeforeAnyFileIsTouched) {
  test::TempDir tmp{"hapto-unit-"};
  ASSERT_TRUE(tmp.ok());
  const std::string doc = tmp.dir() + "/doc.bse";
  for (bool keys_from_a_file : {true, false}) {
    for (bool help : {false, true}) {
      SCOPED_TRACE(keys_from_a_file ? "keys from a file" : "screen to a file");
      SCOPED_TRACE(help ? "/?" : "a document");
      test::ScriptKeyboard kbd;
      // In each pass exactly one side is not a terminal: the keyboard when keys_from_a_file is
      // true, the console when it is false. Either one alone must be enough for the refusal.
      kbd.terminal = !keys_from_a_file;
      kbd.push("abc");
      test::RecordingConsole con;
      con.terminal = keys_from_a_file;
      test::SteppingClock clock;
      NullDisplay display;
      std::string arg1 = help ? "/?" : doc;
      std::string arg0 = tmp.dir() + "/haptolt";
      // The arguments are char pointers that may be written through, so they point into local
      // strings that outlive the call. The count of 2 leaves out the closing null pointer.
      char* argv[] = {arg0.data(), arg1.data(), nullptr};
      EXPECT_EQ(run_editor(Edition::kLite, 2, argv, kbd, con, clock, display), 1);
      EXPECT_FALSE(std::filesystem::exists(doc));
      EXPECT_EQ(kbd.keys.size(), 3u);  // nothing was read
      if (!help) {
        EXPECT_NE(con.text.find("not a terminal"), std::string::npos) << con.text;
      }
    }
  }
}

class FileHelpers : public EditorFixture {};

// The message shows the refused byte in decimal, taken as unsigned: 0xff gives 255, not -1. CR,
// LF, form feed, space and '_' (0x5f) pass, while '`' (0x60), just above it, is refused, as are
// TAB and the zero byte.
TEST_F(FileHelpers, CheckDocumentBytes) {
  struct Case {
    std::string body;
    int result;
    const char* shown;
  };
  const Case cases[] = {
      {"AB\r\nCD\x0c_ \r\n", 0, nullptr}, {"AB\tC", 1, "9"},   {"AB`", 1, "96"},
      {std::string("A\0B", 3), 1, "0"},   {"A\xff", 1, "255"},
  };
  for (const Case& c : cases) {
    // An accepted document stays open after its check, so both files are closed before the next
    // case opens its own.
    ed->doc.work.close();
    ed->doc.scratch.close();
    open_document(c.body);
    std::string cat = "#99\n";
    // Fourteen filler lines make the next line message 15.
    for (int i = 1; i < 15; ++i) cat += "m\n";
    cat += "bad %d\n";
    test::write_file(ed->prefix + "msg", cat);
    ed->msg.close();
    ASSERT_TRUE(ed->msg.open(ed->prefix + "msg"));
    con.take();
    ed->loop.screen_mode = 2;
    EXPECT_EQ(check_document_bytes(*ed), c.result);
    if (c.shown) {
      EXPECT_EQ(con.text, std::string("bad ") + c.shown);
      EXPECT_EQ(ed->loop.screen_mode, 0);
      EXPECT_FALSE(ed->doc.work.is_open());
    } else {
      EXPECT_EQ(con.text, "");
      // The check reads to the end and leaves the position there, so a caller that wants the text
      // must seek first.
      EXPECT_EQ(ed->doc.work.tell(), ed->doc.work.length());
    }
  }
}

TEST_F(FileHelpers, CheckHeaderRefusesWithItsMessage) {
  std::string cat = "#99\n";
  for (int i = 1; i < 14; ++i) cat += "m\n";
  cat += "<M14>\n";
  test::write_file(ed->prefix + "msg", cat);
  ASSERT_TRUE(ed->msg.open(ed->prefix + "msg"));
  // Here CR LF starts at offset 511. In the accepted header below, 504 spaces and 8 digits put it
  // at offset 512, and the last four digits, 4025, give a line width of 40 and 25 lines per page.
  ASSERT_TRUE(test::write_file(ed->prefix + "tnj", std::string(511, ' ') + "\r\nAB"));
  ASSERT_TRUE(ed->doc.work.open(ed->prefix + "tnj", "r+b"));
  ed->loop.screen_mode = 2;
  con.take();
  EXPECT_EQ(check_header(*ed), 1);
  EXPECT_EQ(con.text, "<M14>");
  EXPECT_EQ(ed->loop.screen_mode, 0);
  EXPECT_FALSE(ed->doc.work.is_open());

  ASSERT_TRUE(test::write_file(ed->prefix + "tnj", std::string(504, ' ') + "00014025\r\n"));
  // The refusal closed the work file and set the mode to 0, so both are set up again before the
  // accepted header is tried.
  ASSERT_TRUE(ed->doc.work.open(ed->prefix + "tnj", "r+b"));
  ed->loop.screen_mode = 2;
  con.take();
  EXPECT_EQ(check_header(*ed), 0);
  EXPECT_EQ(con.text, "");
  EXPECT_EQ(ed->settings.line_width, 40);
  EXPECT_EQ(ed->settings.lines_per_page, 25);
  EXPECT_EQ(ed->loop.screen_mode, 2);
}

}  // namespace
}  // namespace hapto

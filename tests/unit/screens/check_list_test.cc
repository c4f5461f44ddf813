#include "screens/check_list.hh"

#include <gtest/gtest.h>

#include <string>

#include "screens/output_screen.hh"
#include "support/device_editor.hh"
#include "support/editor_fixture.hh"
#include "support/recording_display.hh"

namespace hapto {
namespace {

// Three findings: a blank at the end of line 1 (cell 3), two blanks inside line 3 (cell 2), a
// number sign at the end of line 4 (cell 1).
const std::string kThree = "AB \r\nCD\r\nE  F\r\n#\r\n";

// A catalogue that names every message and shows its arguments; the signs' names S0-S11.
std::string naming_catalogue() {
  std::string cat = "#99\n";
  for (int n = 1; n <= 300; ++n) {
    std::string args;
    if (n == 260) args = " %ld";
    if (n == 262) args = " %ld %d %d %d %s";
    if (n == 265 || n == 276) args = " %d %d";
    if (n == 267 || n == 268 || n == 269 || n == 270 || n == 275 || n == 278) args = " %s";
    if ((n >= 271 && n <= 274) || n == 277) args = " %d";
    if (n == 279) {
      cat += "S0/S1/S2/S3/S4/S5/S6/S7/S8/S9/S10/S11\n";
      continue;
    }
    cat += "<M" + std::to_string(n) + args + ">\n";
  }
  return cat;
}

class CheckList : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    tmp.write("naming.msg", naming_catalogue());
    ASSERT_TRUE(ed->msg.open(tmp.path("naming.msg")));
  }
  void run() {
    ed->loop.screen_mode = mode::kOutput;
    output_screen(*ed);
  }
  // Where each text first shows in what the console was given; npos when it never did.
  std::vector<size_t> shown(const std::vector<std::string>& texts) {
    std::vector<size_t> at;
    for (const std::string& t : texts) at.push_back(con.text.find(t));
    return at;
  }
  static std::string down() { return std::string("\0\x50", 2); }
  static std::string up() { return std::string("\0\x48", 2); }
};

TEST_F(CheckList, DownAndUpWalkTheFindingsAndEnterPutsTheCursorOnOne) {
  open_document(kThree);
  kbd.push("k" + down() + down() + down() + up() + "\r");
  run();
  const std::string first = "<M262 1 1 1 3 <M272 1>>";
  const std::string second = "<M262 2 1 3 2 <M271 2>>";
  const std::string third = "<M262 3 1 4 1 <M269 S7>>";
  const auto at = shown({"<M260 3>", first, second, third, "<M263>"});
  for (size_t a : at) ASSERT_NE(a, std::string::npos) << con.text;
  EXPECT_LT(at[1], at[2]);
  EXPECT_LT(at[2], at[3]);
  EXPECT_LT(at[3], at[4]);
  // Up from the last went back to the second: Enter puts the cursor on its cell.
  EXPECT_NE(con.text.rfind(second), con.text.find(second));
  EXPECT_EQ(ed->loop.screen_mode, mode::kEdit);
  EXPECT_EQ(ed->doc.cur.page, 0);
  EXPECT_EQ(ed->doc.cur.line, 2);
  EXPECT_EQ(ed->doc.cur.column, 1);
  EXPECT_EQ(ed->doc.cur.line_start, kBodyStart + 9);
  EXPECT_EQ(ed->doc.work.tell(), kBodyStart + 10);  // where the edit screen takes it up
}

TEST_F(CheckList, TheWalkStartsAtTheCursorAndEscLeavesItWhereItWas) {
  open_document(kThree);
  ed->doc.cur.line = 1;  // line 2: the next finding is the one on line 3
  ed->doc.cur.line_start = kBodyStart + 5;
  kbd.push("K" + up() + up() + "\x1b\t");
  run();
  const auto at = shown({"<M262 2 1 3 2", "<M262 1 1 1 3", "<M264>"});
  for (size_t a : at) ASSERT_NE(a, std::string::npos) << con.text;
  EXPECT_LT(at[0], at[1]);
  EXPECT_LT(at[1], at[2]);
  // Esc went back to the output screen's keys: Tab then left it for the edit screen.
  EXPECT_EQ(ed->loop.screen_mode, mode::kEdit);
  EXPECT_EQ(ed->doc.cur.line, 1);
  EXPECT_EQ(ed->doc.cur.line_start, kBodyStart + 5);
}

TEST_F(CheckList, NothingFoundAndKeysThatLeave) {
  struct Case {
    std::string body, keys, want;
    int16_t mode;
  };
  const Case cases[] = {
      {"AB\r\nCD\r\n", "K\t", "<M261>", mode::kEdit},
      {kThree, "K" + std::string("\0\x3c", 2), "<M262 1 1 1 3", mode::kEdit},  // F2
      {kThree, "K\x11", "<M262 1 1 1 3", mode::kEnd},                          // Ctrl+Q
      // After the last line the walk starts at the first finding.
      {kThree + "GH\r\n", "K\x1b\t", "<M262 1 1 1 3", mode::kEdit},
      // The work file holds a byte no cell is: where, and nothing moves.
      {"AB\r\nC\x01\r\n", "K\t", "<M265 1 2>", mode::kEdit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ed->doc.work.close();
    ed->doc.scratch.close();
    open_document(c.body);
    ed->doc.cur = CursorState{};
    if (c.body.size() > kThree.size()) ed->doc.cur.line = 4;
    const size_t from = con.text.size();
    kbd.push(c.keys);
    run();
    EXPECT_NE(con.text.find(c.want, from), std::string::npos) << con.text.substr(from);
    EXPECT_EQ(ed->loop.screen_mode, c.mode);
    EXPECT_EQ(ed->doc.cur.line, c.body.size() > kThree.size() ? 4 : 0);
  }
}

// The device edition shows each finding as a guide with its place in braille digits.
TEST(CheckListDevice, GuidesCarryThePlace) {
  test::DeviceEditor d("-#99\r\n$$6\r\nOUT\r\n$$55\r\nF\r\n$$56\r\nNONE\r\n$$57\r\nLAST\r\n",
                       kThree);
  Editor& ed = d.ed;
  test::ScriptKeyboard& kbd = d.kbd;
  struct Case {
    std::string keys;
    const char* guide;
  };
  const Case cases[] = {
      {"\r", "F #A-#A-#C"},
      {std::string("\0\x50\r", 3), "F #A-#C-#B"},
      {std::string("\0\x50\0\x50\0\x50\r", 7), "LAST"},
  };
  for (const Case& c : cases) {
    kbd.push(c.keys);
    ed.doc.cur = CursorState{};
    ASSERT_TRUE(check_list(ed));
    EXPECT_EQ(ed.gdc.line_buffer, c.guide);
  }
  ed.doc.work.close();
  ed.doc.scratch.close();
}

}  // namespace
}  // namespace hapto

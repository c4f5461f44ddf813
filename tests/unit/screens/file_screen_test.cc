/*
 * Drives the screen that opens another document, on real files in a temporary folder with scripted
 * keys and a recorded console. The fixture first opens a document, OLD, so that a test can tell
 * whether a run replaced it or left it alone. Typed lines and keys are queued before file_screen
 * or directory_list is called; the checks then read the result, the work file, the base name and
 * the settings. In directory_list one string carries the pattern in and the chosen name out.
 */
#include "screens/file_screen.hh"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/editor_fixture.hh"

namespace hapto {
namespace {

// 504 blanks, eight digits and CR LF make 514 bytes; the 40 among the digits is the line width
// that the typed-name test expects.
const std::string kHeader = std::string(504, ' ') + "00014025\r\n";

class FileScreen : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    std::string cat = "#99\n";
    for (int n = 1; n <= 161; ++n) {
      // Placeholders make the arguments visible in the console text: message 143 with the value 3
      // appears as <M143 3>.
      const bool entry = n == 141 || n == 142;
      cat += "<M" + std::to_string(n) + (entry ? " %d %s" : n == 143 ? " %d" : "") + ">\n";
    }
    tmp.write("naming.msg", cat);
    ASSERT_TRUE(ed->msg.open(tmp.path("naming.msg")));
    open_document("OLD\r\n");
    ed->base_name = tmp.path("old.bse");
    ed->loop.screen_mode = mode::kFile;
  }
  std::string dir(const std::string& name) const { return tmp.path(name); }
};

// The history was that of the document left: nothing of it applies to the one opened.
TEST_F(FileScreen, AnotherDocumentStartsWithAnEmptyHistory) {
  ASSERT_TRUE(ed->journal.start(ed->prefix + "jnl", ed->prefix + "jnl.bad", 1 << 20));
  ed->journal.begin(StepKind::kBlank, kBodyStart);
  // Turns OLD into XLD as a recorded step; without a committed step the can_undo check at the end
  // would hold from the start.
  ed->journal.edit(ed->doc.work, kBodyStart, 1, [&] {
    ed->doc.work.seek(kBodyStart);
    ed->doc.work.putc('X');
    ed->doc.work.flush();
    return 0;
  });
  ASSERT_TRUE(ed->journal.commit(ed->doc.work, kBodyStart));
  tmp.write("a.bse", kHeader + "AB\r\n");
  kbd.push_line(dir("a.bse"));
  EXPECT_EQ(file_screen(*ed), 0);
  EXPECT_FALSE(ed->journal.can_undo());
  EXPECT_EQ(work_bytes(), kHeader + "AB\r\n");
}

TEST_F(FileScreen, OpensATypedNameWithOrWithoutTheMarker) {
  struct Case {
    std::string typed;
    std::string name;
    bool read_only;
  };
  // The three bodies differ, so comparing the work file's bytes shows which file was opened.
  tmp.write("a.bse", kHeader + "AB\r\n");
  tmp.write("my doc.bse", kHeader + "CD\r\n");
  tmp.write("my doc.bse other", kHeader + "EF\r\n");
  const Case cases[] = {
      {dir("a.bse"), dir("a.bse"), false},
      {dir("a.bse") + " /r", dir("a.bse"), true},
      {dir("my doc.bse"), dir("my doc.bse"), false},
      {dir("my doc.bse") + " -R", dir("my doc.bse"), true},
      {dir("my doc.bse other"), dir("my doc.bse other"), false},  // not a marker: the name
  };
  // Both cases with a marker are followed by one without, so read_only also has to go back to
  // false.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    kbd.push_line(c.typed);
    EXPECT_EQ(file_screen(*ed), 0);
    EXPECT_EQ(ed->base_name, c.name);
    EXPECT_EQ(ed->settings.read_only, c.read_only);
    EXPECT_EQ(work_bytes(), test::read_file(c.name));
    EXPECT_EQ(ed->settings.line_width, 40);
    EXPECT_EQ(ed->doc.work.tell(), kBodyStart);
  }
}

TEST_F(FileScreen, EmptyInputChangesNothing) {
  kbd.push_line("");
  EXPECT_EQ(file_screen(*ed), 1);
  EXPECT_EQ(ed->base_name, tmp.path("old.bse"));
  EXPECT_EQ(body(), "OLD\r\n");
}

TEST_F(FileScreen, ANameThatCannotBeOpenedKeepsTheDocument) {
  ed->settings.read_only = true;
  kbd.push_line(dir("no/such/folder.bse") + " -r");
  kbd.push("x");  // the key after the notice
  con.take();
  EXPECT_EQ(file_screen(*ed), 0);
  EXPECT_NE(con.text.find("<M13><M110>"), std::string::npos) << con.text;
  EXPECT_EQ(ed->base_name, tmp.path("old.bse"));
  EXPECT_TRUE(ed->settings.read_only);
  EXPECT_EQ(body(), "OLD\r\n");
}

TEST_F(FileScreen, APatternThatMatchesNothingCreatesNoFile) {
  // A star is an ordinary character in a file name on Linux, so taking the pattern for a new name
  // could create this file.
  kbd.push_line(dir("*.none"));
  kbd.push("x");
  EXPECT_EQ(file_screen(*ed), 0);
  EXPECT_FALSE(std::filesystem::exists(dir("*.none")));
  EXPECT_EQ(ed->base_name, tmp.path("old.bse"));
  EXPECT_EQ(body(), "OLD\r\n");
}

TEST_F(FileScreen, ANewNameIsCreatedEmptyWithAFreshHeader) {
  kbd.push_line(dir("new.bse"));
  EXPECT_EQ(file_screen(*ed), 0);
  EXPECT_TRUE(std::filesystem::exists(dir("new.bse")));
  // substr stops at the end of the string, so the sizes agree only when the work file has at least
  // kBodyStart bytes.
  EXPECT_EQ(work_bytes().substr(0, kBodyStart).size(), static_cast<size_t>(kBodyStart));
}

TEST_F(FileScreen, ADocumentThatFailsItsChecksEndsTheRun) {
  tmp.write("bad.bse", "not a header\r\n");
  tmp.write("foreign.bse", kHeader + "A\x01");
  for (const char* name : {"bad.bse", "foreign.bse"}) {
    SCOPED_TRACE(name);
    // A failed run may leave the work file closed; the next one needs it open.
    if (!ed->doc.work.is_open()) {
      ASSERT_TRUE(ed->doc.work.open(ed->prefix + "tnj", "r+b"));
    }
    ed->loop.screen_mode = mode::kFile;
    kbd.push_line(dir(name));
    EXPECT_EQ(file_screen(*ed), -1);
    EXPECT_EQ(ed->loop.screen_mode, mode::kEnd);
  }
}

TEST_F(FileScreen, TheListIsSortedBrowsedWithWrapAndChosen) {
  std::filesystem::create_directories(dir("d/sub"));
  for (const char* n : {"d/c.bse", "d/a.bse", "d/b.bse", "d/sub/z.bse"}) {
    tmp.write(n, kHeader + "Z\r\n");
  }
  struct Case {
    const char* name;
    std::string pattern;
    std::string keys;
    std::string chosen;  // the input afterwards
  };
  // A space moves one entry on and Enter chooses: from a.bse, three spaces pass b.bse and c.bse
  // and come back to a.bse. The Up case needs the explicit length 5, because its key begins with a
  // zero byte, which would end a plain C string.
  const Case cases[] = {
      {"first entry", dir("d/*.bse"), "\r", dir("d/a.bse")},
      {"second entry", dir("d/*.bse"), " \r", dir("d/b.bse")},
      {"wraps round", dir("d/*.bse"), "   \r", dir("d/a.bse")},
      {"Up goes back to the first", dir("d/*.bse"), std::string("  \0\x48\r", 5), dir("d/a.bse")},
      {"Esc empties the input", dir("d/*.bse"), "\x1b", ""},
      // Sorted: ".", "..", "a.bse", "b.bse", "c.bse", "sub"; into sub, then its one file.
      {"descends into a folder", dir("d/*"), "     \r  \r", dir("d/sub/z.bse")},
      {"nothing matches", dir("d/*.txt"), "", dir("d/*.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kbd.push(c.keys);
    std::string input = c.pattern;
    directory_list(*ed, input);
    EXPECT_EQ(input, c.chosen);
    EXPECT_EQ(ed->doc.scratch.length(), 0);  // the list is gone when it closes
    // Keys that a case left unread must not reach the next list.
    kbd.keys.clear();
  }
}

TEST_F(FileScreen, ChoosingDotListsTheSameFolderAgain) {
  std::filesystem::create_directories(dir("e"));
  tmp.write("e/x.bse", kHeader);
  std::string input = dir("e/*");
  kbd.push("\r  \r");  // ".", then in the same list "." ".." "x.bse"
  con.take();
  directory_list(*ed, input);
  EXPECT_EQ(input, dir("e/x.bse"));
  EXPECT_NE(con.text.find("<M143 3>"), std::string::npos) << con.text;
}

}  // namespace
}  // namespace hapto

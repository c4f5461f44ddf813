#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/file_helpers.hh"
#include "support/editor_fixture.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

using test::EditorFixture;

class KeyboardReader : public EditorFixture {};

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
    ed->loop.screen_mode = 2;
    ed->loop.ext_code = 0x55;
    kbd.push(c.bytes);
    EXPECT_EQ(ed->keyboard_reader(), c.result);
    EXPECT_EQ(ed->loop.ext_code, c.ext);
    EXPECT_EQ(ed->loop.screen_mode, c.mode);
  }
}

TEST_F(KeyboardReader, ExtendedKeysRecordTheModeAndToggle) {
  ed->loop.screen_mode = 2;
  kbd.push(std::string("\0\x3f", 2));  // F5
  ed->keyboard_reader();
  EXPECT_EQ(ed->loop.previous_mode, 5);
  kbd.push(std::string("\0\x52\0\x52\0\x52", 6));  // Ins three times
  ed->keyboard_reader();
  EXPECT_EQ(ed->settings.insert_mode, 1);
  ed->keyboard_reader();
  EXPECT_EQ(ed->settings.insert_mode, 0);
  ed->settings.insert_mode = 7;  // any other value becomes 0
  ed->keyboard_reader();
  EXPECT_EQ(ed->settings.insert_mode, 0);
  kbd.push(std::string("\0\x43", 2));
  ed->keyboard_reader();
  EXPECT_TRUE(ed->reading.foreign_quotation);
  kbd.push(std::string("\0\x44", 2));
  ed->keyboard_reader();
  EXPECT_FALSE(ed->reading.foreign_quotation);
}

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
    int16_t v = 99;
    EXPECT_EQ(ed->read_number(v), c.length) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
}

class ShowHelp : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    std::string cat = "#2\nline one\n;a comment\nline two\nline three\n#3\nother help\n#99\n";
    for (int i = 1; i <= 93; ++i) cat += "<M" + std::to_string(i) + ">\n";
    ASSERT_TRUE(test::write_file(ed->prefix + "msg", cat));
    ASSERT_TRUE(ed->msg.open(ed->prefix + "msg"));
  }
};

TEST_F(ShowHelp, PrintsTheModesPageBetweenItsFrameMessages) {
  ed->loop.screen_mode = 2;
  kbd.push("x");  // the key that ends the page
  ed->show_help();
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

TEST_F(ShowHelp, TabStopsTheListingAndOtherKeysDoNot) {
  ed->loop.screen_mode = 2;
  kbd.push("\tx");  // TAB waits before the first line is printed; x ends the page
  ed->show_help();
  EXPECT_NE(con.text.find("line one"), std::string::npos);
  EXPECT_EQ(con.text.find("line two"), std::string::npos);
  EXPECT_NE(con.text.find("<M92>"), std::string::npos);

  con.take();
  kbd.push("zx");  // another key is read but the listing goes on
  ed->show_help();
  EXPECT_NE(con.text.find("line three"), std::string::npos);
}

class FileHelpers : public EditorFixture {};

TEST_F(FileHelpers, CopyStopsAtTheEndMarkAndCompareSeesEveryByte) {
  std::string big(200000, 'A');
  tmp.write("src.bin", big + "BC\x1a" + "DE");
  FileStream src, dst;
  ASSERT_TRUE(src.open(tmp.path("src.bin"), "rb"));
  ASSERT_TRUE(dst.open(tmp.path("dst.bin"), "w+b"));
  tmp.write("dst.bin", "old content that is longer");
  EXPECT_EQ(copy_file(src, dst), 0);
  dst.flush();
  EXPECT_EQ(tmp.read("dst.bin"), big + "BC");
  EXPECT_EQ(compare_files(src, dst), 1);  // lengths differ: the source still has its tail

  FileStream a, b;
  tmp.write("a", big + "X");
  tmp.write("b", big + "Y");
  ASSERT_TRUE(a.open(tmp.path("a"), "rb"));
  ASSERT_TRUE(b.open(tmp.path("b"), "rb"));
  a.seek(17);
  EXPECT_EQ(compare_files(a, b), 1);
  EXPECT_EQ(a.tell(), 17);  // positions are restored
  FileStream c;
  ASSERT_TRUE(c.open(tmp.path("a"), "rb"));
  EXPECT_EQ(compare_files(a, c), 0);
  FileStream closed;
  EXPECT_EQ(compare_files(a, closed), -1);
}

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
    ed->doc.work.close();
    ed->doc.scratch.close();
    open_document(c.body);
    std::string cat = "#99\n";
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
      EXPECT_EQ(ed->doc.work.tell(), ed->doc.work.length());
    }
  }
}

TEST_F(FileHelpers, SaveReplacesTheFileFollowsLinksKeepsPermissions) {
  open_document("AB\r\n");
  std::string target = tmp.path("doc.bse");
  test::write_file(target, "old");
  ::chmod(target.c_str(), 0640);
  std::string link = tmp.path("link.bse");
  ASSERT_EQ(::symlink("doc.bse", link.c_str()), 0);
  ed->base_name = link;
  ed->doc.work.seek(kBodyStart + 2);
  ASSERT_EQ(save_document(*ed), 0);
  EXPECT_EQ(test::read_file(target), work_bytes());
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ed->doc.work.tell(), kBodyStart + 2);  // the work file keeps its place
  EXPECT_TRUE(ed->base.is_open());
  // No temporary file stays behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(tmp.dir()))
    files += e.path().filename().string()[0] == '.';
  EXPECT_EQ(files, 0);
}

TEST_F(FileHelpers, FailedSaveLeavesTheOldFile) {
  open_document("AB\r\n");
  ed->base_name = tmp.path("gone/doc.bse");
  EXPECT_EQ(save_document(*ed), 1);
  std::filesystem::create_directories(tmp.path("isdir.bse"));
  ed->base_name = tmp.path("isdir.bse");
  EXPECT_EQ(save_document(*ed), 1);
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path("isdir.bse")));
}

}  // namespace
}  // namespace hapto

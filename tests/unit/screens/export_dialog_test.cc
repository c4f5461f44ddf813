#include "screens/export_dialog.hh"

#include <gtest/gtest.h>

#include <string>

#include "support/editor_fixture.hh"

namespace hapto {
namespace {

const std::string kImage = std::string(504, ' ') + "00021803\r\nAB\r\nC\fD";

class ExportDialog : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    std::string cat = "#99\n";
    for (int n = 1; n <= 170; ++n) {
      cat += "<M" + std::to_string(n) + (n == 166 ? " %s" : n == 167 ? " %d %d" : "") + ">\n";
    }
    tmp.write("naming.msg", cat);
    ASSERT_TRUE(ed->msg.open(tmp.path("naming.msg")));
    open_document("AB\r\nC\fD");
  }
};

TEST_F(ExportDialog, EachFormatFromTheDocumentAsItStands) {
  struct Case {
    const char* key;
    const char* name;
    std::string want;
  };
  const Case cases[] = {
      {"b", "doc.brf", "AB\r\nC\r\n\fD"},  // a last line without ending stays so
      {"U", "doc.txt", "\xe2\xa0\x81\xe2\xa0\x83\n\xe2\xa0\x89\n\f\xe2\xa0\x99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kbd.push(c.key);
    kbd.push_line(tmp.path(c.name));
    con.take();
    export_dialog(*ed);
    EXPECT_EQ(tmp.read(c.name), c.want);
    EXPECT_NE(con.text.find("<M166 " + tmp.path(c.name) + ">"), std::string::npos) << con.text;
  }
}

TEST_F(ExportDialog, PefAndKanaComeFromTheSameDocument) {
  std::string pef, kana;
  ASSERT_FALSE(export_image(kImage, ExportKind::kPef, ed->dict, false, "doc", pef));
  EXPECT_NE(pef.find("<dc:title>doc</dc:title>"), std::string::npos) << pef;
  EXPECT_NE(pef.find("cols=\"18\""), std::string::npos) << pef;
  ASSERT_FALSE(export_image(kImage, ExportKind::kKana, ed->dict, false, "doc", kana));
  EXPECT_EQ(kana.substr(0, 5), "AABB\n");  // the fixture's dictionary reads a cell twice
}

TEST_F(ExportDialog, ExistingFileAndBadDocumentsWriteNothing) {
  tmp.write("old.brf", "old");
  kbd.push("b");
  kbd.push_line(tmp.path("old.brf"));
  kbd.push("n");  // not overwritten
  export_dialog(*ed);
  EXPECT_EQ(tmp.read("old.brf"), "old");

  std::string out;
  const std::string wide = std::string(504, ' ') + "00010203\r\nABCD\r\n";
  auto bad = export_image(wide, ExportKind::kBrf, ed->dict, false, "doc", out);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->page, 1);
  EXPECT_EQ(bad->line, 1);

  kbd.push("x");  // no format: no name is asked for
  kbd.push_line(tmp.path("never.brf"));
  export_dialog(*ed);
  EXPECT_EQ(kbd.lines.size(), 1u);
}

}  // namespace
}  // namespace hapto

#include "screens/export_dialog.hh"

#include <gtest/gtest.h>

#include <filesystem>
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
    for (int n = 1; n <= 300; ++n) {
      const bool place = n == 167 || n == 290 || n == 291;
      cat += "<M" + std::to_string(n) + (n == 166 ? " %s" : place ? " %d %d" : "") + ">\n";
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
      {"b", "doc.brf", "AB\r\nC\r\n\fD\r\n\f"},  // the last page ended for an embosser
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

TEST_F(ExportDialog, HtmlAndPefTitlesAreSafeWhateverTheName) {
  // The page view from the H key: every page, each line drawn and read.
  kbd.push("h");
  kbd.push_line(tmp.path("doc.html"));
  export_dialog(*ed);
  const std::string html = tmp.read("doc.html");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << html;
  EXPECT_NE(html.find("<h2 id=\"p2\">2 "), std::string::npos);
  EXPECT_NE(html.find("<p class=\"kana\">AABB</p>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<script"), std::string::npos);
  // A Shift-JIS name (点字 in CP932) and a control character: UTF-8 and no control in XML.
  const std::string image = std::string(504, ' ') + "00010203\r\nAB\r\n";
  std::string pef;
  ed->base_name = "dir/\x93\x5f\x8e\x9a\x01<x>.bse";
  ASSERT_FALSE(export_image(image, ExportKind::kPef, ed->dict, false, "\x01<\xff>", pef));
  EXPECT_NE(pef.find("<dc:title>&lt;\xEF\xBF\xBD&gt;</dc:title>"), std::string::npos) << pef;
  kbd.push("p");
  kbd.push_line(tmp.path("doc.pef"));
  export_dialog(*ed);
  EXPECT_NE(tmp.read("doc.pef").find("<dc:title>\xE7\x82\xB9\xE5\xAD\x97&lt;x&gt;</dc:title>"),
            std::string::npos)
      << tmp.read("doc.pef");
}

TEST_F(ExportDialog, ExistingFileAndBadDocumentsWriteNothing) {
  tmp.write("old.brf", "old");
  kbd.push("b");
  kbd.push_line(tmp.path("old.brf"));
  kbd.push("n");  // not overwritten
  export_dialog(*ed);
  EXPECT_EQ(tmp.read("old.brf"), "old");

  // A line wider than the format: only PEF, whose rows hold cols cells, refuses it.
  std::string out;
  const std::string wide = std::string(504, ' ') + "00010203\r\nABCD\r\n";
  for (ExportKind kind :
       {ExportKind::kBrf, ExportKind::kUnicode, ExportKind::kKana, ExportKind::kHtml}) {
    EXPECT_FALSE(export_image(wide, kind, ed->dict, false, "doc", out));
  }
  auto bad = export_image(wide, ExportKind::kPef, ed->dict, false, "doc", out);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->page, 1);
  EXPECT_EQ(bad->line, 1);
  bad = export_image("not a document", ExportKind::kBrf, ed->dict, false, "doc", out);
  ASSERT_TRUE(bad);

  // In the dialog, the PEF refusal names the place and the keys that mend it (message 290);
  // BRF of the same document is written.
  const std::string wide_line(40, 'C');  // the fixture's format has 32 cells
  open_document("AB\r\n" + wide_line + "\r\n");
  kbd.push("p");
  kbd.push_line(tmp.path("wide.pef"));
  con.take();
  export_dialog(*ed);
  EXPECT_NE(con.text.find("<M290 1 2>"), std::string::npos) << con.text;
  EXPECT_FALSE(std::filesystem::exists(tmp.path("wide.pef")));
  kbd.push("b");
  kbd.push_line(tmp.path("wide.brf"));
  export_dialog(*ed);
  EXPECT_EQ(tmp.read("wide.brf"), "AB\r\n" + wide_line + "\r\n\f");

  kbd.push("x");  // no format: no name is asked for
  kbd.push_line(tmp.path("never.brf"));
  export_dialog(*ed);
  EXPECT_EQ(kbd.lines.size(), 1u);
}

}  // namespace
}  // namespace hapto

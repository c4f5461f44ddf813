/*
 * Checks which message an insertion or deletion puts on the console, and what it does to the
 * loop's notice_shown and previous_mode. The fixture loads a catalogue of self-naming messages, so
 * comparing the console text tells which message was chosen. Each call is preceded by con.take(),
 * which leaves only that call's output to compare.
 */
#include "screens/edit_notices.hh"

#include <gtest/gtest.h>

#include <string>

#include "support/editor_fixture.hh"

namespace hapto {
namespace {

// A catalogue whose messages name themselves, so tests can see which one was shown.
const char kCatalogue[] =
    "#99\n"
    "$$83\n<M83>\n<M84>\n<M85>\n<M86>\n<M87>\n<M88>\n<M89>\n"
    "$$137\n<R%s>\n";

class EditNotices : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    tmp.write("notices.msg", kCatalogue);
    // A fatal failure here makes gtest skip the test body, so no test runs against another
    // catalogue.
    ASSERT_TRUE(ed->msg.open(tmp.path("notices.msg")));
  }
};

constexpr int32_t B = kBodyStart;

TEST_F(EditNotices, EachInsertionTellsWhatItWrote) {
  struct Case {
    const char* name;
    std::string body;
    int32_t x;
    // `under` is the body byte at x, or 0 when x is at the end of the body.
    uint8_t key, under;
    int16_t line_before, lines_per_page;
    const char* message;
  };
  const Case cases[] = {
      {"line break", "ABDE", B + 2, '\r', 'D', 0, 18, "<M87>"},
      {"line break filling the page", "A\r\nB", B + 4, '\r', 0, 1, 2, "<M86>"},
      {"page break", "ABD\r\n", B + 1, '\n', 'B', 0, 18, "<M88>"},
      {"cell", "ABD\r\n", B + 1, ' ', 'B', 0, 18, "<M89>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so the previous row's files are closed before the next document
    // is opened.
    ed->doc.work.close();
    ed->doc.scratch.close();
    open_document(c.body);
    ed->settings.lines_per_page = c.lines_per_page;
    ed->doc.cur.line = c.line_before;
    ed->loop.notice_shown = false;
    // Any value but -1 would do: the check below must see the call itself write -1.
    ed->loop.previous_mode = 2;
    con.take();
    insert_with_notice(*ed, c.x, c.key, c.under);
    EXPECT_EQ(con.text, c.message);
    EXPECT_TRUE(ed->loop.notice_shown);
    EXPECT_EQ(ed->loop.previous_mode, -1);
  }
}

TEST_F(EditNotices, ReadOnlyInsertionSaysNothing) {
  open_document("AB\r\n");
  ed->settings.read_only = true;
  ed->loop.previous_mode = 2;
  con.take();
  insert_with_notice(*ed, B, '\r', 'A');
  EXPECT_EQ(con.text, "");
  EXPECT_FALSE(ed->loop.notice_shown);
  EXPECT_EQ(ed->loop.previous_mode, 2);
  EXPECT_EQ(body(), "AB\r\n");
}

TEST_F(EditNotices, DeletionsAreAnnouncedOnlyWhenAskedAndDone) {
  struct Case {
    const char* name;
    std::string body;
    int32_t line_start, x;
    // The byte at x for a single deletion, 1 for the whole line, 0 at the end of the body.
    int target;
    int result;
    const char* announcement;  // null: nothing is shown
  };
  const Case cases[] = {
      {"line end", "AB\r\nCD\r\n", B, B + 2, '\r', 0, "<M85>"},
      {"page break", "AB\fCD\r\n", B, B + 2, '\f', 0, "<M84>"},
      {"cell, with its reading", "ABC\r\n", B, B + 1, 'B', 0, "<RBB>"},
      {"whole line", "AB\r\nCD\r\nEF", B + 4, B + 4, 1, 0, "<M83>"},
      {"nothing at the end", "AB\r\n", B + 4, B + 4, 0, 1, nullptr},
      {"no line at the end", "AB\r\n", B + 4, B + 4, 1, 1, nullptr},
  };
  // The result must be the same in both passes; only the message depends on the setting.
  for (bool announce : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (announce ? " (announced)" : ""));
      ed->doc.work.close();
      ed->doc.scratch.close();
      open_document(c.body);
      ed->settings.announce_deletions = announce;
      ed->doc.cur.line_start = c.line_start;
      ed->loop.notice_shown = false;
      ed->doc.work.seek(c.line_start);
      con.take();
      EXPECT_EQ(delete_with_notice(*ed, c.x, c.target), c.result);
      if (announce && c.announcement) {
        EXPECT_EQ(con.text, c.announcement);
        EXPECT_TRUE(ed->loop.notice_shown);
      } else {
        EXPECT_EQ(con.text, "");
        EXPECT_FALSE(ed->loop.notice_shown);
      }
    }
  }
}

}  // namespace
}  // namespace hapto

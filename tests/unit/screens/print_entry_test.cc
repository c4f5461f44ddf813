/*
 * Checks that print text typed at a prompt in the line editor, or read from a file through the
 * output screen, is translated to braille cells and inserted into the document. Keys and typed
 * lines are queued first, then the editor step runs until it returns, and the body and the console
 * text are compared. Expected cells come from the translator itself, so these tests cover
 * insertion, messages and undo rather than the translation rules. Most cases depend on the
 * analyser's dictionary and skip themselves where it cannot be loaded.
 */
#include "screens/print_entry.hh"

#include <gtest/gtest.h>

#include <string>

#include "screens/history.hh"
#include "screens/line_editor.hh"
#include "screens/output_screen.hh"
#include "support/editor_fixture.hh"
#include "translate/analyser.hh"
#include "translate/print_translator.hh"

namespace hapto {
namespace {

using test::EditorFixture;

constexpr char kCtrlT = static_cast<char>(kPrintPromptKey);

// The editor's own steps with scripted keys and typed lines, on a real work file and history,
// with a catalogue whose message n reads "<Mn>".
class PrintEntry : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    std::string msg = "; test catalogue\n#2\nhelp\n#99\n";
    // Numbered texts let a test look for a message by its number, whatever the wording of the real
    // catalogue.
    for (int n = 1; n <= 259; ++n) msg += "<M" + std::to_string(n) + ">\n";
    ASSERT_TRUE(test::write_file(tmp.path("HAPTO.msg"), msg));
    ASSERT_TRUE(ed->msg.open(tmp.path("HAPTO.msg")));
    ASSERT_TRUE(ed->journal.start(ed->prefix + "jnl", ed->prefix + "jnl.bad", 1 << 20));
  }
  void TearDown() override {
    ed->msg.close();
    EditorFixture::TearDown();
  }
  // The closing bracket keeps message 1 from matching inside message 12. Console text accumulates,
  // so a loop passes the earlier length as from to ignore messages of previous passes.
  bool shown(int n, size_t from = 0) const {
    return con.text.find("<M" + std::to_string(n) + ">", from) != std::string::npos;
  }

  // What the translator makes of a sentence, for the cases that need the analyser.
  static std::string sentence(const std::string& text) {
    PrintTranslator t;
    std::string cells;
    std::u32string missing;
    EXPECT_TRUE(t.translate_sentence(text, false, cells, missing));
    return cells;
  }
  // Runs the editor at once, so keys and typed lines must be queued before this is called. The
  // column is set after opening, so that it applies to the new document.
  void line_editor_on(const std::string& body, int16_t column) {
    open_document(body);
    ed->loop.screen_mode = mode::kLineEditor;
    ed->loop.previous_mode = mode::kLineEditor;
    ed->doc.cur.column = column;
    line_editor(*ed);
  }
};

bool analyser_here() {
  PrintTranslator t;
  return t.load_analyser();
}

TEST_F(PrintEntry, TheSentenceIsInsertedAtTheCursorWhateverTheInsertSetting) {
  if (!analyser_here()) GTEST_SKIP() << "no MeCab dictionary (mecab-ipadic-utf8)";
  ed->settings.insert_mode = 0;  // overwrite: the prompt still inserts
  // The Tab is queued ahead of the sentence but is meant for the line editor, after the prompt has
  // closed. This relies on typed lines being held apart from single keys.
  kbd.push(std::string(1, kCtrlT) + "\t");
  kbd.push_line("本を読む。");
  line_editor_on("AB\r\nCD\r\n", 1);
  const std::string cells = sentence("本を読む。");
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(body(), "A" + cells + "B\r\nCD\r\n");
  // The cursor ends behind the inserted cells, on the B that stood at column 1 before.
  EXPECT_EQ(ed->doc.cur.column, static_cast<int16_t>(1 + cells.size()));
  EXPECT_TRUE(shown(msg::kPrintSentencePrompt));
  EXPECT_TRUE(shown(msg::kPrintSentenceDone));
  // The stay is one step of the history: one undo takes the sentence back.
  ASSERT_TRUE(take_back_step(*ed, false));
  EXPECT_EQ(body(), "AB\r\nCD\r\n");
}

TEST_F(PrintEntry, CtrlTOpensThePromptInSixKeyEntryToo) {
  if (!analyser_here()) GTEST_SKIP() << "no MeCab dictionary (mecab-ipadic-utf8)";
  ed->settings.key_entry_mode = 1;
  kbd.push(std::string(1, kCtrlT) + "\t");
  kbd.push_line("本を読む。");
  line_editor_on("AB\r\n", 2);
  EXPECT_EQ(body(), "AB" + sentence("本を読む。") + "\r\n");
}

TEST_F(PrintEntry, OneCtrlZInTheLineTakesTheSentenceBack) {
  if (!analyser_here()) GTEST_SKIP() << "no MeCab dictionary (mecab-ipadic-utf8)";
  // Two changes precede the Ctrl-Z: the X typed over A, and the sentence. Only the later one may
  // go, so the X has to survive.
  kbd.push("X" + std::string(1, kCtrlT) + "\x1a\t");
  kbd.push_line("本を読む。");
  line_editor_on("AB\r\n", 0);
  EXPECT_EQ(body(), "XB\r\n");  // X over A, the sentence taken back
}

TEST_F(PrintEntry, EscOrAnEmptyLineGivesUp) {
  for (const char* typed : {"本を\x1b", ""}) {
    SCOPED_TRACE(typed);
    const size_t from = con.text.size();
    kbd.push(std::string(1, kCtrlT) + "\t");
    kbd.push_line(typed);
    line_editor_on("AB\r\n", 1);
    EXPECT_EQ(body(), "AB\r\n");
    EXPECT_TRUE(shown(msg::kPrintGivenUp, from));
    // Each pass opens a new document, so the files of the previous one are closed first.
    ed->doc.work.close();
    ed->doc.scratch.close();
  }
}

TEST_F(PrintEntry, ASentenceTheLineCannotHoldChangesNothing) {
  if (!analyser_here()) GTEST_SKIP() << "no MeCab dictionary (mecab-ipadic-utf8)";
  // With its CR LF the line takes kLineBufferSize - 2 bytes, leaving room for two more at most,
  // which is too few for the sentence. It must be refused whole, not cut to fit.
  const std::string full(kLineBufferSize - 4, 'A');
  kbd.push(std::string(1, kCtrlT) + "\t");
  kbd.push_line("本を読む。");
  line_editor_on(full + "\r\n", 0);
  EXPECT_EQ(body(), full + "\r\n");
  EXPECT_TRUE(shown(msg::kPrintTooLong));
}

TEST_F(PrintEntry, ACharacterWithNoBrailleFormIsNamedWithItsPlace) {
  // Kana need no analyser when it is missing, so this runs everywhere.
  kbd.push(std::string(1, kCtrlT) + "\t");
  kbd.push_line("\xe3\x81\x82\xe2\x98\x83");  // あ and a snowman
  line_editor_on("AB\r\n", 0);
  if (Analyser::built_in() && analyser_here()) {
    EXPECT_TRUE(shown(msg::kNoBrailleForm));
    // AB and CR LF are four bytes, and one cell makes five. The unknown character is reported but
    // does not stop the rest from being inserted.
    EXPECT_EQ(body().size(), 5u);  // the one cell of あ, nothing for the snowman
  } else {
    EXPECT_TRUE(shown(msg::kAnalyserMissing));
  }
}

TEST_F(PrintEntry, TheOutputScreenInsertsATextFileAsOneStep) {
  if (!analyser_here()) GTEST_SKIP() << "no MeCab dictionary (mecab-ipadic-utf8)";
  ASSERT_TRUE(test::write_file(tmp.path("book.txt"), "本を読む。\n"));
  open_document("AB\r\nCD\r\n");
  ed->doc.cur.line_start = kBodyStart + 4;
  ed->doc.cur.line = 1;
  ed->doc.work.seek(kBodyStart + 4);
  kbd.push("T");
  kbd.push_line(tmp.path("book.txt"));
  kbd.push("x");  // the result step's key
  ed->loop.screen_mode = mode::kOutput;
  output_screen(*ed);
  // The line feed of the text file becomes CR LF in the document, and CD moves down unchanged.
  EXPECT_EQ(body(), "AB\r\n" + sentence("本を読む。") + "\r\nCD\r\n");
  EXPECT_TRUE(shown(msg::kPrintInserted));
  EXPECT_EQ(ed->loop.screen_mode, mode::kEdit);
  ASSERT_TRUE(take_back_step(*ed, false));
  EXPECT_EQ(body(), "AB\r\nCD\r\n");
}

TEST_F(PrintEntry, TheOutputScreenRefusesAFileThatIsNoText) {
  struct Case {
    const char* name;
    std::string bytes;
    int message;
  };
  // Empty bytes mean the file is never created. The byte 0xFF cannot occur in UTF-8, so the second
  // file is refused as a whole, and its valid first line is not inserted either.
  const Case cases[] = {{"missing.txt", "", msg::kPrintUnreadable},
                        {"bad.txt", "ok\n\xff\xff\n", msg::kPrintNotText}};
  open_document("AB\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) {
      ASSERT_TRUE(test::write_file(tmp.path(c.name), c.bytes));
    }
    const size_t from = con.text.size();
    kbd.push("T");
    kbd.push_line(tmp.path(c.name));
    kbd.push("x");
    ed->loop.screen_mode = mode::kOutput;
    output_screen(*ed);
    EXPECT_EQ(body(), "AB\r\n");
    EXPECT_TRUE(shown(c.message, from));
  }
}

TEST_F(PrintEntry, TheUserDictionaryBesideTheSettingsWins) {
  if (!analyser_here()) GTEST_SKIP() << "no MeCab dictionary (mecab-ipadic-utf8)";
  // The entry gives the character a reading other than its usual one, so the result shows which
  // dictionary was used. The line without a comma must be reported without spoiling the entry
  // before it.
  ASSERT_TRUE(test::write_file(tmp.path("HAPTO.udc"), "本,ほむ\nno comma\n"));
  kbd.push(std::string(1, kCtrlT) + "\t");
  kbd.push_line("本");
  line_editor_on("\r\n", 0);
  PrintTranslator t;
  std::string cells;
  std::u32string missing;
  // The sentence helper passes false as the second argument, while the expected cells here are
  // made with true, so the translator is called directly.
  t.translate_sentence("ほむ", true, cells, missing);
  EXPECT_EQ(body(), cells + "\r\n");
  EXPECT_TRUE(shown(msg::kUserDictionaryLine));
}

}  // namespace
}  // namespace hapto

#include "screens/print_entry.hh"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "common/key.hh"
#include "context/editor.hh"
#include "document/braille_formats.hh"
#include "document/transfers.hh"
#include "platform/file_stream.hh"
#include "platform/sjis_text.hh"
#include "platform/whole_file.hh"
#include "screens/history.hh"
#include "translate/print_text.hh"
#include "translate/print_translator.hh"

namespace hapto {
namespace {

// A typed sentence is bounded like a line of cells: more would not fit the line buffer.
constexpr int kSentenceBytes = 1000;

void notice(Editor& ed, int n) {
  ed.show_message(n);
  ed.loop.notice_shown = true;
}

// The user's dictionary beside the settings, then the one beside the program: the same word
// in both reads as the user's.
void load_user_dictionaries(Editor& ed, PrintTranslator& t) {
  UserDictionary d;
  std::string paths[] = {ed.state_dir + "HAPTO.udc", ed.program_dir + "HAPTO.udc"};
  const int count = ed.state_dir == ed.program_dir ? 1 : 2;
  for (int i = 0; i < count; ++i) {
    std::string text;
    if (read_whole(paths[i], text) != 0) continue;  // no dictionary there
    const std::vector<int> bad = d.load(text);
    if (!bad.empty()) {
      ed.show_message_format(msg::kUserDictionaryLine, {FmtArg::native(paths[i]), bad.front()});
      ed.loop.notice_shown = true;
    }
  }
  t.set_user_dictionary(std::move(d));
}

// The translator, made at its first use with the user dictionary; the analyser inside it is
// loaded only when print first needs it.
PrintTranslator& translator(Editor& ed) {
  if (!ed.print_translator) {
    ed.print_translator = std::make_shared<PrintTranslator>();
    load_user_dictionaries(ed, *ed.print_translator);
  }
  return *ed.print_translator;
}

// Print as UTF-8: UTF-8 as it is (without a byte order mark), else Shift-JIS. 0, or the first
// line that is neither.
int as_utf8(std::string& text) {
  if (first_bad_utf8_line(text) == 0) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return 0;
  }
  std::string utf8;
  int bad_line = 0;
  if (!sjis_text_to_utf8(text, utf8, bad_line)) return bad_line;
  text = std::move(utf8);
  return 0;
}

// A character for the notice row: itself where Shift-JIS has it, and its code.
std::string character_text(char32_t c) {
  std::string utf8;
  append_utf8(utf8, c);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  const std::string sjis = utf8_to_sjis(utf8);
  return sjis.empty() ? std::string(code) : "\x81\x75" + sjis + "\x81\x76 (" + code + ")";
}

void report_missing(Editor& ed, int page, int line, char32_t c, size_t count) {
  const std::string text = character_text(c);
  if (count > 1) {
    ed.show_message_format(msg::kNoBrailleFormMore,
                           {page, line, FmtArg::sjis(text), static_cast<int>(count - 1)});
  } else {
    ed.show_message_format(msg::kNoBrailleForm, {page, line, FmtArg::sjis(text)});
  }
  ed.loop.notice_shown = true;
}

// The translation's missing characters at their place in the document, where the inserted
// lines start at the current line (pages counted by the lines per page).
void report_missing_in(Editor& ed, const Translation& tr) {
  if (tr.missing.empty()) return;
  const MissingCharacter& m = tr.missing.front();
  const int lpp = ed.settings.lines_per_page;
  int page = ed.doc.cur.page + m.page, line = m.line;
  if (lpp > 0) {
    const long index =
        static_cast<long>(ed.doc.cur.line) + static_cast<long>(m.page - 1) * lpp + (m.line - 1);
    page = ed.doc.cur.page + 1 + static_cast<int>(index / lpp);
    line = static_cast<int>(index % lpp) + 1;
  }
  report_missing(ed, page, line, m.character, tr.missing.size());
}

// The translation as a BASE image in a file of its own that has no name: a kill leaves no file
// behind, and insert pages reads it like any other document. -1 when it cannot be written.
int64_t write_translation(Editor& ed, const Translation& tr, FileStream& out) {
  BrailleText doc;
  doc.format = ed.page_format();
  for (size_t pg = 0; pg < tr.pages.size(); ++pg) {
    for (size_t l = 0; l < tr.pages[pg].size(); ++l) {
      doc.lines.push_back(
          BodyLine{tr.pages[pg][l], LineEnd::kCrLf, static_cast<int>(pg), static_cast<int>(l)});
    }
  }
  std::string name = ed.state_dir + "HAPTO.txtXXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return -1;
  ::close(fd);
  const bool opened = out.open(name, "w+b");
  ::unlink(name.c_str());
  if (!opened) return -1;
  const std::string image = write_base(doc);
  if (!out.write(image) || !out.flush()) return -1;
  out.seek(0);
  return page_count(doc);
}

TransferOutcome failed(Editor& ed) {
  ed.show_guide(guide::kTransferFailed);
  ed.doc.work.seek(ed.doc.cur.line_start);
  return TransferOutcome::kFailed;
}

// The text of a file, as UTF-8; empty with the reason shown when there is none.
bool read_print_file(Editor& ed, const std::string& name, std::string& text) {
  if (name.empty() || read_whole(name, text) != 0) {
    ed.show_message_format(msg::kPrintUnreadable, {FmtArg::native(name)});
    return false;
  }
  if (const int bad = as_utf8(text); bad != 0) {
    ed.show_message_format(msg::kPrintNotText, {FmtArg::native(name), bad});
    return false;
  }
  return true;
}

}  // namespace

TransferOutcome insert_print_text_dialog(Editor& ed) {
  const int32_t at = ed.doc.cur.line_start;
  ed.show_guide(guide::kInsertPages);
  ed.show_message(msg::kTitlePrintText);
  ed.show_message(msg::kPrintFilePrompt);
  std::string name, text;
  ed.read_text_line(name);
  if (!read_print_file(ed, name, text)) return failed(ed);
  const LayoutFormat f{ed.settings.line_width, ed.settings.lines_per_page,
                       std::max<int>(ed.settings.indent, 0)};
  Translation tr;
  if (!translator(ed).translate_print(text, f, tr)) {
    ed.show_message(msg::kAnalyserMissing);
    return failed(ed);
  }
  FileStream source;
  const int64_t pages = write_translation(ed, tr, source);
  if (pages < 0) {
    ed.show_message(msg::kTransferFailed);
    return failed(ed);
  }
  // The translation is whole in its own file before the work file changes: a kill until then
  // leaves the document and its history as they were. From there on this is insert pages, one
  // step of the history, and a kill leaves what a kill during insert pages leaves: the next
  // start's recovery mends the work file and sets aside a history whose step is not whole.
  const int64_t bytes = recorded_step(ed, StepKind::kInsertPages, at, at, 0, [&] {
    return insert_pages(ed.doc, ed.rules(), source, 1, static_cast<int>(pages), at);
  });
  report_lost_history(ed);
  source.close();
  ed.doc.work.seek(at);
  ed.show_guide_with(guide::kPagesInserted, format_text(" #%ld", {static_cast<long>(bytes)}));
  ed.show_message_format(msg::kPrintInserted, {static_cast<int>(pages), static_cast<long>(bytes)});
  report_missing_in(ed, tr);
  return TransferOutcome::kDone;
}

bool print_prompt(Editor& ed, std::string& cells) {
  cells.clear();
  ed.show_message(msg::kPrintSentencePrompt);
  std::string typed;
  ed.read_text_line(typed, kSentenceBytes, true);
  ed.clear_rows(24, 24);
  // Esc gives up at once (the line then reads as Esc alone); so does an empty line.
  if (typed.empty() || typed.find(static_cast<char>(keys::kEsc)) != std::string::npos ||
      as_utf8(typed) != 0) {
    notice(ed, msg::kPrintGivenUp);
    return false;
  }
  PrintTranslator& t = translator(ed);
  std::u32string missing;
  if (!t.translate_sentence(typed, false, cells, missing)) {
    // Without the analyser, text in kana as braille writes it still goes in; kanji do not.
    notice(ed, msg::kAnalyserMissing);
    t.translate_sentence(typed, true, cells, missing);
    if (!missing.empty()) cells.clear();
    return !cells.empty();
  }
  if (!missing.empty()) {
    report_missing(ed, ed.doc.cur.page + 1, ed.doc.cur.line + 1, missing.front(), missing.size());
  }
  return !cells.empty();
}

}  // namespace hapto

/*
 * Shows the checker's findings over the work file in a loop of fetching one, showing it and
 * reading a key. The work file is flushed before the list opens it by path, since the list reads
 * the file and not the stream's buffer. Each finding passes through finding_text, which picks a
 * catalogue message by rule and fills in the sign's name, and show_finding puts the result on the
 * notice row and in the guide. Findings count pages, lines and cells from 1, the cursor and marks
 * from 0, so places are shifted by one at each crossing.
 */
#include "screens/check_list.hh"

#include <string>
#include <string_view>

#include "common/key.hh"
#include "context/editor.hh"
#include "document/finding_list.hh"
#include "document/marks.hh"

namespace hapto {
namespace {

// The sign's name: its place in the list of message 279 (Shift-JIS, names separated by "/",
// a byte no Shift-JIS character uses).
std::string sign_name(Editor& ed, uint8_t code, LintRule rule) {
  int n = 11;  // any other cell
  switch (code) {
    case '"':
      n = 0;
      break;
    case ',':
      // One cell code has two names: the rule that raised the finding decides which is meant.
      n = rule == LintRule::kCapitalNoLetter ? 2 : 1;
      break;
    case '@':
      n = 3;
      break;
    case '^':
      n = 4;
      break;
    case '.':
      n = 5;
      break;
    case '_':
      n = 6;
      break;
    case '#':
      n = 7;
      break;
    case '7':
      n = 8;
      break;
    case '8':
      n = 9;
      break;
    case '-':
      n = 10;
      break;
    default:
      break;
  }
  // Each turn of the loop steps past one "/". With n = 2 and "a/b/c", from goes 0, 2, 4 and the
  // result is "c". The last name has no "/" after it, so the length becomes huge and substr stops
  // at the end of the text. A list with too few names gives an empty name.
  const std::string names = ed.message_text(msg::kCheckSignNames).value_or("");
  size_t from = 0;
  for (; n > 0 && from != std::string::npos; --n) {
    from = names.find('/', from);
    if (from != std::string::npos) ++from;
  }
  if (from == std::string::npos) return "";
  return names.substr(from, names.find('/', from) - from);
}

// What the finding says, in Shift-JIS.
std::string finding_text(Editor& ed, const LintFinding& f) {
  const std::string sign = sign_name(ed, f.code, f.sign);
  // A message that the catalogue lacks gives empty text, so the finding is still shown with its
  // number and place.
  auto say = [&](int n, std::initializer_list<FmtArg> args) {
    const auto text = ed.message_text(n);
    return text ? format_text(*text, args) : std::string();
  };
  const FmtArg s = FmtArg::sjis(sign);
  switch (f.rule) {
    case LintRule::kNeedlessConnector:
      return say(msg::kCheckNeedlessConnector, {});
    case LintRule::kNumberSignNoDigit:
      return say(f.at_line_end ? msg::kCheckSignAtLineEnd : msg::kCheckNumberNoDigit, {s});
    case LintRule::kPrefixNoKana:
      return say(f.at_line_end ? msg::kCheckSignAtLineEnd : msg::kCheckPrefixNoKana, {s});
    case LintRule::kUnclosedBracket:
      return say(msg::kCheckUnclosed, {s});
    case LintRule::kDoubleBlank:
      return say(msg::kCheckDoubleBlank, {f.count});
    case LintRule::kTrailingBlank:
      // Blanks that trail from cell 1 on fill the whole line, so it is reported as a blank line.
      return say(f.cell == 1 ? msg::kCheckBlankLine : msg::kCheckTrailingBlank, {f.count});
    case LintRule::kLeadingBlank:
      return say(msg::kCheckLeadingBlank, {f.count});
    case LintRule::kCutAtLineEnd:
      return say(msg::kCheckCut, {s});
    case LintRule::kLineTooLong:
      return say(msg::kCheckLineTooLong, {f.count, f.limit});
    case LintRule::kPageTooLong:
      return say(msg::kCheckPageTooLong, {f.limit});
    case LintRule::kCapitalNoLetter:
      return say(f.at_line_end ? msg::kCheckSignAtLineEnd : msg::kCheckCapitalNoLetter, {s});
  }
  return "";
}

void show_finding(Editor& ed, int64_t number, const LintFinding& f) {
  const std::string what = finding_text(ed, f);
  ed.show_message_format(msg::kCheckFinding, {static_cast<long>(number + 1), f.page, f.line, f.cell,
                                              FmtArg::sjis(what)});
  ed.show_guide_with(guide::kCheckFinding, format_text(" #%d-#%d-#%d", {f.page, f.line, f.cell}));
}

// Also used with place 0, 0 when a finding can't be fetched during the walk, where no place is
// known.
void unreadable(Editor& ed, int page, int line) {
  ed.show_message_format(msg::kCheckUnreadable, {page, line});
  ed.show_guide(guide::kCheckUnreadable);
}

}  // namespace

bool check_list(Editor& ed) {
  FileStream& work = ed.doc.work;
  // The checker reads the file on its own: what the stream holds goes there first.
  work.flush();
  LintOptions options;
  options.limits = ed.page_format();
  FindingList list(work.path(), options);
  const CursorState& cur = ed.doc.cur;
  if (auto e = list.open(cur.page + 1, cur.line + 1, cur.column + 1)) {
    unreadable(ed, e->page, e->line);
    return false;
  }
  if (list.count() == 0) {
    ed.show_message(msg::kCheckNothing);
    ed.show_guide(guide::kCheckNothing);
    return false;
  }
  const long count = static_cast<long>(list.count());
  // When no finding lies at or after the cursor, the walk starts again from the first one.
  int64_t i = list.first_from_place() < list.count() ? list.first_from_place() : 0;
  // The keys' row is written once (and after a resize): a screen reader reads what changed.
  ed.show_message_format(msg::kCheckKeys, {count});
  for (bool show = true;;) {
    std::optional<LintFinding> f = list.at(i);
    if (!f) {
      unreadable(ed, 0, 0);
      return false;
    }
    if (show) show_finding(ed, i, *f);
    show = true;
    const Key k = ed.read_key();
    if (k == Key::character(keys::kEsc)) {
      ed.clear_notice();
      ed.show_guide(guide::kOutput);
      return false;
    }
    if (k == Key::character(keys::kEnter)) {
      const PositionMark place{static_cast<int16_t>(f->page - 1), static_cast<int16_t>(f->line - 1),
                               static_cast<int16_t>(f->cell - 1)};
      // The edit screen takes its place from the file position: the finding's cell.
      if (go_to_mark(ed.doc, ed.rules(), place)) work.seek(cur.line_start + cur.column);
      return true;
    }
    if (k.is(KeyName::kDown) || k.is(KeyName::kUp)) {
      const bool down = k.is(KeyName::kDown);
      // With 3 findings, Down at i = 2 fails 3 < 3 and Up at i = 0 fails 0 > 0. The index then
      // stays, and show is cleared so that the end notice is not overwritten by the same finding.
      if (down ? i + 1 < count : i > 0) {
        i += down ? 1 : -1;
        continue;
      }
      ed.show_message(down ? msg::kCheckLast : msg::kCheckFirst);
      ed.show_guide(down ? guide::kCheckLast : guide::kCheckFirst);
      show = false;
      continue;
    }
    // The function keys still switch screens, Ctrl+Q still ends the run; a resize draws the
    // finding again, any other key is not the list's.
    ed.take_loop_key(k);
    // The key may have chosen another screen; the list must then end so that the new mode takes
    // effect.
    if (ed.loop.screen_mode != mode::kOutput) return false;
    show = k.is(KeyName::kRedraw);
    if (show) ed.show_message_format(msg::kCheckKeys, {count});
  }
}

}  // namespace hapto

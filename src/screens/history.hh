#pragma once
#include <cstdint>
#include <string>

#include "context/editor.hh"
#include "document/journal.hh"

namespace hapto {

// One change of the document as one step of the history: fn makes it, replacing bytes from
// pos on, at most old_len of them (more is harmless: the history keeps only what changed).
// cursor is where the change is; the work file's position after fn is the cursor after it.
template <typename Fn>
auto recorded_step(Editor& ed, StepKind kind, int64_t cursor, int64_t pos, int64_t old_len, Fn fn) {
  FileStream& work = ed.doc.work;
  ed.journal.begin(kind, cursor);
  ed.journal.open_edit(work, pos);
  ed.journal.add_old(work, pos, old_len);
  auto result = fn();
  ed.journal.commit(work, work.tell());
  return result;
}

// The name of a kind of step, from the message catalogue.
std::string step_name(Editor& ed, StepKind kind);

// The bytes from x to the end of the current line (its ending included): all that a key of
// the edit screen can change there.
int64_t rest_of_line(const Editor& ed, int64_t x);

// Ctrl+Z and Ctrl+Y outside the line editor: the last step taken back or done again, the
// cursor at its place (the work file at its line start, the column set), and a notice of
// what and where. True when the document changed.
bool take_back_step(Editor& ed, bool redo);

// The guide an undo or redo left for the braille display, once the line is shown again.
void show_pending_guide(Editor& ed);

// After any step: a history that could not be written is reported once.
void report_lost_history(Editor& ed);

}  // namespace hapto

#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "document/document.hh"
#include "document/scratch_role.hh"

namespace hapto {

// Replaces the removed bytes at pos of the work file by what fill writes into the (empty)
// scratch file, moving the rest of the document in place by the difference: one read and one
// write of the rest (and a copy of each block into the scratch file, which stays in the page
// cache), instead of the whole rest out to the scratch file and back. Crash-safe through the
// scratch file's record (see the comment at the definition): a kill at any moment leaves the
// document as it was, or a record from which the next start finishes the move. False when a
// write failed; before the work file changed, the document is as it was.
bool replace_in_place(Document& doc, int64_t pos, int64_t removed,
                      const std::function<bool(FileStream&)>& fill);

// The same move with its record written ahead of it, for the line editor, which answers a
// key before it moves the rest of the document. record_move appends more to the new bytes the
// scratch file holds under the record m (none at first: a Move of pos with added 0, the
// scratch file empty), and records the move of removed bytes at m->pos with all of them; from
// then on the next start finishes it, and before it the record m still holds. Nothing in the
// work file changes. False when a write failed: the record m stands.
bool record_move(Document& doc, ScratchRole::Move* m, int64_t removed, std::string_view more);
// Moves the rest of the document as the record m (the last record_move) says. Before
// anything moved, a full disk drops the record: false, the document is the work file as it
// stands. A failed write later leaves the record for the next start.
bool finish_move(Document& doc, const ScratchRole::Move& m);

// The start after a kill inside replace_in_place: finishes the move the record describes, with
// the scratch file at scratch_path (opened again for writing) and the record at record.path,
// whose later writes keep the finish itself safe against another kill. True when done.
bool finish_recorded_move(FileStream& work, const std::string& scratch_path,
                          const ScratchRole::Record& record);

}  // namespace hapto

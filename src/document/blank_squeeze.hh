#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.hh"
#include "document/journal.hh"
#include "document/scratch_role.hh"

namespace hapto {

// What squeezing out the blanks before line ends did.
struct Squeezed {
  int32_t removed = 0;   // the blanks directly before a CR or an LF (also when none went)
  bool started = false;  // some were to go and the work file was to change
  bool changed = false;  // the work file holds the squeezed body
  // With record, the runs that went as edits of a step (see Journal::add_edits): each run of
  // blanks, runs a few kept bytes apart made one edit.
  std::vector<Journal::MadeEdit> edits;
};

// Squeezes every blank directly before a CR or an LF out of the work file's body (runs one by
// one, so a line of blanks becomes empty; blanks before a form feed stay), in one pass in
// place: the body is compacted forward, its writes never passing its reads, and the file cut
// at the end. Crash-safe through the scratch file's record (see the comment at the
// definition): a kill at any moment leaves the document as it was, or a record from which the
// next start finishes the squeeze. Read-only, the blanks are only counted. Started but not
// changed: no room for the copies it keeps (the document is as it was), or a write failed
// after the work file began to change (the record stands for the next start). The scratch
// file is empty afterwards.
Squeezed squeeze_line_end_blanks(Document& doc, bool read_only, bool record);

// The start after a kill inside squeeze_line_end_blanks: finishes the squeeze the record
// describes, with the scratch file at scratch_path (opened again for writing) and the record
// at record.path, whose later writes keep the finish itself safe against another kill. True
// when done.
bool finish_recorded_squeeze(FileStream& work, const std::string& scratch_path,
                             const ScratchRole::Record& record);

}  // namespace hapto

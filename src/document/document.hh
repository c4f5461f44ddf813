#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "common/constants.hh"
#include "document/scratch_role.hh"
#include "platform/file_stream.hh"

namespace hapto {

// The settings the document operations obey, taken from the editor's settings at each call.
struct DocRules {
  int16_t line_width = 32;
  int16_t lines_per_page = 18;  // 0: only form feeds end pages
  bool read_only = false;
  int16_t insert_mode = 0;  // 0 overwrite a cell under the cursor, else insert
  int16_t indent = 0;       // blanks written after a line break
};

// The cursor state, the line buffer, the block marks and the message flag.
struct CursorState {
  int32_t line_start = kBodyStart;
  int16_t page = 0;
  int16_t line = 0;
  int16_t column = 0;
  int16_t saved_column = 0;
  char line_buffer[kLineBufferSize] = {};
  int16_t cell_count = 0;
  int16_t ending_kind = 0;  // 0 none, 1 LF, 2 FF
  int32_t block_start = kBodyStart;
  int32_t block_end = kBodyStart;
};

// What the line editor holds while it stays: the document is the work file's bytes before
// from, then done (the lines the stay has finished, in memory), then the line buffer, then the
// work file's bytes from the document's rest_at on. Until changed, done is empty and the work
// file still holds the line at from: it is the whole document as it stands. The scratch file
// holds the first recorded.added bytes of done under a record of their move (see
// in_place_move.hh), so that a kill keeps the lines finished up to the last line change.
struct HeldLines {
  bool changed = false;
  int64_t from = 0;
  std::string done;
  int64_t taken = 0;  // where the old bytes the history already has of the stay's edit end
  ScratchRole::Move recorded;
  int64_t cursor_after = 0;  // the stay's cursor for its step, kept while its move waits
};

// Where the counting rule stood at the offset a locate_position last asked for, while the
// work file is unchanged since: the edit screen asks for the same place as it leaves and as it
// comes back, and a whole-document operation between them need not have changed the body.
struct RememberedPlace {
  uint64_t version = 0;  // FileStream::version() when it was learnt; 0: nothing known
  int lines_per_page = -1;
  int64_t target = 0;  // the offset asked for (-1: the end)
  int64_t page = 0;
  int64_t line = 0;
  int64_t column = 0;
  int64_t offset = 0;  // where the walk stopped
};

// The document: the work file, the scratch file and the cursor on them.
struct Document {
  FileStream work;
  FileStream scratch;
  // What the scratch file holds, for the start after a kill.
  ScratchRole role;
  CursorState cur;
  // While the line editor holds a line, the rest of the document stays in the work file from
  // here on; -1 when no line is held.
  int64_t rest_at = -1;
  HeldLines held;
  RememberedPlace remembered;
};

// Number of bytes before the first byte below 0x20.
int16_t cell_count(const char* text);

// Sets page, line and column of the target offset (-1: the end of the body) and leaves the
// work file positioned there (at the end when the target is never met).
void locate_position(Document& doc, const DocRules& rules, int32_t target);

// Where the counting rule stands at an offset of the body.
struct BodyPlace {
  int64_t page = 0;
  int64_t line = 0;
  int64_t column = 0;
  int64_t offset = kBodyStart;
};

// locate_position for a target in the body, and the place at the end of the body from the same
// walk: the work file is read once. The work file is left at the target's place.
BodyPlace locate_position_and_end(Document& doc, const DocRules& rules, int32_t target);

// Walks the body from its start, in blocks, until page (from 0) has begun: just after the line
// end that begins it, the body start for page 0 or below. False, with the end of the body and
// its place, when the body ends first. The work file is left at the place reached.
bool walk_to_page(FileStream& work, int lines_per_page, int64_t page, BodyPlace* at);

// The first place from the body start after which (or at the body start, before any byte)
// page, line and column are each at least least's, compared one by one. False, with the end
// of the body and its place, when there is none. The work file is left at the place reached.
bool find_place(FileStream& work, int lines_per_page, const BodyPlace& least, BodyPlace* at);

// Reads one line (see FileStream::read_line), always with the 1024-byte line buffer size.
int read_line(char* buf, int size, FileStream& stream);

// 1 at or before the body start (positioned at the body start), else 0 with the work file at
// the start of the line before offset q.
int previous_line(Document& doc, int32_t q);

// PgDn and PgUp moves.
void next_page(Document& doc, const DocRules& rules);
void page_back(Document& doc, const DocRules& rules);

// Moves the tail from x into the scratch file / brings it back (x = -1: at the current end).
// Both do nothing in read-only mode.
void cut_tail(Document& doc, const DocRules& rules, int32_t x);
void rejoin_tail(Document& doc, const DocRules& rules, int32_t x);

// The scratch file holds the new rest of the document from at (an operation's whole output):
// it takes the old rest's place, through the record of the scratch file, so that a kill inside
// the copy is finished at the next start. The scratch file is emptied.
bool take_scratch_as_rest(Document& doc, int64_t at);

// Flushes, cuts or extends the file, positions the stream at length.
void set_length(FileStream& stream, int64_t length);

// What an insertion wrote.
enum class Inserted {
  kNothing,        // read-only: the document is unchanged
  kLineBreak,      // a line break, the cursor on the next line of the page
  kLineBreakPage,  // a line break that filled the page: the cursor on a new page
  kPageBreak,      // a page break (form feed)
  kCell,           // one cell
};

// Writes a line break (CR), page break (LF) or one cell at x; under is the byte under the
// cursor (overwritten by a cell in overwrite mode).
Inserted insert_at_cursor(Document& doc, const DocRules& rules, int32_t x, uint8_t key,
                          uint8_t under);

// Deletes at x: target is the byte there (cell, CR, FF, 0 = none) or 1 for the whole line.
// 0 when something was deleted, 1 when nothing was.
int delete_at_cursor(Document& doc, const DocRules& rules, int32_t x, int target);

}  // namespace hapto

#pragma once
#include <cstdint>

#include "common/constants.hh"
#include "platform/file_stream.hh"

namespace hapto {

struct Editor;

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
  bool message_flag = false;
};

// The document: the work file, the scratch file and the cursor on them.
struct Document {
  FileStream work;
  FileStream scratch;
  CursorState cur;
};

// Number of bytes before the first byte below 0x20.
int16_t cell_count(const char* text);

// Sets page, line and column of the target offset (-1: the end of the body) and leaves the
// work file positioned there (at the end when the target is never met).
void locate_position(Editor& ed, int32_t target);

// Reads one line (see FileStream::read_line), always with the 1024-byte line buffer size.
int read_line(char* buf, int size, FileStream& stream);

// 1 at or before the body start (positioned at the body start), else 0 with the work file at
// the start of the line before offset q.
int previous_line(Editor& ed, int32_t q);

// PgDn and PgUp moves.
void next_page(Editor& ed);
void page_back(Editor& ed);

// Moves the tail from x into the scratch file / brings it back (x = -1: at the current end).
// Both do nothing in read-only mode.
void cut_tail(Editor& ed, int32_t x);
void rejoin_tail(Editor& ed, int32_t x);

// Flushes, cuts or extends the file, positions the stream at length.
void set_length(FileStream& stream, int64_t length);

// Writes a line break (CR), page break (LF) or one cell at x; u is the byte under the cursor.
void insert_at_cursor(Editor& ed, int32_t x, uint8_t key, uint8_t under);

// Deletes at x: target is the byte there (cell, CR, FF, 0 = none) or 1 for the whole line.
// 0 when something was deleted, 1 when nothing was.
int delete_at_cursor(Editor& ed, int32_t x, int target);

}  // namespace hapto

#pragma once
#include <cstdint>

#include "document/document.hh"

namespace hapto {

// What a block copy did.
struct BlockCopied {
  bool copied = false;  // false: no block was marked, nothing changed
  int64_t bytes = 0;    // the length of the copy
};

// True when both block marks are set (at or after the body start).
bool block_marked(const CursorState& cur);

// The block's lines: from the line at block start to the line at block end inclusive (an end
// above the start is the start's line), appended to out's end. The byte count.
int64_t collect_block(Document& doc, FileStream& out);

// Inserts a copy of the marked block before the current line; the work file is left at the
// current line start, which now holds the first copied line. Read-only mode does not stop it:
// such a document never reaches its BASE file.
BlockCopied block_copy(Document& doc);

// The block marks after a copy of bytes bytes was inserted at line start c: a copy before the
// block moves it down, a copy into the block (below its first line) clears both marks, a copy
// at the block's first line or after the block leaves them.
void move_block_marks(CursorState& cur, int32_t c, int64_t bytes);

}  // namespace hapto

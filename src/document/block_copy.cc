#include "document/block_copy.hh"

#include <algorithm>
#include <string>

#include "document/in_place_move.hh"
#include "document/whole_line.hh"

namespace hapto {

bool block_marked(const CursorState& cur) {
  return cur.block_start >= kBodyStart && cur.block_end >= kBodyStart;
}

namespace {

// The start of the line that holds offset at. The marks are offsets that edits elsewhere do
// not move, so one may have come to lie inside a line, even between its CR and LF: a copy
// from there would begin with half a line end.
int32_t line_start_of(FileStream& work, int32_t at) {
  int64_t hi = at;
  char block[4096];
  while (hi > kBodyStart) {
    const int64_t lo = std::max<int64_t>(kBodyStart, hi - static_cast<int64_t>(sizeof block));
    work.seek(lo);
    const size_t n = work.read(block, static_cast<size_t>(hi - lo));
    for (size_t i = n; i > 0; --i) {
      if (block[i - 1] == '\n' || block[i - 1] == '\f') return static_cast<int32_t>(lo + i);
    }
    hi = lo;
  }
  return kBodyStart;
}

}  // namespace

int64_t collect_block(Document& doc, FileStream& out) {
  CursorState& cur = doc.cur;
  FileStream& work = doc.work;
  if (cur.block_start > kBodyStart && cur.block_start < work.length()) {
    cur.block_start = line_start_of(work, cur.block_start);
  }
  if (cur.block_end < cur.block_start) cur.block_end = cur.block_start;
  out.seek_end();
  int64_t bytes = 0;
  std::string line;
  work.seek(cur.block_start);
  // The last line copied is the one that starts at block end.
  while (work.tell() <= cur.block_end && read_whole_line(work, line)) {
    out.write(line);
    bytes += static_cast<int64_t>(line.size());
  }
  out.flush();
  return bytes;
}

BlockCopied block_copy(Document& doc) {
  CursorState& cur = doc.cur;
  if (!block_marked(cur)) return {};
  // The block's lines go into the scratch file and in before the current line, the rest of
  // the document moving in place by their length: crash-safe through the move's record (see
  // in_place_move.hh), so a kill leaves the document before the copy or after it.
  int64_t n = 0;
  const bool ok = replace_in_place(doc, cur.line_start, 0, [&](FileStream& out) {
    n = collect_block(doc, out);
    return true;
  });
  doc.work.seek(cur.line_start);
  if (!ok) return {};
  move_block_marks(cur, cur.line_start, n);
  return {true, n};
}

void move_block_marks(CursorState& cur, int32_t c, int64_t bytes) {
  if (c < cur.block_start) {
    cur.block_start = static_cast<int32_t>(cur.block_start + bytes);
    cur.block_end = static_cast<int32_t>(cur.block_end + bytes);
  } else if (cur.block_start < c && c <= cur.block_end) {
    cur.block_start = 0;
    cur.block_end = 0;
  }
}

}  // namespace hapto

#include "document/block_copy.hh"

#include <string>

#include "document/whole_line.hh"

namespace hapto {

bool block_marked(const CursorState& cur) {
  return cur.block_start >= kBodyStart && cur.block_end >= kBodyStart;
}

int64_t collect_block(Document& doc, FileStream& out) {
  CursorState& cur = doc.cur;
  if (cur.block_end < cur.block_start) cur.block_end = cur.block_start;
  FileStream& work = doc.work;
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
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  scratch.set_length(0);
  const int64_t n = collect_block(doc, scratch);
  // The rest of the document after the copy, then both back from the current line on: the
  // work file only grows, so every old byte is overwritten.
  work.seek(cur.line_start);
  scratch.seek_end();
  work.copy_rest_to(scratch);
  scratch.flush();
  scratch.seek(0);
  work.seek(cur.line_start);
  scratch.copy_rest_to(work);
  work.flush();
  scratch.set_length(0);
  work.seek(cur.line_start);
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

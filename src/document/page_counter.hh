#pragma once
#include <cstdint>
#include <limits>

#include "common/constants.hh"
#include "document/document.hh"
#include "platform/file_stream.hh"

namespace hapto {

// The counting rule applied one byte at a time, for the operations that walk a body byte by
// byte and act on each byte's page: CR counts nothing, LF ends a line (and the page after
// lines_per_page lines; 0 means only form feeds end pages), FF ends the line and the page.
struct PageCounter {
  int64_t page = 0;
  int64_t line = 0;
  int64_t column = 0;

  void count(unsigned char c, int lines_per_page) {
    if (c == '\r') return;
    if (c == '\n') {
      ++line;
      column = 0;
      if (lines_per_page > 0 && line >= lines_per_page) {
        ++page;
        line = 0;
      }
    } else if (c == '\f') {
      ++page;
      line = 0;
      column = 0;
    } else {
      ++column;
    }
  }
};

// The page count a header carries, from the counting rule's complete pages and the finished
// lines after them: one more page for those lines, or for a body without a complete page; a
// last line without a line end is not counted. Every program writes the count by this rule.
inline int header_page_count(int64_t complete_pages, int64_t lines_after) {
  const int64_t n = (complete_pages == 0 || lines_after > 0) ? complete_pages + 1 : complete_pages;
  return static_cast<int>(n < 1 ? 1 : (n > 9999 ? 9999 : n));
}

// Counts the body from offset from, where at already stands, byte by byte, until reached(at)
// holds after a byte (or before the first one). The offset just after that byte, or the end of
// the body when it never holds; *hit says which. The stream is left where the walk stopped.
template <typename Reached>
int64_t count_from(FileStream& work, int lines_per_page, PageCounter& at, int64_t from,
                   Reached reached, bool* hit) {
  int64_t offset = from;
  *hit = reached(at);
  work.seek(from);
  if (*hit) return offset;
  work.scan_blocks([&](const char* data, size_t n, int64_t off) {
    for (size_t i = 0; i < n; ++i) {
      at.count(static_cast<unsigned char>(data[i]), lines_per_page);
      if (reached(at)) {
        *hit = true;
        offset = off + static_cast<int64_t>(i) + 1;
        return false;
      }
    }
    offset = off + static_cast<int64_t>(n);
    return true;
  });
  return offset;
}

// The same from the body start.
template <typename Reached>
int64_t count_until(FileStream& work, int lines_per_page, PageCounter& at, Reached reached,
                    bool* hit) {
  return count_from(work, lines_per_page, at, kBodyStart, reached, hit);
}

// The header page count of the body of f (from the body start to the end), by the rule above,
// counted in blocks as the other scans of a whole body are.
inline int body_page_count(FileStream& f, int lines_per_page) {
  BodyPlace end;
  walk_to_page(f, lines_per_page, std::numeric_limits<int64_t>::max(), &end);
  return header_page_count(end.page, end.line);
}

}  // namespace hapto

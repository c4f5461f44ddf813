#pragma once
#include <cstdint>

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

}  // namespace hapto

#pragma once

#include <cstdio>

namespace hapto {

// The sources are read through a buffer of this size; one byte is kept for the end mark, so a
// line longer than kLineBufferSize - 1 bytes arrives in several pieces, each taken as a line.
inline constexpr int kLineBufferSize = 1024;

struct SourceLine {
  unsigned char bytes[kLineBufferSize];
  int length = 0;  // bytes before the first CR or LF of the piece
};

// Reads the next piece of the source (at most kLineBufferSize - 1 bytes, up to and including an
// LF) and cuts it at its first CR and its first LF. Every other byte, 0 included, is data.
// Returns 0 when a piece was read, 1 at the end of the file.
int read_source_line(std::FILE* source, SourceLine& line);

}  // namespace hapto

/*
 * Reads byte by byte and cuts line ends afterwards, so that an empty line (one LF, length 0)
 * differs from the end of the file.
 */
#include "source_lines.hh"

namespace hapto {

int read_source_line(std::FILE* source, SourceLine& line) {
  int read = 0;
  while (read < kLineBufferSize - 1) {
    const int c = std::getc(source);
    if (c == EOF) break;
    line.bytes[read++] = static_cast<unsigned char>(c);
    if (c == '\n') break;
  }
  if (read == 0) return 1;
  line.length = read;
  for (int i = 0; i < read; ++i) {
    if (line.bytes[i] == '\r' || line.bytes[i] == '\n') {
      line.length = i;
      break;
    }
  }
  return 0;
}

}  // namespace hapto

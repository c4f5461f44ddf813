#include "document/whole_line.hh"

#include <cstring>

namespace hapto {

bool read_whole_line(FileStream& stream, std::string& line) {
  line.clear();
  char buf[1024];
  for (;;) {
    const size_t n = stream.read_line(buf, sizeof buf);
    if (n == 0) break;
    line.append(buf, n);
    const char last = buf[n - 1];
    if (last == '\n' || last == '\f') break;
  }
  return !line.empty();
}

}  // namespace hapto

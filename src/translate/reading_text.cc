#include "translate/reading_text.hh"

#include "translate/reading.hh"

namespace hapto {

std::string reading_text(const Dictionaries& d, const std::vector<std::vector<std::string>>& pages,
                         bool cleanup) {
  ReadingState st;
  st.cleanup = cleanup;
  std::string out;
  for (size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) out += '\n';
    for (const std::string& cells : pages[p]) {
      // The reading stops at the first byte below 0x20, as the line buffer's ending does.
      build_reading(st, d, cells.c_str());
      out += st.buffer;
      out += '\n';
    }
  }
  return out;
}

}  // namespace hapto

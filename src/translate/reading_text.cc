/*
 * Makes the print readings of a document by running build_reading over its lines in page order,
 * all with one state. The line-by-line form keeps the page structure, and the text form joins its
 * result.
 */
#include "translate/reading_text.hh"

#include "translate/reading.hh"

namespace hapto {

std::vector<std::vector<std::string>> reading_lines(
    const Dictionaries& d, const std::vector<std::vector<std::string>>& pages, bool cleanup) {
  ReadingState st;
  st.cleanup = cleanup;
  std::vector<std::vector<std::string>> out(pages.size());
  for (size_t p = 0; p < pages.size(); ++p) {
    for (const std::string& cells : pages[p]) {
      // The reading stops at the first byte below 0x20, as the line buffer's ending does.
      build_reading(st, d, cells.c_str());
      out[p].push_back(st.buffer);
    }
  }
  return out;
}

std::string reading_text(const Dictionaries& d, const std::vector<std::vector<std::string>>& pages,
                         bool cleanup) {
  const auto lines = reading_lines(d, pages, cleanup);
  std::string out;
  for (size_t p = 0; p < lines.size(); ++p) {
    // Put before every page but the first: pages holding "A" and "B" give "A\n\nB\n".
    if (p > 0) out += '\n';
    for (const std::string& line : lines[p]) out += line + '\n';
  }
  return out;
}

}  // namespace hapto

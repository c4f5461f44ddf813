#pragma once
#include <string>
#include <vector>

#include "translate/dictionary.hh"

namespace hapto {

// The print reading of a whole document for proofreading: the reading of every line as the
// editor shows it on its reading row (the foreign-quotation state carried from line to line),
// each line ended by LF, with an empty line between pages. Shift-JIS, like every reading.
std::string reading_text(const Dictionaries& d, const std::vector<std::vector<std::string>>& pages,
                         bool cleanup);

// The same readings line by line, page by page (Shift-JIS).
std::vector<std::vector<std::string>> reading_lines(
    const Dictionaries& d, const std::vector<std::vector<std::string>>& pages, bool cleanup);

}  // namespace hapto

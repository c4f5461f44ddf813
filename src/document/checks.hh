#pragma once
#include <cstdint>
#include <vector>

#include "document/document.hh"

namespace hapto {

class Journal;

// The pages that hold a line wider than the line width.
struct WidePages {
  int page_count = 0;      // the document's pages (a last line without an ending not counted)
  std::vector<int> pages;  // 1-based, each once, in order
};

// Lists the pages with a line whose cells go on past the line width with something other than
// blanks. The cursor is where it was afterwards.
WidePages list_wide_pages(Document& doc, const DocRules& rules);

// What removing the blanks before line ends did.
struct BlanksRemoved {
  int32_t removed = 0;   // the blanks found directly before a CR or an LF
  bool changed = false;  // false in read-only mode: they were counted but stay
};

// Removes every blank directly before a CR or an LF (runs one by one, so a line of blanks
// becomes empty; blanks before a form feed stay) and brings the cursor back to column 0 of its
// page and line, in one pass in place (see squeeze_line_end_blanks). The scratch file is empty
// afterwards.
// With a journal recording a step, the removals go into it as edits as small as the change.
BlanksRemoved remove_line_end_blanks(Document& doc, const DocRules& rules,
                                     Journal* journal = nullptr);

}  // namespace hapto

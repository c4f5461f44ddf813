/*
 * Turns a typed page number into a 0-based page and moves the cursor only once a walk has reached
 * it.
 */
#include "document/go_to_page.hh"

#include <algorithm>

#include "common/leading_number.hh"

namespace hapto {

int page_target(std::string_view typed, int current_page) {
  int n = typed.empty() ? 0 : leading_number(typed);
  if (n < 0 || (!typed.empty() && typed.front() == '+')) n += current_page;
  // With current_page 5, "-2" gives 3 and returns 2; empty text returns 0.
  return std::max(0, n - 1);
}

bool go_to_page(Document& doc, const DocRules& rules, int target) {
  FileStream& work = doc.work;
  const int64_t was = work.tell();
  BodyPlace at;
  if (!walk_to_page(work, rules.lines_per_page, target, &at)) {
    // The failed walk has left the work file at the body's end.
    work.seek(was);
    return false;
  }
  CursorState& cur = doc.cur;
  cur.page = static_cast<int16_t>(std::max(target, 0));
  cur.line = 0;
  cur.column = 0;
  cur.line_start = static_cast<int32_t>(at.offset);
  work.seek(at.offset);
  return true;
}

}  // namespace hapto

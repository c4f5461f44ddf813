#include "document/go_to_page.hh"

#include <algorithm>

#include "common/leading_number.hh"
#include "document/page_counter.hh"

namespace hapto {

int page_target(std::string_view typed, int current_page) {
  int n = typed.empty() ? 0 : leading_number(typed);
  if (n < 0 || (!typed.empty() && typed.front() == '+')) n += current_page;
  return std::max(0, n - 1);
}

bool go_to_page(Document& doc, const DocRules& rules, int target) {
  FileStream& work = doc.work;
  const int64_t was = work.tell();
  PageCounter at;
  int64_t offset = kBodyStart;
  bool hit = target <= 0;
  work.seek(kBodyStart);
  if (!hit) {
    work.scan_blocks([&](const char* data, size_t n, int64_t off) {
      for (size_t i = 0; i < n; ++i) {
        at.count(static_cast<unsigned char>(data[i]), rules.lines_per_page);
        if (at.page == target) {
          hit = true;
          offset = off + static_cast<int64_t>(i) + 1;
          return false;
        }
      }
      return true;
    });
  }
  if (!hit) {
    work.seek(was);
    return false;
  }
  CursorState& cur = doc.cur;
  cur.page = static_cast<int16_t>(target);
  cur.line = 0;
  cur.column = 0;
  cur.line_start = static_cast<int32_t>(offset);
  work.seek(offset);
  return true;
}

}  // namespace hapto

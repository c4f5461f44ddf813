#include "document/base_header.hh"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/constants.hh"
#include "document/document.hh"
#include "app/editor.hh"

namespace hapto {
namespace {

// Header layout: free text, then page count, line width and lines per page as digits.
constexpr int kPageCountAt = 504;
constexpr int kFormatAt = 508;
constexpr size_t kHeaderTextLength = 512;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int two_digits(const char* p) {
  return (p[0] - '0') * 10 + (p[1] - '0');
}

// The header has two digits for each format value: out-of-range settings must not stretch it.
int clamp99(int v) {
  return std::clamp(v, 0, 99);
}

std::string format_digits(int line_width, int lines_per_page) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d%02d", clamp99(line_width), clamp99(lines_per_page));
  return text;
}

// The first line of the file up to and including its LF, at most the line buffer size - 1
// bytes. Only LF ends it: an FF among the free header characters is header text like any
// other, not a page break.
void read_header_line(FileStream& work, char (&line)[kLineBufferSize]) {
  size_t n = 0;
  while (n + 1 < sizeof line) {
    const int c = work.getc();
    if (c < 0) break;
    line[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[n] = '\0';
}

}  // namespace

int check_or_create_header(Editor& ed) {
  FileStream& work = ed.doc.work;
  if (work.length() == 0) {
    std::string header(kPageCountAt, ' ');
    header += "0001";
    header += format_digits(ed.settings.line_width, ed.settings.lines_per_page);
    header += "\r\n";
    work.seek(0);
    work.write(header);
    work.flush();
    return 0;
  }
  char line[kLineBufferSize];
  read_header_line(work, line);
  // The header text ends at the first CR, else at the first LF (or at a 0 byte).
  size_t length = std::strcspn(line, "\r\n");
  bool valid = length == kHeaderTextLength;
  for (int i = kFormatAt; valid && i < kFormatAt + 4; ++i) valid = is_digit(line[i]);
  // The body starts right after CR LF at 512; a header line ended otherwise would shift it
  // by a byte. A lone header at the end of the file gets its CR LF.
  if (valid && !(line[kHeaderTextLength] == '\r' && line[kHeaderTextLength + 1] == '\n')) {
    if (work.length() == static_cast<int64_t>(kHeaderTextLength)) {
      work.seek(kHeaderTextLength);
      work.write("\r\n", 2);
      work.flush();
    } else {
      valid = false;
    }
  }
  if (!valid) {
    ed.show_message(14);
    ed.loop.screen_mode = 0;
    work.close();
    return 1;
  }
  ed.settings.line_width = static_cast<int16_t>(two_digits(line + kFormatAt));
  ed.settings.lines_per_page = static_cast<int16_t>(two_digits(line + kFormatAt + 2));
  return 0;
}

void update_page_count(Editor& ed) {
  FileStream& work = ed.doc.work;
  if (!work.is_open()) return;
  CursorState& c = ed.doc.cur;
  work.flush();
  const int64_t pos = work.tell();
  const int16_t page = c.page, line = c.line, column = c.column;
  locate_position(ed, -1);
  // A page is counted when it holds a line: a finished one (line > 0) or a last line without
  // an ending (column > 0), which would otherwise be left out of the count.
  int pages = (c.page == 0 || c.line > 0 || c.column > 0) ? c.page + 1 : c.page;
  pages = std::clamp(pages, 1, 9999);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", pages);
  work.seek(kPageCountAt);
  work.write(digits, 4);
  work.flush();
  if (pos >= kBodyStart) {
    locate_position(ed, static_cast<int32_t>(pos));
  } else {
    // A position inside the header is no body position; the counting rule would run to the end.
    c.page = page;
    c.line = line;
    c.column = column;
    work.seek(pos);
  }
}

void set_format(Editor& ed, std::string_view text) {
  if (text.size() != 4) return;
  for (char ch : text) {
    if (!is_digit(ch)) return;
  }
  ed.settings.line_width = static_cast<int16_t>(two_digits(text.data()));
  ed.settings.lines_per_page = static_cast<int16_t>(two_digits(text.data() + 2));
  FileStream& work = ed.doc.work;
  if (!work.is_open()) return;
  const int64_t pos = work.tell();
  work.seek(kFormatAt);
  work.write(format_digits(ed.settings.line_width, ed.settings.lines_per_page));
  work.flush();
  work.seek(pos);
}

}  // namespace hapto

#include "document/base_header.hh"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/constants.hh"
#include "document/document.hh"
#include "document/page_counter.hh"

namespace hapto {
namespace {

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

std::size_t header_text_length(std::string_view first_line) {
  std::size_t length = first_line.find_first_of(std::string_view("\r\n\0", 3));
  return length == std::string_view::npos ? first_line.size() : length;
}

bool all_digits(std::string_view first_line, std::size_t from, std::size_t to) {
  if (first_line.size() < to) return false;
  for (std::size_t i = from; i < to; ++i) {
    if (!is_digit(first_line[i])) return false;
  }
  return true;
}

HeaderCheck check_or_create_header(FileStream& work, PageFormat& fmt) {
  if (work.length() == 0) {
    std::string header(kPageCountAt, ' ');
    header += "0001";
    header += format_digits(fmt.line_width, fmt.lines_per_page);
    header += "\r\n";
    work.seek(0);
    work.write(header);
    work.flush();
    return HeaderCheck::kCreated;
  }
  char buf[kLineBufferSize];
  read_header_line(work, buf);
  const std::string_view line(buf);
  bool valid =
      header_text_length(line) == kHeaderTextLength && all_digits(line, kFormatAt, kFormatAt + 4);
  // The body starts right after CR LF at 512; a header line ended otherwise would shift it
  // by a byte. A lone header at the end of the file gets its CR LF.
  if (valid && line.substr(kHeaderTextLength, 2) != "\r\n") {
    if (work.length() == static_cast<int64_t>(kHeaderTextLength)) {
      work.seek(kHeaderTextLength);
      work.write("\r\n", 2);
      work.flush();
    } else {
      valid = false;
    }
  }
  if (!valid) return HeaderCheck::kInvalid;
  fmt.line_width = static_cast<int16_t>(two_digits(buf + kFormatAt));
  fmt.lines_per_page = static_cast<int16_t>(two_digits(buf + kFormatAt + 2));
  return HeaderCheck::kValid;
}

void update_page_count(Document& doc, const DocRules& rules) {
  FileStream& work = doc.work;
  if (!work.is_open()) return;
  CursorState& c = doc.cur;
  work.flush();
  const int64_t pos = work.tell();
  const int16_t page = c.page, line = c.line, column = c.column;
  // One walk gives the cursor's place and the count at the end.
  const bool in_body = pos >= kBodyStart;
  BodyPlace end;
  if (in_body) {
    end = locate_position_and_end(doc, rules, static_cast<int32_t>(pos));
  } else {
    locate_position(doc, rules, -1);
    end.page = c.page;
    end.line = c.line;
  }
  const int64_t back = work.tell();
  const int pages = header_page_count(end.page, end.line);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", pages);
  work.seek(kPageCountAt);
  work.write(digits, 4);
  work.flush();
  // The count is no byte of the body: the place the walk found still holds.
  if (doc.remembered.version != 0) doc.remembered.version = work.version();
  work.seek(back);
  if (!in_body) {
    // A position inside the header is no body position; the counting rule would run to the end.
    c.page = page;
    c.line = line;
    c.column = column;
    work.seek(pos);
  }
}

bool set_format(FileStream& work, PageFormat& fmt, std::string_view text) {
  if (text.size() != 4) return false;
  for (char ch : text) {
    if (!is_digit(ch)) return false;
  }
  fmt.line_width = static_cast<int16_t>(two_digits(text.data()));
  fmt.lines_per_page = static_cast<int16_t>(two_digits(text.data() + 2));
  if (!work.is_open()) return true;
  const int64_t pos = work.tell();
  work.seek(kFormatAt);
  work.write(format_digits(fmt.line_width, fmt.lines_per_page));
  work.flush();
  work.seek(pos);
  return true;
}

int first_foreign_byte(FileStream& work) {
  work.seek(kBodyStart);
  int bad = -1;
  work.scan_blocks([&](const char* data, size_t n, int64_t) {
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(data[i]);
      if (c >= 0x20 && c <= 0x5F) continue;
      if (c == 0x0D || c == 0x0A || c == 0x0C) continue;
      if (c == 0x1A) return false;
      bad = c;
      return false;
    }
    return true;
  });
  work.seek_end();
  return bad;
}

}  // namespace hapto

#include "document/numbering.hh"

#include <algorithm>
#include <cstdio>

#include "common/leading_number.hh"
#include "document/whole_line.hh"

namespace hapto {

NumberingRequest numbering_request(std::string_view typed, int current_page) {
  NumberingRequest r;
  if (typed.empty()) {
    r.number = current_page;
    r.from_current = true;
  } else {
    r.number = leading_number(typed);
  }
  r.print_digits = typed.find_first_of("Zz") != std::string_view::npos;
  return r;
}

std::string page_number_text(int number, bool print_digits) {
  std::string text = "#" + std::to_string(number);
  if (print_digits) return text;
  for (size_t i = 1; i < text.size(); ++i) {
    char& c = text[i];
    if (c == '0')
      c = 'J';
    else if (c >= '1' && c <= '9')
      c = static_cast<char>('A' + (c - '1'));
  }
  return text;
}

Numbered number_pages(Document& doc, const DocRules& rules, const NumberingRequest& request,
                      int output_width) {
  FileStream& work = doc.work;
  FileStream& scratch = doc.scratch;
  const int lpp = rules.lines_per_page;
  const int64_t start = work.tell();
  const size_t text_width = static_cast<size_t>(std::max(0, output_width - 1));
  scratch.set_length(0);
  Numbered out;
  out.first = request.number;
  int number = request.number;
  std::string line;
  bool any = false;
  while (read_whole_line(work, line)) {
    any = true;
    // The first line's cells: up to its CR, else its LF; a form feed ending a one-line page
    // stays in the text and the page's other lines come from the next page.
    size_t end = line.find('\r');
    if (end == std::string::npos) end = line.find('\n');
    if (end != std::string::npos) line.resize(end);
    if (end == std::string::npos && !line.empty() && line.back() == '\f' &&
        line.size() > text_width && text_width > 0) {
      // Cut the cells, not the page break.
      line.resize(text_width - 1);
      line += '\f';
    }
    line.resize(text_width, ' ');
    std::string number_text;
    if (number > 0) {
      number_text = page_number_text(number, request.print_digits);
      ++number;
    }
    scratch.write(line + number_text + "\r\n");
    // The rest of the page as it stands.
    int lines = 1;
    while (lpp <= 0 || lines < lpp) {
      const int c = work.getc();
      if (c < 0) break;
      scratch.putc(c);
      if (c == '\n') ++lines;
      if (c == '\f') break;
    }
  }
  if (!any) {
    work.seek(start);
    return out;
  }
  out.ran = true;
  out.last = number - 1;
  // The numbered pages replace the old ones from the current page on.
  scratch.flush();
  scratch.seek(0);
  work.seek(start);
  scratch.copy_rest_to(work);
  work.flush();
  work.set_length(work.tell());
  scratch.set_length(0);
  locate_position(doc, rules, static_cast<int32_t>(start));
  doc.cur.line_start = static_cast<int32_t>(start);
  return out;
}

}  // namespace hapto

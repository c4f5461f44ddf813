#include "document/braille_formats.hh"

#include <algorithm>
#include <cstdio>

#include "document/page_counter.hh"
#include "platform/sjis_text.hh"

namespace hapto {

namespace {

// Cell codes in the order of their Unicode braille offsets: entry d is the cell of the dots d.
constexpr std::string_view kCellOfDots =
    " A1B'K2L@CIF/MSP\"E3H9O6R^DJG>NTQ,*5<-U8V.%[$+X!&;:4\\0Z7(_?W]#Y)=";

constexpr uint8_t kDataEnd = 0x1A;
constexpr int kMaxFormatValue = 99;  // the header has two digits for each value

bool is_cell(uint8_t b) {
  return b >= 0x20 && b <= 0x5F;
}

FormatError error_at(int page, int line, std::string what) {
  return FormatError{page, line, std::move(what)};
}

std::string hex_byte(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// Whether the line ending of line (0-based within its page) completes a page by count.
bool fills_page(const PageFormat& fmt, int line) {
  return fmt.lines_per_page > 0 && line + 1 == fmt.lines_per_page;
}

std::optional<FormatError> too_long(const PageFormat& fmt, const std::string& cells, int page,
                                    int line) {
  if (fmt.line_width > 0 && cells.size() > static_cast<size_t>(fmt.line_width)) {
    return error_at(page, line,
                    "the line has " + std::to_string(cells.size()) +
                        " cells, more than the line width " + std::to_string(fmt.line_width));
  }
  return std::nullopt;
}

// Whether the line ends its page, by a form feed or by count.
bool ends_page(const BrailleText& text, const BodyLine& l) {
  return l.end == LineEnd::kFormFeed ||
         (l.end == LineEnd::kCrLf && fills_page(text.format, l.line));
}

// A line as a line-text file holds it, before the format pages it.
struct RawLine {
  std::string cells;
  LineEnd end = LineEnd::kCrLf;  // kFormFeed: a form feed stood right after its cells
  int page = 1;                  // its place in the file, for messages
  int line = 1;
};

struct RawPage {
  std::vector<RawLine> lines;
  bool closed = false;     // a form feed ended it
  bool ends_file = false;  // that form feed was the last byte of a BRF file
};

// Splits a line-text file into pages and lines of cell codes.
class LineTextReader {
 public:
  explicit LineTextReader(LineText kind) : kind_(kind) { pages_.emplace_back(); }

  std::optional<FormatError> read(std::string_view file) {
    size_t i = 0;
    if (kind_ == LineText::kUnicode && file.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < file.size()) {
      const uint8_t b = static_cast<uint8_t>(file[i]);
      if (b == kDataEnd) break;
      if (b == '\r') {
        ++i;
      } else if (b == '\n') {
        end_line(LineEnd::kCrLf);
        ++i;
      } else if (b == '\f') {
        form_feed();
        ++i;
      } else if (kind_ == LineText::kBrf) {
        if (is_cell(b)) {
          cells_.push_back(static_cast<char>(b));
        } else if (b >= 0x60 && b <= 0x7E) {
          cells_.push_back(static_cast<char>(b - 0x20));
        } else {
          return here("the byte " + hex_byte(b) + " is no braille cell");
        }
        ++i;
      } else {
        if (auto e = unicode_cell_at(file, i)) return e;
      }
    }
    if (!cells_.empty()) end_line(LineEnd::kNone);
    if (pages_.back().lines.empty()) {
      pages_.pop_back();
      // BRF ends its last page with a form feed too: that one ends the document, not its line.
      if (kind_ == LineText::kBrf && !pages_.empty()) pages_.back().ends_file = true;
    }
    return std::nullopt;
  }

  const std::vector<RawPage>& pages() const { return pages_; }

 private:
  FormatError here(const std::string& what) const {
    return error_at(static_cast<int>(pages_.size()),
                    static_cast<int>(pages_.back().lines.size()) + 1,
                    what + " (cell " + std::to_string(cells_.size() + 1) + ")");
  }

  void end_line(LineEnd end) {
    RawPage& p = pages_.back();
    p.lines.push_back(RawLine{std::move(cells_), end, static_cast<int>(pages_.size()),
                              static_cast<int>(p.lines.size()) + 1});
    cells_.clear();
  }

  // A form feed ends the page: the cells before it form its last line, and a page with no line
  // at all gets an empty one.
  void form_feed() {
    if (!cells_.empty() || pages_.back().lines.empty()) end_line(LineEnd::kFormFeed);
    pages_.back().closed = true;
    pages_.emplace_back();
  }

  std::optional<FormatError> unicode_cell_at(std::string_view file, size_t& i) {
    const uint8_t b = static_cast<uint8_t>(file[i]);
    if (b == ' ') {
      cells_.push_back(' ');
      ++i;
      return std::nullopt;
    }
    // Braille patterns are the three bytes E2 A0..A3 80..BF.
    if (b == 0xE2 && i + 2 < file.size()) {
      const uint8_t b1 = static_cast<uint8_t>(file[i + 1]);
      const uint8_t b2 = static_cast<uint8_t>(file[i + 2]);
      if (b1 >= 0xA0 && b1 <= 0xA3 && b2 >= 0x80 && b2 <= 0xBF) {
        const unsigned dots = ((b1 & 0x03u) << 6) | (b2 & 0x3Fu);
        if (dots > 0x3F) {
          char name[16];
          std::snprintf(name, sizeof name, "U+%04X", 0x2800 + dots);
          return here(std::string("the cell ") + name + " has dots 7 or 8");
        }
        cells_.push_back(static_cast<char>(cell_of_unicode_dots(dots)));
        i += 3;
        return std::nullopt;
      }
    }
    return here("the byte " + hex_byte(b) + " does not start a braille character");
  }

  LineText kind_;
  std::vector<RawPage> pages_;
  std::string cells_;
};

// Gives each line its ending and its place by the counting rule.
void place_lines(std::vector<BodyLine>& lines, const PageFormat& fmt) {
  int page = 0, line = 0;
  for (BodyLine& l : lines) {
    l.page = page;
    l.line = line;
    if (l.end == LineEnd::kFormFeed || (l.end == LineEnd::kCrLf && fills_page(fmt, line))) {
      ++page;
      line = 0;
    } else if (l.end == LineEnd::kCrLf) {
      ++line;
    }
  }
}

// Characters that XML 1.0 cannot hold, and the controls that no title needs.
bool dropped_in_xml(unsigned cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFE || cp == 0xFFFF;
}

}  // namespace

std::string xml_text(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned cp = 0;
    const size_t n = utf8_sequence(text, i, cp);
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is no UTF-8
      ++i;
      continue;
    }
    const std::string_view ch = text.substr(i, n);
    i += n;
    if (dropped_in_xml(cp)) continue;
    switch (cp) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string unicode_cell(uint8_t code) {
  const size_t dots = kCellOfDots.find(static_cast<char>(code));
  const unsigned cp = 0x2800 + static_cast<unsigned>(dots == std::string_view::npos ? 0 : dots);
  std::string s;
  s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
  s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  return s;
}

unsigned cell_dots(uint8_t code) {
  const size_t dots = kCellOfDots.find(static_cast<char>(code));
  return dots == std::string_view::npos ? 0 : static_cast<unsigned>(dots);
}

uint8_t cell_of_unicode_dots(unsigned dots) {
  return static_cast<uint8_t>(kCellOfDots[dots & 0x3F]);
}

std::optional<FormatError> parse_base(std::string_view file, BrailleText& out) {
  out = BrailleText{};
  const size_t text_len = header_text_length(file);
  if (text_len != kHeaderTextLength || !all_digits(file, kFormatAt, kHeaderTextLength)) {
    return error_at(0, 0, "the header line is not 512 characters ending in the format digits");
  }
  if (file.size() > kHeaderTextLength && file.substr(kHeaderTextLength, 2) != "\r\n") {
    return error_at(0, 0, "the header line does not end with CR LF");
  }
  auto two_digits = [&](size_t at) { return (file[at] - '0') * 10 + (file[at + 1] - '0'); };
  out.format.line_width = static_cast<int16_t>(two_digits(kFormatAt));
  out.format.lines_per_page = static_cast<int16_t>(two_digits(kFormatAt + 2));

  const std::string_view body =
      file.size() > kHeaderTextLength + 2 ? file.substr(kHeaderTextLength + 2) : std::string_view{};
  int page = 0, line = 0;
  std::string cells;
  auto finish = [&](LineEnd end) -> std::optional<FormatError> {
    out.lines.push_back(BodyLine{std::move(cells), end, page, line});
    cells.clear();
    if (end == LineEnd::kFormFeed || fills_page(out.format, line)) {
      ++page;
      line = 0;
    } else {
      ++line;
    }
    return std::nullopt;
  };
  for (size_t i = 0; i < body.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(body[i]);
    if (b == kDataEnd) break;
    if (is_cell(b)) {
      cells.push_back(static_cast<char>(b));
    } else if (b == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
      ++i;
      if (auto e = finish(LineEnd::kCrLf)) return e;
    } else if (b == '\n') {
      // A bare LF ends a line as the counting rule has it; it is written back as CR LF.
      if (auto e = finish(LineEnd::kCrLf)) return e;
    } else if (b == '\f') {
      if (auto e = finish(LineEnd::kFormFeed)) return e;
    } else {
      return error_at(page + 1, line + 1,
                      "the byte " + hex_byte(b) + " is no braille cell (cell " +
                          std::to_string(cells.size() + 1) + ")");
    }
  }
  if (!cells.empty()) out.lines.push_back(BodyLine{std::move(cells), LineEnd::kNone, page, line});
  return std::nullopt;
}

int page_count(const BrailleText& text) {
  // Complete pages and the lines after them, as saving counts them: a last line without an
  // ending is no line yet.
  int pages = 0, lines = 0;
  for (const BodyLine& l : text.lines) {
    if (l.end == LineEnd::kFormFeed ||
        (l.end == LineEnd::kCrLf && fills_page(text.format, l.line))) {
      ++pages;
      lines = 0;
    } else if (l.end == LineEnd::kCrLf) {
      ++lines;
    }
  }
  return header_page_count(pages, lines);
}

std::string write_base(const BrailleText& text) {
  char tail[16];
  std::snprintf(tail, sizeof tail, "%04d%02d%02d\r\n", page_count(text),
                std::clamp<int>(text.format.line_width, 0, kMaxFormatValue),
                std::clamp<int>(text.format.lines_per_page, 0, kMaxFormatValue));
  std::string out(kPageCountAt, ' ');
  out += tail;
  for (const BodyLine& l : text.lines) {
    out += l.cells;
    if (l.end == LineEnd::kCrLf) out += "\r\n";
    if (l.end == LineEnd::kFormFeed) out += '\f';
  }
  return out;
}

std::string write_line_text(const BrailleText& text, LineText kind) {
  const char* eol = kind == LineText::kBrf ? "\r\n" : "\n";
  std::string out;
  for (const BodyLine& l : text.lines) {
    if (kind == LineText::kBrf) {
      out += l.cells;
    } else {
      for (char c : l.cells) out += unicode_cell(static_cast<uint8_t>(c));
    }
    const bool full = fills_page(text.format, l.line);
    switch (l.end) {
      case LineEnd::kNone:
        break;
      case LineEnd::kCrLf:
        out += eol;
        if (full) out += '\f';
        break;
      case LineEnd::kFormFeed:
        // A full page would end by count after a line end; the bare form feed keeps this one.
        if (!(full && !l.cells.empty())) out += eol;
        out += '\f';
        break;
    }
  }
  // An embosser keeps the last sheet until a form feed comes, so BRF ends the last page too.
  if (kind == LineText::kBrf && !text.lines.empty() && !ends_page(text, text.lines.back())) {
    if (text.lines.back().end == LineEnd::kNone) out += eol;
    out += '\f';
  }
  return out;
}

std::optional<FormatError> parse_line_text(std::string_view file, LineText kind,
                                           const std::optional<PageFormat>& fmt, BrailleText& out) {
  out = BrailleText{};
  LineTextReader reader(kind);
  if (auto e = reader.read(file)) return e;
  const std::vector<RawPage>& pages = reader.pages();

  if (fmt) {
    out.format = *fmt;
  } else {
    size_t width = static_cast<size_t>(PageFormat{}.line_width);
    size_t length = static_cast<size_t>(PageFormat{}.lines_per_page);
    for (const RawPage& p : pages) {
      if (p.closed) length = std::max(length, p.lines.size());
      for (const RawLine& l : p.lines) {
        if (l.cells.size() > static_cast<size_t>(kMaxFormatValue)) {
          return error_at(l.page, l.line,
                          "the line has " + std::to_string(l.cells.size()) +
                              " cells, more than a header can hold (99); give the format");
        }
        width = std::max(width, l.cells.size());
      }
    }
    if (length > static_cast<size_t>(kMaxFormatValue)) {
      return error_at(
          0, 0, "a page has more than 99 lines, more than a header can hold; give the format");
    }
    out.format.line_width = static_cast<int16_t>(width);
    out.format.lines_per_page = static_cast<int16_t>(length);
  }

  // The counting rule pages the lines again: a form feed after a line end that fills its page
  // is that page's end already.
  int line = 0;
  for (const RawPage& p : pages) {
    for (size_t i = 0; i < p.lines.size(); ++i) {
      const RawLine& r = p.lines[i];
      if (auto e = too_long(out.format, r.cells, r.page, r.line)) return e;
      LineEnd end = r.end;
      if (p.closed && !p.ends_file && i + 1 == p.lines.size() && end == LineEnd::kCrLf &&
          !fills_page(out.format, line)) {
        end = LineEnd::kFormFeed;
      }
      out.lines.push_back(BodyLine{r.cells, end, 0, 0});
      if (end == LineEnd::kFormFeed || fills_page(out.format, line)) {
        line = 0;
      } else {
        ++line;
      }
    }
  }
  place_lines(out.lines, out.format);
  return std::nullopt;
}

std::vector<std::vector<std::string>> pages_of(const BrailleText& text) {
  std::vector<std::vector<std::string>> pages(1);
  for (const BodyLine& l : text.lines) {
    while (static_cast<int>(pages.size()) <= l.page) pages.emplace_back();
    pages[static_cast<size_t>(l.page)].push_back(l.cells);
  }
  return pages;
}

bool is_language_tag(std::string_view tag) {
  // xsd:language: 1-8 letters, then any number of "-" and 1-8 letters or digits.
  size_t part = 0;
  bool first = true;
  for (size_t i = 0; i <= tag.size(); ++i) {
    if (i == tag.size() || tag[i] == '-') {
      if (part == 0 || part > 8) return false;
      part = 0;
      first = false;
      continue;
    }
    const char c = tag[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (first || c < '0' || c > '9')) return false;
    ++part;
  }
  return true;
}

std::optional<FormatError> check_line_width(const BrailleText& text) {
  for (const BodyLine& l : text.lines) {
    if (auto e = too_long(text.format, l.cells, l.page + 1, l.line + 1)) return e;
  }
  return std::nullopt;
}

std::optional<FormatError> write_pef(const BrailleText& text, const PefInfo& info,
                                     std::string& out) {
  // A row holds at most cols cells: a wider line has no place in the file.
  if (auto e = check_line_width(text)) return e;
  const auto pages = pages_of(text);
  size_t cols = static_cast<size_t>(std::max<int>(text.format.line_width, 0));
  size_t rows = static_cast<size_t>(std::max<int>(text.format.lines_per_page, 0));
  // A format of 0 sets no bound: the widest line and the longest page stand in for it.
  for (const auto& p : pages) {
    if (text.format.lines_per_page <= 0) rows = std::max(rows, p.size());
    for (const auto& l : p) {
      if (text.format.line_width <= 0) cols = std::max(cols, l.size());
    }
  }
  cols = std::max<size_t>(cols, 1);
  rows = std::max<size_t>(rows, 1);
  std::string id = xml_text(info.identifier);
  if (id.empty()) id = pef_identifier(write_base(text));
  const std::string title = xml_text(info.title);

  out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<pef version=\"2008-1\" xmlns=\"http://www.daisy.org/ns/2008/pef\">\n"
      "  <head>\n"
      "    <meta xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "      <dc:format>application/x-pef+xml</dc:format>\n"
      "      <dc:identifier>" +
      id + "</dc:identifier>\n";
  if (!title.empty()) out += "      <dc:title>" + title + "</dc:title>\n";
  out += "      <dc:language>" + (is_language_tag(info.language) ? info.language : "ja") +
         "</dc:language>\n    </meta>\n  </head>\n  <body>\n";
  out += "    <volume cols=\"" + std::to_string(cols) + "\" rows=\"" + std::to_string(rows) +
         "\" rowgap=\"0\" duplex=\"false\">\n      <section>\n";
  for (const auto& p : pages) {
    out += "        <page>\n";
    for (const auto& l : p) {
      out += "          <row>";
      for (char c : l) out += unicode_cell(static_cast<uint8_t>(c));
      out += "</row>\n";
    }
    out += "        </page>\n";
  }
  out += "      </section>\n    </volume>\n  </body>\n</pef>\n";
  return std::nullopt;
}

void repage(BrailleText& text, const PageFormat& fmt) {
  text.format = fmt;
  place_lines(text.lines, fmt);
}

// 64-bit FNV-1a of the document's bytes.
std::string pef_identifier(std::string_view base_image) {
  uint64_t h = 1469598103934665603ull;
  for (char c : base_image) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "hapto-%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace hapto

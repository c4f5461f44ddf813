/*
 * Turns a PEF document, which is braille in XML, into a BrailleText when libxml2 is compiled in;
 * otherwise two stubs keep the same interface and refuse the input. The XML is parsed into a tree,
 * and its volumes, sections and pages are walked in document order into one flat list of pages
 * held in a Reading. The page format is settled after that walk, and then the list becomes lines
 * with their page ends. The first thing that cannot be kept stops the walk, and the tree is freed
 * before the error is returned.
 */
#include "pef_reader.hh"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef HAPTO_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#endif

#include "platform/sjis_text.hh"

namespace hapto {

#ifndef HAPTO_HAVE_LIBXML2

bool pef_reading_built() {
  return false;
}

std::optional<FormatError> parse_pef(std::string_view, const std::optional<PageFormat>&,
                                     BrailleText&) {
  return FormatError{0, 0, "this haptoconv was built without libxml2 and reads no PEF"};
}

#else

namespace {

constexpr const char* kPefNamespace = "http://www.daisy.org/ns/2008/pef";
constexpr int kMaxFormatValue = 99;  // the header has two digits for each value

// Compares the namespace address, not the prefix, so prefixed and default-namespace documents both
// match. A null node is accepted and does not match, which covers a document without a root.
bool is_pef(const xmlNode* n, const char* name) {
  return n != nullptr && n->type == XML_ELEMENT_NODE && n->ns != nullptr &&
         std::strcmp(reinterpret_cast<const char*>(n->ns->href), kPefNamespace) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

std::string attribute(const xmlNode* n, const char* name) {
  // xmlGetProp hands over an allocated copy, so it is copied into the string and then freed. An
  // absent attribute and an empty one both come back as an empty string.
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (v == nullptr) return {};
  std::string s = reinterpret_cast<const char*>(v);
  xmlFree(v);
  return s;
}

// Looks one level down and skips text and elements of other namespaces without a message. The
// pointers belong to the xmlDoc and die with it.
std::vector<const xmlNode*> children(const xmlNode* n, const char* name) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* c = n == nullptr ? nullptr : n->children; c != nullptr; c = c->next) {
    if (is_pef(c, name)) out.push_back(c);
  }
  return out;
}

// The place of a row (or of a page when row is 0) for messages.
struct Place {
  int volume = 0, page = 0, row = 0;
  long xml_line = 0;
  std::string text() const {
    std::string s = "volume " + std::to_string(volume);
    if (page > 0) s += ", page " + std::to_string(page);
    if (row > 0) s += ", row " + std::to_string(row);
    return s + " (line " + std::to_string(xml_line) + ")";
  }
};

FormatError error_at(const Place& at, const std::string& what) {
  return FormatError{0, 0, at.text() + ": " + what};
}

// What BASE cannot keep of an element's layout attributes.
std::optional<FormatError> layout_kept(const xmlNode* n, const Place& at) {
  const std::string gap = attribute(n, "rowgap");
  // Compared as text: an absent or empty value and exactly "0" pass.
  if (!gap.empty() && gap != "0") {
    return error_at(at, "a row gap of " + gap + " cannot be kept: BASE has no space between rows");
  }
  if (attribute(n, "duplex") == "true") {
    return error_at(at,
                    "a duplex layout cannot be kept: BASE has no sides of a sheet "
                    "(set duplex=\"false\" to read it page by page)");
  }
  return std::nullopt;
}

// The cells of a row's text: braille patterns without dots 7 and 8.
std::optional<FormatError> row_cells(const xmlNode* row, const Place& at, std::string& cells) {
  // The content includes the text of nested elements and is the caller's to free. White space
  // inside a row is refused below like any other character outside the braille block.
  xmlChar* raw = xmlNodeGetContent(row);
  const std::string text = raw == nullptr ? std::string() : reinterpret_cast<const char*>(raw);
  if (raw != nullptr) xmlFree(raw);
  for (size_t i = 0; i < text.size();) {
    unsigned cp = 0;
    const size_t n = utf8_sequence(text, i, cp);
    // Moves at least one byte even when no sequence is found, so the loop cannot stall.
    i += n == 0 ? 1 : n;
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", cp);
    const std::string cell = " (cell " + std::to_string(cells.size() + 1) + ")";
    if (cp < 0x2800 || cp > 0x28FF) {
      return error_at(at, std::string("the character ") + name + " is no braille cell" + cell);
    }
    // Above 0x2800 the low six bits are dots 1 to 6 and the next two are dots 7 and 8. U+2847 is
    // 0x47 over the base, dots 1, 2, 3 and 7, so it is refused.
    if (cp > 0x283F) {
      return error_at(at, std::string("the cell ") + name + " has dots 7 or 8, which BASE " +
                              "cannot hold" + cell);
    }
    cells.push_back(static_cast<char>(cell_of_unicode_dots(cp - 0x2800)));
  }
  return std::nullopt;
}

// An absent, signed, non-numeric or longer than six-digit value counts as 0, which never wins the
// std::max in read_volume. The length limit also keeps std::stoi within int.
int number_attribute(const xmlNode* n, const char* name) {
  const std::string v = attribute(n, name);
  if (v.empty() || v.size() > 6 || !all_digits(v, 0, v.size())) return 0;
  return std::stoi(v);
}

// The pages of all volumes in one list, each row a string with one byte per cell, and the largest
// cols and rows met on volumes and sections.
struct Reading {
  std::vector<std::vector<std::string> > pages;
  int cols = 0, rows = 0;
};

// The place is taken by value: page numbers run on through the sections of a volume and start
// again at 1 in the next one.
std::optional<FormatError> read_volume(const xmlNode* volume, Place at, Reading& r) {
  if (auto e = layout_kept(volume, at)) return e;
  r.cols = std::max(r.cols, number_attribute(volume, "cols"));
  r.rows = std::max(r.rows, number_attribute(volume, "rows"));
  for (const xmlNode* section : children(volume, "section")) {
    at.xml_line = xmlGetLineNo(section);
    if (auto e = layout_kept(section, at)) return e;
    r.cols = std::max(r.cols, number_attribute(section, "cols"));
    r.rows = std::max(r.rows, number_attribute(section, "rows"));
    for (const xmlNode* page : children(section, "page")) {
      ++at.page;
      at.row = 0;
      at.xml_line = xmlGetLineNo(page);
      if (auto e = layout_kept(page, at)) return e;
      // Added before its rows are read, so a page without rows still holds its place.
      r.pages.emplace_back();
      for (const xmlNode* row : children(page, "row")) {
        ++at.row;
        at.xml_line = xmlGetLineNo(row);
        if (auto e = layout_kept(row, at)) return e;
        std::string cells;
        if (auto e = row_cells(row, at, cells)) return e;
        r.pages.back().push_back(std::move(cells));
      }
    }
  }
  return std::nullopt;
}

// The pages as BASE lines: a page that the count does not end gets a form feed; the last
// page's last line keeps a plain line end.
void to_lines(const Reading& r, BrailleText& out) {
  for (size_t p = 0; p < r.pages.size(); ++p) {
    const auto& page = r.pages[p];
    if (page.empty()) {
      // A page without rows still needs a line to exist, so it becomes one empty line with a form
      // feed, even at the end of the document.
      out.lines.push_back(BodyLine{"", LineEnd::kFormFeed, 0, 0});
      continue;
    }
    for (size_t l = 0; l < page.size(); ++l) {
      const bool last = l + 1 == page.size();
      // With 18 lines a page, a page of 18 rows ends by its count and gets plain line ends; one of
      // 17 rows gets a form feed if another page follows.
      const bool by_count = static_cast<int>(page.size()) == out.format.lines_per_page;
      LineEnd end = LineEnd::kCrLf;
      if (last && !by_count && p + 1 < r.pages.size()) end = LineEnd::kFormFeed;
      out.lines.push_back(BodyLine{page[l], end, 0, 0});
    }
  }
  repage(out, out.format);
}

void quiet(void*, const char*, ...) {}

}  // namespace

bool pef_reading_built() {
  return true;
}

std::optional<FormatError> parse_pef(std::string_view file, const std::optional<PageFormat>& fmt,
                                     BrailleText& out) {
  // Cleared first, so a failed read leaves an empty document and not an earlier one's lines.
  out = BrailleText{};
  // xmlReadMemory takes its size as an int, so the cast below needs this limit.
  if (file.size() > static_cast<size_t>(INT_MAX)) {
    return FormatError{0, 0, "the file is too large for a PEF document"};
  }
  // Makes sure that an error read after a failed parse is not left over from an earlier one.
  xmlResetLastError();
  // Some faults (an encoding that cannot be converted) libxml2 reports on stderr by itself,
  // whatever the options say: the last error, below, says it once, in this program's words.
  xmlSetGenericErrorFunc(nullptr, quiet);
  // No network, no DTD and no entity expansion: the file is data, never a fetch.
  xmlDoc* doc = xmlReadMemory(file.data(), static_cast<int>(file.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // Null puts back libxml2's default handler.
  xmlSetGenericErrorFunc(nullptr, nullptr);
  if (doc == nullptr) {
    const xmlError* e = xmlGetLastError();
    std::string what = e != nullptr && e->message != nullptr ? e->message : "unreadable XML";
    while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
    return FormatError{
        0, 0,
        "line " + std::to_string(e != nullptr ? e->line : 0) + ": not well-formed XML: " + what};
  }
  const xmlNode* root = xmlDocGetRootElement(doc);
  Reading r;
  // Errors found while the tree is alive are collected here instead of returned at once, so that
  // xmlFreeDoc is reached.
  std::optional<FormatError> bad;
  if (!is_pef(root, "pef")) {
    bad = FormatError{0, 0,
                      "line " + std::to_string(root != nullptr ? xmlGetLineNo(root) : 1) +
                          ": not a PEF document (its root is no pef element in the PEF namespace)"};
  } else {
    const auto bodies = children(root, "body");
    Place at;
    // The first body is read; without one there are no volumes, and the check for pages below
    // reports it.
    for (const xmlNode* volume : bodies.empty() ? bodies : children(bodies[0], "volume")) {
      ++at.volume;
      at.xml_line = xmlGetLineNo(volume);
      if ((bad = read_volume(volume, at, r))) break;
    }
    if (!bad && r.pages.empty()) bad = FormatError{0, 0, "the PEF document has no page"};
  }
  // No node may be used after this; the Reading holds copies of the cells.
  xmlFreeDoc(doc);
  if (bad) return bad;
  // A given format wins over the document's cols and rows, and the limit of 99 is then not applied
  // to them.
  if (fmt) {
    out.format = *fmt;
  } else if (r.cols > kMaxFormatValue || r.rows > kMaxFormatValue) {
    return FormatError{0, 0, "cols or rows is over 99, more than a header can hold; give --format"};
  } else {
    out.format = PageFormat{static_cast<int16_t>(r.cols), static_cast<int16_t>(r.rows)};
  }
  to_lines(r, out);
  return std::nullopt;
}

#endif

}  // namespace hapto

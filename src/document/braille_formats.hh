#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/base_header.hh"

namespace hapto {

// The exchange formats of braille documents, read from and written to whole files in memory:
// BASE, BRF (ASCII braille lines and form feeds), Unicode braille text and PEF.

enum class LineEnd { kNone, kCrLf, kFormFeed };

// One line of a BASE body: its cell codes, how it ends, and where the counting rule puts it
// (both 0-based).
struct BodyLine {
  std::string cells;
  LineEnd end = LineEnd::kCrLf;
  int page = 0;
  int line = 0;
};

// A body line whose cells stay where they are (in a reader's block): valid until the next read.
struct LineView {
  std::string_view cells;
  LineEnd end = LineEnd::kCrLf;
  int page = 0;
  int line = 0;
};

// A document as lines, with the format that pages it.
struct BrailleText {
  PageFormat format;
  std::vector<BodyLine> lines;
};

// Why a file was refused, with the 1-based page and line of the bad place (0 when the place
// is the file as a whole, such as its header).
struct FormatError {
  int page = 0;
  int line = 0;
  std::string what;
};

// Which of the two line-text formats.
enum class LineText { kBrf, kUnicode };

// Unicode braille character (U+2800 + dots) of a cell code 0x20-0x5F, as UTF-8.
std::string unicode_cell(uint8_t code);
// The dots of a cell code 0x20-0x5F (dot 1 = bit 0 ... dot 6 = bit 5); 0 for another byte.
unsigned cell_dots(uint8_t code);
// Cell code of a six-dot Unicode offset (dot 1 = bit 0 ... dot 6 = bit 5).
uint8_t cell_of_unicode_dots(unsigned dots);

// Reads a BASE file image: a valid header, then cell codes in lines ended by CR LF or FF, up
// to a 0x1A byte. Lines longer than the header's line width are kept, as the editor keeps
// them; check_line_width finds them for the formats that cannot hold them.
std::optional<FormatError> parse_base(std::string_view file, BrailleText& out);

// The page count a header carries for these lines (as saving writes it).
int page_count(const BrailleText& text);

// A BASE file image: a fresh header (504 blanks, page count, format) and the body.
std::string write_base(const BrailleText& text);

// BRF or Unicode braille text: every line ends with CR LF (BRF) or LF (Unicode); a form feed
// follows the last line of every page that the document ends, and in BRF the last page's
// too. A page that is full and whose last line the document ends with a form feed is written
// "cells FF", so it reads back alike.
std::string write_line_text(const BrailleText& text, LineText kind);

// Reads BRF or Unicode braille text. A form feed ends the page wherever it stands (in BRF, one
// after the last line end of the file ends the document and leaves that line as it is); BRF letters
// 0x60-0x7E are the cells of 0x40-0x5E; Unicode cells with dots 7 or 8 are refused. The format
// is fmt when given, else detected: the widest line and the longest page, but no less than the
// editor's 32 cells and 18 lines.
std::optional<FormatError> parse_line_text(std::string_view file, LineText kind,
                                           const std::optional<PageFormat>& fmt, BrailleText& out);

// The lines grouped by page (a document always has at least one page).
std::vector<std::vector<std::string>> pages_of(const BrailleText& text);

// Metadata of a PEF file.
struct PefInfo {
  std::string identifier;
  std::string title;
  std::string language = "ja";
};

// A short identifier that stays the same for the same document (of its BASE image).
std::string pef_identifier(std::string_view base_image);

// Text for XML character data and attribute values: well-formed UTF-8 (a byte that is none
// becomes U+FFFD), no control characters (dropped: XML cannot hold most of them and no title
// needs one), & < > and " escaped.
std::string xml_text(std::string_view text);

// Whether the text is a language tag as XML Schema's language type has it ("ja", "en-GB").
bool is_language_tag(std::string_view tag);

// The first line wider than the format's line width (none when the width is 0).
std::optional<FormatError> check_line_width(const BrailleText& text);

// A PEF 2008-1 document: one volume of one section, a page per braille page, a row per line.
// Every text is made safe for XML, an empty identifier is made from the content and a
// language that is no tag becomes "ja", so the file is always valid. A line wider than the
// line width is refused (a row holds at most cols cells).
std::optional<FormatError> write_pef(const BrailleText& text, const PefInfo& info,
                                     std::string& out);

// The same lines paged by another format (the counting rule places them again).
void repage(BrailleText& text, const PageFormat& fmt);

}  // namespace hapto

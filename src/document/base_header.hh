#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/document.hh"

namespace hapto {

// Header layout: 512 characters of free text ending in the page count (4 digits), the line
// width and the lines per page (2 digits each), then CR LF.
inline constexpr std::size_t kHeaderTextLength = 512;
inline constexpr std::size_t kPageCountAt = 504;
inline constexpr std::size_t kFormatAt = 508;

// Line width and lines per page of a document.
struct PageFormat {
  int16_t line_width = 32;
  int16_t lines_per_page = 18;
};

// Length of the header text of a first line: up to its first CR, LF or 0 byte.
std::size_t header_text_length(std::string_view first_line);
// Whether first_line[from, to) are all digits (false when the line is shorter).
bool all_digits(std::string_view first_line, std::size_t from, std::size_t to);

enum class HeaderCheck {
  kValid,    // a valid header: its format has been read
  kCreated,  // the work file was empty: a fresh header with the given format was written
  kInvalid,  // no valid header: nothing was changed
};

// Checks the header of the work file (positioned at its start) or writes a fresh one with fmt
// into an empty work file; a valid header's format is stored into fmt. A lone valid header at
// the end of the file gets its CR LF.
HeaderCheck check_or_create_header(FileStream& work, PageFormat& fmt);

// Writes the page count of the document into its header, keeping the position.
void update_page_count(Document& doc, const DocRules& rules);

// "LLPP": four digits setting line width and lines per page, stored into fmt and into the
// work file's header when it is open. False (nothing changed) for anything else.
bool set_format(FileStream& work, PageFormat& fmt, std::string_view text);

// Bytes of the body that are not cell codes, CR, LF or FF, up to a 0x1A byte: the first such
// byte, or -1 when the body is clean. Leaves the work file at its end.
int first_foreign_byte(FileStream& work);

}  // namespace hapto

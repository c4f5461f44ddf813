#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "document/braille_formats.hh"

namespace hapto {

// Whether this build reads PEF (it needs libxml2 when it is built).
bool pef_reading_built();

// Reads a PEF 2008-1 file: every volume, section and page in order, a page per braille page
// and a row per line. The format is fmt when given, else the widest cols and rows of the
// volumes. What BASE cannot keep (cells with dots 7 or 8, a row gap, a duplex layout) is
// refused with its volume, page and row; XML that is not well formed, or a document that is
// not PEF, with its line. The error's page is 0: the place is in its text.
std::optional<FormatError> parse_pef(std::string_view file, const std::optional<PageFormat>& fmt,
                                     BrailleText& out);

}  // namespace hapto

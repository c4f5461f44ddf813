#pragma once
#include <string>
#include <vector>

#include "document/braille_formats.hh"

namespace hapto {

// The page view for sighted readers: one self-contained HTML file (no script, nothing from
// outside) with each braille page drawn as dots in inline SVG at the size of paper braille,
// the kana reading under each braille line as text, a number over each page, and one page per
// sheet when printed.

// Paper braille geometry, in millimetres: the SVG's user unit is one millimetre.
inline constexpr double kDotPitch = 2.5;   // dot 1 to dot 4, and dot 1 to dot 2
inline constexpr double kCellPitch = 6.0;  // one cell to the next
inline constexpr double kDotRadius = 0.75;
inline constexpr double kLineMargin = 1.0;  // left of the first cell and above the top dots

struct PageViewInfo {
  std::string title;
  std::string language = "ja";
};

// kana holds the reading of each line as UTF-8, page by page as pages_of gives the lines (a
// missing one is shown empty).
std::string write_page_view(const BrailleText& text,
                            const std::vector<std::vector<std::string>>& kana,
                            const PageViewInfo& info);

}  // namespace hapto

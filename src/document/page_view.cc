/*
 * Turns braille text and its kana readings into one HTML string. The text is split into pages, the
 * widest line and longest page fix a single scale for the whole document, and each line becomes an
 * SVG with its reading beneath. Sizes are worked out in unscaled millimetres; the scale is applied
 * only where a size is written out, so the style sheet and the drawings must be given the same
 * one.
 */
#include "document/page_view.hh"

#include <algorithm>
#include <cstdio>

namespace hapto {
namespace {

constexpr double kLineHeight = kLineMargin * 2 + kDotPitch * 2 + kDotRadius * 2;  // 8.5 mm
constexpr double kSheetWidth = 194.0;   // A4 less 8 mm margins
constexpr double kSheetHeight = 281.0;  // the same, down
constexpr double kKanaHeight = 4.5;     // the print line under each braille line
constexpr double kNumberHeight = 7.0;   // the page number over the page

// The two decimals guarantee a point, so stripping zeros stops there and never eats into the whole
// part: 10.00 becomes 10, 8.50 becomes 8.5.
std::string mm(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// One braille line: a circle for each raised dot, at its place in the cell.
std::string line_svg(const std::string& cells, size_t cols, double scale) {
  const double width = kLineMargin * 2 + kCellPitch * static_cast<double>(cols);
  std::string label;
  for (char c : cells) label += unicode_cell(static_cast<uint8_t>(c));
  // The viewBox stays in unscaled millimetres while width and height carry the scale, so the
  // circles below need no scaling of their own.
  std::string out = "<svg viewBox=\"0 0 " + mm(width) + " " + mm(kLineHeight) + "\" width=\"" +
                    mm(width * scale) + "mm\" height=\"" + mm(kLineHeight * scale) +
                    "mm\" role=\"img\" aria-label=\"" + label + "\">";
  for (size_t c = 0; c < cells.size(); ++c) {
    const unsigned dots = cell_dots(static_cast<uint8_t>(cells[c]));
    for (int dot = 0; dot < 6; ++dot) {
      if ((dots & (1u << dot)) == 0) continue;
      // Bits 0 to 2 are the left column from the top down, bits 3 to 5 the right. Bit 4 in the
      // second cell (c = 1) lands at x = 1 + 0.75 + 6 + 2.5 = 10.25 and y = 1 + 0.75 + 2.5 = 4.25.
      const double x = kLineMargin + kDotRadius + kCellPitch * static_cast<double>(c) +
                       (dot >= 3 ? kDotPitch : 0.0);
      const double y = kLineMargin + kDotRadius + kDotPitch * (dot % 3);
      out += "<circle cx=\"" + mm(x) + "\" cy=\"" + mm(y) + "\" r=\"" + mm(kDotRadius) + "\"/>";
    }
  }
  return out + "</svg>";
}

// The number and kana heights are fixed and scaled like the drawings, so a printed page takes up
// the height the scale was computed from; the title is hidden in print because that height leaves
// no room for it.
std::string style(double scale) {
  return "<style>\n"
         "body{margin:0;background:#e8e8e8;color:#000;font-family:sans-serif}\n"
         "h1{font-size:5mm;margin:6mm auto 0;text-align:center}\n"
         ".page{background:#fff;width:max-content;margin:6mm auto;padding:6mm}\n"
         ".page h2{font-size:" +
         mm(4 * scale) + "mm;height:" + mm(kNumberHeight * scale) +
         "mm;margin:0;text-align:right;font-weight:normal}\n"
         ".line{margin:0}\n"
         ".line svg{display:block;fill:#000}\n"
         ".kana{margin:0;font-size:" +
         mm(3.5 * scale) + "mm;line-height:" + mm(kKanaHeight * scale) +
         "mm;height:" + mm(kKanaHeight * scale) +
         "mm;white-space:pre;overflow:hidden}\n"
         "@page{size:A4;margin:8mm}\n"
         "@media print{body{background:none}h1{display:none}"
         ".page{margin:0;padding:0;break-after:page;break-inside:avoid}"
         ".page:last-child{break-after:auto}}\n"
         "</style>\n";
}

}  // namespace

std::string write_page_view(const BrailleText& text,
                            const std::vector<std::vector<std::string>>& kana,
                            const PageViewInfo& info) {
  const auto pages = pages_of(text);
  // Every line is drawn as wide as the format, so the cells stand in columns; a wider line
  // widens them all, and a longer page is drawn as it is.
  size_t cols = static_cast<size_t>(std::max<int>(text.format.line_width, 1));
  size_t rows = static_cast<size_t>(std::max<int>(text.format.lines_per_page, 1));
  for (const auto& p : pages) {
    rows = std::max(rows, p.size());
    for (const auto& l : p) cols = std::max(cols, l.size());
  }
  // True size where the page fits a sheet, smaller where it does not.
  const double width = kLineMargin * 2 + kCellPitch * static_cast<double>(cols);
  const double height = kNumberHeight + (kLineHeight + kKanaHeight) * static_cast<double>(rows);
  // 32 cells need 2 + 6 * 32 = 194 mm and just fit; 40 need 242 mm and give about 0.8. The 1.0
  // keeps small pages from being enlarged.
  const double scale = std::min({1.0, kSheetWidth / width, kSheetHeight / height});

  const std::string title = xml_text(info.title);
  // The tag goes into the attribute unescaped, so only one that passes the check is used.
  const std::string lang = is_language_tag(info.language) ? info.language : "ja";
  std::string out = "<!DOCTYPE html>\n<html lang=\"" + lang +
                    "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title + "</title>\n" +
                    style(scale) + "</head>\n<body>\n";
  if (!title.empty()) out += "<h1>" + title + "</h1>\n";
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::string n = std::to_string(p + 1);
    out += "<section class=\"page\" aria-labelledby=\"p" + n + "\">\n<h2 id=\"p" + n + "\">" + n +
           " ページ</h2>\n";
    for (size_t l = 0; l < pages[p].size(); ++l) {
      const std::string reading =
          p < kana.size() && l < kana[p].size() ? xml_text(kana[p][l]) : std::string();
      out += "<div class=\"line\">" + line_svg(pages[p][l], cols, scale) + "<p class=\"kana\">" +
             reading + "</p></div>\n";
    }
    out += "</section>\n";
  }
  return out + "</body>\n</html>\n";
}

}  // namespace hapto

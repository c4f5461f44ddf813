#include "document/page_view.hh"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace hapto {
namespace {

BrailleText parsed(const std::string& last_eight, const std::string& body) {
  BrailleText t;
  EXPECT_FALSE(parse_base(std::string(504, ' ') + last_eight + "\r\n" + body, t));
  return t;
}

// The circles of the n-th line's picture (0-based) as "cx,cy" pairs.
std::vector<std::string> dots_of_line(const std::string& html, size_t n) {
  size_t at = 0;
  for (size_t i = 0; i <= n; ++i) at = html.find("<svg", at + 1);
  const std::string svg = html.substr(at, html.find("</svg>", at) - at);
  std::vector<std::string> out;
  const std::regex circle("<circle cx=\"([0-9.]+)\" cy=\"([0-9.]+)\" r=\"0.75\"/>");
  for (std::sregex_iterator it(svg.begin(), svg.end(), circle), end; it != end; ++it) {
    out.push_back((*it)[1].str() + "," + (*it)[2].str());
  }
  return out;
}

TEST(PageView, DrawsEachDotWherePaperBrailleHasIt) {
  // Cell 2 of line 1 is "=" (all six dots), cell 1 of line 2 is "A" (dot 1), cell 3 "W"
  // (dots 2 4 5 6).
  const BrailleText t = parsed("00010402", " =\r\nA W\r\n");
  const std::string html = write_page_view(t, {{"a", "b"}}, PageViewInfo{"t", "ja"});
  // Cell c starts at 1 + 6c mm; dots 1-3 at +0.75, 4-6 at +3.25; rows at 1.75, 4.25, 6.75.
  EXPECT_EQ(dots_of_line(html, 0),
            (std::vector<std::string>{"7.75,1.75", "7.75,4.25", "7.75,6.75", "10.25,1.75",
                                      "10.25,4.25", "10.25,6.75"}));
  EXPECT_EQ(dots_of_line(html, 1),
            (std::vector<std::string>{"1.75,1.75", "13.75,4.25", "16.25,1.75", "16.25,4.25",
                                      "16.25,6.75"}));
  // True size: a mm in the picture is a mm on the sheet; four cells are 26 mm wide.
  EXPECT_NE(html.find("viewBox=\"0 0 26 8.5\" width=\"26mm\" height=\"8.5mm\""), std::string::npos)
      << html;
}

TEST(PageView, PagesNumbersAndKanaAsText) {
  const BrailleText t = parsed("00020402", "AB\r\nC\r\nD\fE");
  const std::string html =
      write_page_view(t, {{"あい", "う"}, {"え"}, {"<お>"}}, PageViewInfo{"R&D \x01", "ja"});
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"ja\">", 0), 0u);
  EXPECT_NE(html.find("<title>R&amp;D </title>"), std::string::npos);
  size_t pages = 0;
  for (size_t p = html.find("<section class=\"page\""); p != std::string::npos;
       p = html.find("<section class=\"page\"", p + 1))
    ++pages;
  EXPECT_EQ(pages, 3u);
  for (const char* part : {"<h2 id=\"p3\">3 ページ</h2>", "<p class=\"kana\">あい</p>",
                           "<p class=\"kana\">&lt;お&gt;</p>", "aria-label=\"\u2801\u2803\"",
                           "@media print", "break-after:page"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
  // Self-contained: no script, nothing fetched.
  for (const char* absent : {"<script", "src=", "href=", "url(", "@import", "http"}) {
    EXPECT_EQ(html.find(absent), std::string::npos) << absent;
  }
}

TEST(PageView, AWideFormatIsDrawnSmallerToFitASheet) {
  // 64 cells of 6 mm do not fit the 194 mm of an A4 sheet: the picture is scaled, the
  // geometry inside it stays.
  const BrailleText t = parsed("00016418", std::string(64, '=') + "\r\n");
  const std::string html = write_page_view(t, {}, PageViewInfo{});
  EXPECT_NE(html.find("viewBox=\"0 0 386 8.5\" width=\"194mm\""), std::string::npos) << html;
  // A line wider than the format widens the picture rather than being cut.
  const BrailleText wide = parsed("00010202", "ABCD\r\n");
  EXPECT_NE(write_page_view(wide, {}, PageViewInfo{}).find("viewBox=\"0 0 26 "), std::string::npos);
}

}  // namespace
}  // namespace hapto

#include "common/format.hh"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/print_format.hh"
#include "support/fakes.hh"

namespace hapto {
namespace {

TEST(Format, PrintfDirectivesAndArgumentKinds) {
  EXPECT_EQ(format_text("P%d-L%d-C%d", {1, 2, 3}), "P1-L2-C3");
  EXPECT_EQ(format_text("%04d|%-3d|%x|%ld|100%%", {7, 5, 255, 70000L}), "0007|5  |ff|70000|100%");
  EXPECT_EQ(format_text("[%s]", {FmtArg::native("a b")}), "[a b]");
  EXPECT_EQ(format_text("%s:%d", {FmtArg::sjis("\x82\xa0"), -3}), "\x82\xa0:-3");
  // A directive without an argument prints nothing; surplus arguments are ignored.
  EXPECT_EQ(format_text("x%dy%s", {}), "xy");
  EXPECT_EQ(format_text("x", {1, 2}), "x");
  // A format that ends inside a directive keeps it as text.
  EXPECT_EQ(format_text("50%", {1}), "50%");
}

// A damaged catalogue may ask for any width: the field is bounded, and quick.
TEST(Format, WidthAndPrecisionAreBounded) {
  const std::string pad(kMaxFieldWidth - 2, ' ');
  const std::string zeros(kMaxFieldWidth - 2, '0');
  struct Case {
    const char* fmt;
    std::string expected;
  };
  const Case cases[] = {
      {"%1852610766s|", pad + "ab|"},
      {"%-1852610766s|", "ab" + pad + "|"},
      {"%99999999999999999999999s|", pad + "ab|"},  // past every integer type
      {"%.3s|%.1000000s|%.s|", "ab|ab||"},
      {"%1852610766d|", pad + "42|"},
      {"%.1852610766d|", zeros + "42|"},
      {"%01852610766.1852610766x|", zeros + "2a|"},
      {"%3s|%-4s|%.1s|", " ab|ab  |a|"},  // small ones as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmt);
    const bool number = std::string_view(c.fmt).find('s') == std::string_view::npos;
    auto start = std::chrono::steady_clock::now();
    std::string got =
        number ? format_text(c.fmt, {42})
               : format_text(c.fmt, {FmtArg::sjis("ab"), FmtArg::sjis("ab"), FmtArg::sjis("ab")});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Format, NativeTextsGoOutUnconverted) {
  struct Split : test::RecordingConsole {
    std::string native;
    void write_native(std::string_view s) override { native.append(s); }
  } con;
  print_format(con, "\x95\xb6\x8f\x91: %s (%d)", {FmtArg::native("d\xc3\xa9.bse"), 4});
  EXPECT_EQ(con.native, "d\xc3\xa9.bse");
  EXPECT_EQ(con.text, "\x95\xb6\x8f\x91:  (4)");
}

}  // namespace
}  // namespace hapto

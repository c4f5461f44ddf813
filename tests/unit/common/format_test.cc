#include "common/format.hh"

#include <gtest/gtest.h>

#include "support/fakes.hh"
#include "platform/print_format.hh"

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

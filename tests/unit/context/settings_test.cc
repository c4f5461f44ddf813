/*
 * Checks how option lines turn into the fields of a Settings object. The fixture tests write bytes
 * to HAPTO.cfg in a temporary folder, pass its path and an edition to read_settings, and compare
 * the fields afterwards. A fake opener stands in for the device link where opening it matters. The
 * last two tests need no file and give their text straight to is_command_line_option and
 * apply_option_line. Settings start with defaults such as width 32 and 18 lines per page, so a
 * field still at its default shows that a line had no effect.
 */
#include "context/settings.hh"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hh"

namespace hapto {
namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.ok()); }
  // Writes the settings file and gives its path.
  std::string write(const std::string& bytes) {
    tmp_.write("HAPTO.cfg", bytes);
    return tmp_.path("HAPTO.cfg");
  }
  test::TempDir tmp_{"hapto-settings-"};
};

// Counts the calls so that tests can check how often the link was opened and the reader paused. A
// result of 0 means success and makes link_open() true from then on; another result leaves the
// link closed.
struct FakeOpener : DeviceLinkOpener {
  bool open = false;
  int result = 0;
  int opens = 0, pauses = 0;
  bool link_open() const override { return open; }
  int open_link() override {
    ++opens;
    if (result == 0) open = true;
    return result;
  }
  void pause_one_second() override { ++pauses; }
};

// The lines are applied in file order to one object, so the width of 40 also proves that neither
// the comment's 99 nor the 50 of "-L" got through.
TEST_F(SettingsFile, OptionLinesApplyInOrderWithTheirRules) {
  Settings s;
  read_settings(s,
                write("; comment -l99\n"
                      "-l  40\r\n"
                      "-L 50\n"   // upper case: another, unknown option
                      " -p 10\n"  // a blank before the dash: ignored
                      "-p\t12\n"
                      "-s0\n"   // divisor below 1 becomes 100
                      "-q-5\n"  // taken as it stands
                      "-k2junk\n"
                      "-nx\n"  // no digits: 0
                      "-o my doc.bse \r\n"
                      "-bxyz\n"  // letters after a flag option: still the flag
                      "-dfi\n"
                      "-a 300\n"),
                Edition::kLite, nullptr);
  EXPECT_EQ(s.line_width, 40);
  EXPECT_EQ(s.lines_per_page, 12);
  EXPECT_EQ(s.timeout_divisor, 100);
  EXPECT_EQ(s.output_width, -5);
  EXPECT_EQ(s.search_restriction, 2);
  EXPECT_EQ(s.key_entry_mode, 0);
  // The name keeps the blanks on both sides; only the CR LF is taken off.
  EXPECT_EQ(s.base_name, " my doc.bse ");
  EXPECT_TRUE(s.backup_on_save);
  EXPECT_TRUE(s.announce_deletions);
  EXPECT_FALSE(s.keep_log);  // "-dfi" is "-d" only
  EXPECT_EQ(s.chord_timeout, 300);
  EXPECT_FALSE(s.measure_at_start);
}

// A dot in place of a number asks for measurement and leaves the timeout itself at 0.
TEST_F(SettingsFile, TimeoutMeasurementAndNegativeDivisor) {
  Settings s;
  read_settings(s, write("-a.\n-s -3\n"), Edition::kLite, nullptr);
  EXPECT_EQ(s.chord_timeout, 0);
  EXPECT_TRUE(s.measure_at_start);
  EXPECT_EQ(s.timeout_divisor, 100);
}

TEST_F(SettingsFile, LongLinesAreCutNotSplitIntoOptions) {
  // The tail of an over-long comment must never be read as an option line of its own.
  Settings s;
  std::string comment = ";" + std::string(600, 'x') + "-l77\n";
  // 511 characters of a line are kept. Two of them are "-o", which leaves 509 of the 700 for the
  // name.
  std::string longname = "-o" + std::string(700, 'n') + "\n";
  read_settings(s, write(comment + longname + "-p 20"), Edition::kLite, nullptr);
  EXPECT_EQ(s.line_width, 32);
  EXPECT_EQ(s.base_name.size(), 509u);
  EXPECT_EQ(s.lines_per_page, 20);  // last line without a line end
}

TEST_F(SettingsFile, DeviceOptionsOnlyInTheDeviceEdition) {
  // The path ends in a blank that must be gone in the result, unlike the name given with "-o",
  // which keeps its blanks.
  const std::string cfg = "-e\n-w\n-z 40\n-y\n-c /dev/ttyUSB0 \n";
  Settings lite;
  read_settings(lite, write(cfg), Edition::kLite, nullptr);
  EXPECT_FALSE(lite.hide_reading);
  EXPECT_FALSE(lite.device_header_variant);
  EXPECT_EQ(lite.device_cells, 46);
  EXPECT_EQ(lite.device_path, "/dev/ttyS0");

  Settings dev;
  FakeOpener opener;
  read_settings(dev, write(cfg), Edition::kDevice, &opener);
  EXPECT_TRUE(dev.hide_reading);
  EXPECT_TRUE(dev.device_header_variant);
  EXPECT_EQ(dev.device_cells, 40);
  EXPECT_EQ(dev.device_path, "/dev/ttyUSB0");
  // Device input without an open link does not stay on.
  EXPECT_FALSE(dev.device_input);
  // No "-x" line is present, so the opener must not be called even though the device options are
  // accepted.
  EXPECT_EQ(opener.opens, 0);
}

// "-x" alone turns on both the link and the input. The pause comes once per attempt to open,
// whether it succeeds or fails.
TEST_F(SettingsFile, LinkOpensOnceAndAFailureTurnsBothOff) {
  Settings s;
  FakeOpener opener;
  read_settings(s, write("-x\n"), Edition::kDevice, &opener);
  EXPECT_TRUE(s.device_link);
  EXPECT_TRUE(s.device_input);
  EXPECT_EQ(opener.opens, 1);
  EXPECT_EQ(opener.pauses, 1);
  // A second pass with the link open neither closes nor reopens it.
  read_settings(s, write("-l 30\n"), Edition::kDevice, &opener);
  EXPECT_EQ(opener.opens, 1);
  EXPECT_TRUE(s.device_link);

  // A separate object and opener are needed here, because the first opener now reports an open
  // link and would not be asked again.
  Settings f;
  FakeOpener failing;
  failing.result = 3;
  read_settings(f, write("-x\n"), Edition::kDevice, &failing);
  EXPECT_FALSE(f.device_link);
  EXPECT_FALSE(f.device_input);
  EXPECT_EQ(failing.pauses, 1);
}

TEST_F(SettingsFile, MissingFileChangesNothing) {
  Settings s;
  read_settings(s, tmp_.path("nothing.cfg"), Edition::kDevice, nullptr);
  EXPECT_EQ(s.line_width, 32);
  EXPECT_EQ(s.lines_per_page, 18);
  EXPECT_EQ(s.timeout_divisor, 100);
}

// In the file, text after "-u" does not matter, while the letter's case does.
TEST_F(SettingsFile, CursorColumnOptionInBothEditions) {
  for (Edition e : {Edition::kLite, Edition::kDevice}) {
    Settings s;
    EXPECT_FALSE(s.cursor_second_column);  // the first column by default
    read_settings(s, write("-uanything\n"), e, nullptr);
    EXPECT_TRUE(s.cursor_second_column);
    Settings upper;
    read_settings(upper, write("-U\n"), e, nullptr);
    EXPECT_FALSE(upper.cursor_second_column);
  }
}

TEST(CommandLineOptions, OnlyTheOptionWordsOfTheirOwn) {
  // A word counts only if it is exactly "-u". "-u1" is therefore refused here, although the file
  // reader accepts trailing text after the same option.
  const struct {
    const char* word;
    bool option;
  } cases[] = {{"-u", true},  {"-U", false},   {"-u1", false},     {"-R", false},
               {"/R", false}, {"-l40", false}, {"doc.bse", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(is_command_line_option(c.word), c.option) << c.word;
}

}  // namespace
}  // namespace hapto

namespace hapto {
namespace {

// Both values are clamped to 0..99, so each fits the two digits it has in a document header: 120
// becomes 99 and -3 becomes 0. The value the line does not name keeps its default.
TEST(SettingsOptions, PageFormatValuesStayWithinTwoDigits) {
  struct Case {
    const char* line;
    int16_t width, lines;
  };
  const Case cases[] = {{"-l120", 99, 18}, {"-l-3", 0, 18}, {"-l99", 99, 18},
                        {"-p100", 32, 99}, {"-p0", 32, 0},  {"-p-1", 32, 0}};
  for (const Case& c : cases) {
    Settings s;
    apply_option_line(s, c.line, Edition::kLite);
    EXPECT_EQ(s.line_width, c.width) << c.line;
    EXPECT_EQ(s.lines_per_page, c.lines) << c.line;
  }
}

}  // namespace
}  // namespace hapto

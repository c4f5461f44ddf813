/*
 * Checks that a RowWatch in front of another console knows which screen rows each write may have
 * changed. It follows the cursor through the bytes and gives a changed row a new stamp, so
 * comparing stamps taken before and after a write names the rows. The bytes themselves must reach
 * the inner console untouched.
 */
#include "platform/row_watch.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.hh"

namespace hapto {
namespace {

// The rows whose stamp a write renews, after the cursor was put on row 5.
std::vector<int> rows_changed_by(const std::string& bytes) {
  test::RecordingConsole inner;
  RowWatch watch(inner);
  watch.move(5, 1);
  // Rows count from 1, so the array has one spare entry and index 0 stays unused. The stamps are
  // taken after the move, which leaves only the tested write to renew them.
  RowWatch::Stamp before[RowWatch::kRows + 1];
  for (int r = 1; r <= RowWatch::kRows; ++r) before[r] = watch.stamp(r);
  watch.write(bytes);
  EXPECT_EQ(inner.text, "\x1b[5;1H" + bytes) << "the watch passes everything on unchanged";
  std::vector<int> rows;
  for (int r = 1; r <= RowWatch::kRows; ++r) {
    if (watch.stamp(r) != before[r]) rows.push_back(r);
  }
  return rows;
}

std::vector<int> all_rows() {
  std::vector<int> v;
  for (int r = 1; r <= RowWatch::kRows; ++r) v.push_back(r);
  return v;
}

TEST(RowWatch, FollowsWhichRowsAWriteChanges) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> rows;
  };
  // Every case starts on row 5. Two line feeds before text therefore mark row 7, and "\x1b[B" then
  // "\x1b[3B" mark 5 + 1 = 6 and 6 + 3 = 9.
  const std::vector<Case> cases = {
      {"text on the cursor's row", "abc", {5}},
      {"Shift-JIS text", "\x82\xa0\x82\xa2", {5}},
      {"cursor moves only", "\x1b[1;3H\x1b[7G\x1b[C\r\b", {}},
      {"a notice: saved and restored", "\x1b[s\x1b[23;1H\x1b[2Kxyz\x1b[u", {23}},
      {"back on the saved row", "\x1b[s\x1b[23;1H\x1b[u!", {5}},
      {"erasing part of a row", "\x1b[22;20H\x1b[1K", {22}},
      {"line feed, then text", "\n\nab", {7}},
      {"cursor down", "\x1b[Bq\x1b[3Br", {6, 9}},
      {"home", "\x1b[Hq", {1}},
      {"colours change nothing", "\x1b[7m\x1b[0m", {}},
      {"clearing the screen", "\x1b[2J", all_rows()},
      {"a line feed on the bottom row scrolls", "\x1b[25;1H\n", all_rows()},
      {"several rows in one write", "\x1b[1;1Ha\x1b[2;1H\x1b[0K\x1b[20;5Hb", {1, 2, 20}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows_changed_by(c.bytes), c.rows) << c.what;
}

TEST(RowWatch, TextAtAnUnknownPlaceAndForgettingChangeEveryRow) {
  test::RecordingConsole inner;
  RowWatch watch(inner);
  const RowWatch::Stamp first = watch.stamp(3);
  watch.write("x");  // nobody placed the cursor yet
  EXPECT_NE(watch.stamp(3), first);
  watch.move(3, 1);
  const RowWatch::Stamp row3 = watch.stamp(3), row4 = watch.stamp(4);
  watch.write_native("name");
  EXPECT_NE(watch.stamp(3), row3);
  EXPECT_EQ(watch.stamp(4), row4);
  watch.forget_screen();  // a typed line was echoed by the terminal
  EXPECT_NE(watch.stamp(4), row4);
  const RowWatch::Stamp now = watch.stamp(10);
  // With no known row the text could be anywhere, so even row 10, which nothing here wrote to,
  // must get a new stamp.
  watch.write("y");  // and the cursor's row is no longer known
  EXPECT_NE(watch.stamp(10), now);
  EXPECT_EQ(inner.flushes, 0);
  watch.flush();
  EXPECT_EQ(inner.flushes, 1);
}

}  // namespace
}  // namespace hapto

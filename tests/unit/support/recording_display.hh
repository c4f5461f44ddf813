/*
 * Lets a test play both ends of a BrailleDisplay. Before the call it sets the public fields that
 * open(), lost(), cells() and wakeup() answer from and queues events in input; afterwards it reads
 * the counters and lines. The open state stays private and changes only through open() and
 * close(), and cells() depends on it.
 */
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "braille/display.hh"

namespace hapto::test {

// A braille display that opens when told to, records every line it is sent and hands out
// scripted input events.
class RecordingDisplay : public BrailleDisplay {
 public:
  struct Line {
    std::vector<uint8_t> cells;
    int cursor;  // -1 for a guide line
    bool mark_end;
  };

  void configure(const DisplayOptions& o) override {
    options = o;
    ++configures;
  }
  int open() override {
    ++opens;
    // Only 0 opens the display. A failing open is still counted and does not close a display that
    // was already open.
    if (open_result == 0) open_ = true;
    return open_result;
  }
  void close() override {
    ++closes;
    open_ = false;
  }
  bool is_open() const override { return open_; }
  bool lost() const override { return lost_link; }
  int cells() const override { return open_ ? cell_count : 0; }
  void write_line(std::span<const uint8_t> c, int cursor, bool mark_end) override {
    // The cells are copied, so the caller may reuse its buffer. Lines are recorded even while the
    // display is closed.
    lines.push_back({{c.begin(), c.end()}, cursor, mark_end});
  }
  void show_guide(std::span<const uint8_t> c) override {
    lines.push_back({{c.begin(), c.end()}, -1, false});
  }
  std::optional<DisplayInput> read_input() override {
    if (input.empty()) return std::nullopt;
    DisplayInput e = input.front();
    input.pop_front();
    return e;
  }
  bool input_waiting() override { return !input.empty(); }
  void drain_input() override {
    ++drains;
    input.clear();
  }
  Wakeup wakeup() override { return wake; }

  int open_result = 0;
  bool lost_link = false;  // what lost() says
  int cell_count = 8;
  int opens = 0, closes = 0, drains = 0, configures = 0;
  DisplayOptions options;
  std::vector<Line> lines;
  std::deque<DisplayInput> input;
  Wakeup wake;

 private:
  bool open_ = false;
};

}  // namespace hapto::test

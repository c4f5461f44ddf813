#pragma once
#include "braille/display.hh"

namespace hapto {

// No display: the screen-only edition, and the device edition before a link is opened or
// when no backend can open one. Writes go nowhere and no input ever arrives.
class NullDisplay final : public BrailleDisplay {
 public:
  // Opening fails with this code: there is nothing to open.
  static constexpr int kNoDevice = 1;

  int open() override { return kNoDevice; }
  void close() override {}
  bool is_open() const override { return false; }
  int cells() const override { return 0; }
  void write_line(std::span<const uint8_t>, int, bool) override {}
  void show_guide(std::span<const uint8_t>) override {}
  std::optional<DisplayInput> read_input() override { return std::nullopt; }
  bool input_waiting() override { return false; }
  void drain_input() override {}
};

}  // namespace hapto

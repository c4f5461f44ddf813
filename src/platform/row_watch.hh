#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/console.hh"

namespace hapto {

// A console in front of another one that follows which screen rows each write changes, so a
// screen can tell whether a text it wrote earlier is still what a row holds. Every change to
// a row (text, erasing, scrolling, clearing the screen) gives it a new stamp; a writer keeps
// the stamp a row had right after its own write and compares it later.
class RowWatch : public Console {
 public:
  static constexpr int kRows = 25;
  using Stamp = uint64_t;

  explicit RowWatch(Console& inner) : inner_(inner) {}

  void write(std::string_view sjis) override;
  void write_native(std::string_view text) override;
  void flush() override { inner_.flush(); }

  // The stamp of a row (1-based); rows outside the screen share one stamp that every change
  // renews.
  Stamp stamp(int row) const;
  // Something outside the console wrote to the terminal (a typed line echoed, a command):
  // nothing on the screen is known any more, nor where the cursor is.
  void forget_screen();

 private:
  void scan(std::string_view bytes);
  void csi(char final);
  void touch(int row);
  void touch_all();
  void move_to_row(int row);

  Console& inner_;
  std::array<Stamp, kRows + 1> stamps_{};  // index 0: rows outside the screen
  Stamp next_ = 0;
  int row_ = 0;  // 0 = not known
  int saved_row_ = 0;
  enum class State { kText, kEsc, kCsi } state_ = State::kText;
  std::array<char, 16> params_{};
  int param_len_ = 0;
};

}  // namespace hapto

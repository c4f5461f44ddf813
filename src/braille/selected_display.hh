#pragma once
#include <memory>
#include <string_view>

#include "braille/display.hh"
#include "braille/serial_display.hh"

namespace hapto {

// Whether a device setting names the braille server: "brlapi" or "brlapi:HOST".
bool names_brlapi(std::string_view device);

// The device edition's display: the backend that the device setting names. A serial device
// path keeps the serial line; "brlapi" or "brlapi:HOST" goes through the braille server. An
// open link keeps its backend until it is closed.
class SelectedDisplay final : public BrailleDisplay {
 public:
  // Opening fails with this code when the program was built without the braille server's
  // library: the link stays off.
  static constexpr int kNotBuilt = 5;

  SelectedDisplay();
  ~SelectedDisplay() override;

  void configure(const DisplayOptions& o) override;
  int open() override;
  void close() override { current_->close(); }
  bool is_open() const override { return current_->is_open(); }
  bool lost() const override { return current_->lost(); }
  int cells() const override { return current_->cells(); }
  void write_line(std::span<const uint8_t> cells, int cursor, bool mark_end) override {
    current_->write_line(cells, cursor, mark_end);
  }
  void show_guide(std::span<const uint8_t> cells) override { current_->show_guide(cells); }
  std::optional<DisplayInput> read_input() override { return current_->read_input(); }
  bool input_waiting() override { return current_->input_waiting(); }
  void drain_input() override { current_->drain_input(); }
  Wakeup wakeup() override { return current_->wakeup(); }

  // Whether this build has the braille server backend.
  static bool has_brlapi();

 private:
  SerialDisplay serial_;
  std::unique_ptr<BrailleDisplay> server_;  // null without the library
  BrailleDisplay* current_ = &serial_;
  bool server_wanted_ = false;  // the setting names the server
  bool refusal_told_ = false;
};

}  // namespace hapto

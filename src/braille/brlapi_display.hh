#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "braille/display.hh"

namespace hapto {

// Dots of a device cell byte (bit 7 dot 1, 6 dot 2, 5 dot 3, 4 dot 7, 3 dot 4, 2 dot 5, 1 dot 6,
// 0 dot 8) in the braille server's order (bit 0 dot 1 ... bit 7 dot 8), and back.
uint8_t brlapi_dots_of_device_byte(uint8_t device_byte);
uint8_t device_byte_of_brlapi_dots(uint8_t dots);

// What one key code from the braille server means to the editor, in the terms of the serial
// display's packets; none for the keys the editor does not use.
std::optional<DisplayInput> brlapi_key_input(uint64_t code);

// The host of a device setting "brlapi:HOST"; empty for the server that BRLAPI_HOST or the default
// names.
std::string brlapi_host(std::string_view device);

// A braille display that a braille server drives, shared with the screen reader rather than
// taken from it. The line goes out as dots with our own cursor mark; the keys we use come
// back as the events the serial display's packets give.
class BrlapiDisplay final : public BrailleDisplay {
 public:
  static constexpr int kConnectFailed = 2;      // no server, or it refused us
  static constexpr int kNoDisplay = 3;          // the server has no display for us
  static constexpr int kTtyRefused = 4;         // the server did not give us a terminal's display
  static constexpr uint8_t kCursorDots = 0xC0;  // dots 7 and 8 in the server's order
  static constexpr int kMaxCells = 255;

  BrlapiDisplay() = default;
  ~BrlapiDisplay() override;
  BrlapiDisplay(const BrlapiDisplay&) = delete;
  BrlapiDisplay& operator=(const BrlapiDisplay&) = delete;

  void configure(const DisplayOptions& o) override { options_ = o; }
  int open() override;
  void close() override;
  bool is_open() const override { return handle_ != nullptr; }
  bool lost() const override { return lost_; }
  int cells() const override { return handle_ ? cells_ : 0; }
  void write_line(std::span<const uint8_t> cells, int cursor, bool mark_end) override;
  void show_guide(std::span<const uint8_t> cells) override;
  std::optional<DisplayInput> read_input() override;
  bool input_waiting() override;
  void drain_input() override;
  // The connection's descriptor: the library's kept keys are asked for by input_waiting first.
  Wakeup wakeup() override;

 private:
  // Sends one line of server dots, unless it is already shown.
  void send(std::vector<uint8_t> dots);
  // Takes the next key we use into pending_; false when none has arrived.
  bool fetch();
  // The connection broke: the link is closed as a port that went away would be.
  void lose();
  // Closes the link when the server has ended the connection; whether it is still open.
  bool check_connection();

  DisplayOptions options_;
  void* handle_ = nullptr;  // the server connection; null while closed
  int fd_ = -1;             // its descriptor
  int cells_ = 0;
  bool tty_mode_ = false;
  bool lost_ = false;
  std::optional<DisplayInput> pending_;
  std::vector<uint8_t> shown_;  // the dots last written
};

}  // namespace hapto

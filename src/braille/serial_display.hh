#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "braille/display.hh"
#include "platform/serial_port.hh"

namespace hapto {

// A braille display on a serial line, slot 0 of the serial port driver at 9600 baud 8N1.
// Display lines go out as packets with a 6-byte header and a separate cursor packet
// (variant 0) or a 5-byte header with the cursor dots in the line (variant 1); the display
// answers with 9-byte packets whose third byte is 0xF0 and whose last three bytes are the
// packet type, the key code and the function code.
class SerialDisplay final : public BrailleDisplay {
 public:
  static constexpr int kMinCells = 12;
  static constexpr int kMaxCells = 255;
  static constexpr uint8_t kCursorDots = 0x11;  // dots 7 and 8
  static constexpr uint8_t kEndDots = 0xFF;     // all eight dots: the line width is reached

  // Opens the serial device of the configured path.
  SerialDisplay();
  // Opens the device with opener (tests put a scripted line here).
  explicit SerialDisplay(SerialPortDriver::DeviceOpener opener);

  void configure(const DisplayOptions& o) override;
  int open() override;
  void close() override;
  bool is_open() const override { return open_; }
  bool lost() const override { return lost_; }
  int cells() const override { return open_ ? cells_ : 0; }
  void write_line(std::span<const uint8_t> cells, int cursor, bool mark_end) override;
  void show_guide(std::span<const uint8_t> cells) override;
  std::optional<DisplayInput> read_input() override;
  bool input_waiting() override;
  void drain_input() override;
  Wakeup wakeup() override;

  // The last whole packet's type, key code and function code (all 0 when the last read
  // decoded none).
  const std::array<uint8_t, 3>& last_packet() const { return last_packet_; }

  // A packet whose bytes stop coming for this long is dropped: at 9600 baud a whole packet
  // takes under 10 ms.
  static constexpr std::chrono::milliseconds kPartialTimeout{50};

 private:
  // Queues the bytes; the number not queued (0 when all were).
  size_t send(std::span<const uint8_t> bytes);
  // Header and cells; true when the header went whole and so the cells were sent.
  bool send_line(std::span<const uint8_t> cells);
  bool send_cursor(int position, uint8_t dots);
  // Closes the port when its device has gone away; whether the link is still open.
  bool check_line();
  void shut();

  SerialPortDriver driver_;
  DisplayOptions options_;
  int cells_ = 46;
  int variant_ = 0;
  bool open_ = false;
  bool lost_ = false;
  std::array<uint8_t, 1024> transmit_{};
  std::array<uint8_t, 1024> receive_{};
  std::vector<uint8_t> packet_;  // a packet being collected across reads
  std::chrono::steady_clock::time_point last_byte_{};
  std::array<uint8_t, 3> last_packet_{};
};

}  // namespace hapto

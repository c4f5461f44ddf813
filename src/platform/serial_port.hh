#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/serial_line.hh"

namespace hapto {

// What open port is given: the fields of a PC serial port set-up. On Linux the speed and the
// line control configure the serial device that stands for the I/O base; the mode byte, the
// interrupt line and the FIFO request are checked and kept, as the callers expect.
struct PortConfig {
  uint16_t speed_code = 7;      // index into the speed table: 7 is 9600 baud
  uint8_t line_control = 0x03;  // 8 data bits, no parity, 1 stop bit
  uint8_t mode = 1;             // 1-5
  uint8_t* transmit_buffer = nullptr;
  uint8_t* receive_buffer = nullptr;
  uint16_t transmit_size = 0;
  uint16_t receive_size = 0;
  uint16_t io_base = 0x3F8;
  uint8_t interrupt_line = 4;
  uint8_t fifo_wanted = 1;
};

// Results of the driver's operations.
namespace port_error {
constexpr int kBadSlot = 1;
// No code of the PC set-up: the serial device that stands for the port did not open.
constexpr int kNoDevice = 2;
constexpr int kBadSpeed = 3;
constexpr int kBadMode = 4;
constexpr int kNoBuffer = 5;
constexpr int kNoBufferSize = 6;
constexpr int kNoIoBase = 7;
constexpr int kNoInterruptLine = 8;
constexpr int kTransmitFull = 9;
}  // namespace port_error

// Baud rate of a speed code (0 for a code outside the table).
int baud_of_speed_code(uint16_t code);

// The serial port driver: four slots, each with a transmit and a receive ring in the caller's
// buffers. Instead of an interrupt handler, a pump moves bytes between the serial device and
// the rings: before every read and count, when a write finds the ring full, and on service()
// (which a caller runs after queuing a packet, so the packet leaves in one piece). An idle
// editor costs nothing and a test sees exactly what arrived before its call. The counts are
// atomic, so a reader thread could take the pump's place.
class SerialPortDriver {
 public:
  static constexpr int kSlots = 4;
  // Opens the device that stands for a configuration's port; null when it cannot.
  using DeviceOpener = std::function<std::unique_ptr<SerialLine>(const PortConfig&)>;

  explicit SerialPortDriver(DeviceOpener opener) : opener_(std::move(opener)) {}
  SerialPortDriver(const SerialPortDriver&) = delete;
  SerialPortDriver& operator=(const SerialPortDriver&) = delete;

  // 0, or the code of the first failing check in the order of the fields (nothing changes
  // then), or kNoDevice. The callers never open an open slot.
  int open_port(int slot, const PortConfig& config);
  // 0, or kBadSlot. Bytes still waiting in either ring are dropped.
  int close_port(int slot);
  // 0, kBadSlot, or kTransmitFull (the byte is dropped and the ring stays as it was).
  int write_byte(int slot, uint8_t byte);
  // The oldest received byte; 0 when nothing waits or the slot is bad (ask received_count).
  uint8_t read_byte(int slot);
  // Received bytes waiting; 0 for a bad slot.
  uint16_t received_count(int slot);
  // Sends what waits in the transmit ring, as far as the device takes it now, and takes in
  // what has arrived.
  void service(int slot);
  // Bytes still waiting to be sent; 0 for a bad slot.
  uint16_t transmit_count(int slot) const;
  // The open slot's device descriptor to wait on (see SerialLine::descriptor); -1 for none.
  int descriptor(int slot) const;
  // Whether the open slot's device has gone away (see SerialLine::gone); false for none.
  bool line_gone(int slot);

 private:
  struct Ring {
    uint8_t* buffer = nullptr;
    uint16_t size = 0;
    uint16_t head = 0;  // next free index
    uint16_t tail = 0;  // next index to take
    std::atomic<uint16_t> count{0};
    void reset(uint8_t* b, uint16_t s) {
      buffer = b;
      size = s;
      head = tail = 0;
      count = 0;
    }
  };
  struct Port {
    Ring transmit;
    Ring receive;
    std::unique_ptr<SerialLine> line;  // null while the slot is closed
    uint16_t io_base = 0;
    uint16_t interrupt_line = 0;
    bool fifo_in_use = false;
  };

  static bool good_slot(int slot) { return slot >= 0 && slot < kSlots; }
  // Sends what the device takes from the transmit ring and fills the receive ring with what
  // has arrived (what finds the ring full is dropped).
  void pump(Port& p);

  DeviceOpener opener_;
  std::array<Port, kSlots> ports_;
};

}  // namespace hapto

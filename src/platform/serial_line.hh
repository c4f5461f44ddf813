#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace hapto {

// A byte stream to a serial device, never blocking. The serial port driver feeds its rings
// from one; tests put a scripted one in its place.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Reads what has arrived, at most n bytes: the count read, 0 when nothing waits.
  virtual size_t read_some(uint8_t* out, size_t n) = 0;
  // Queues at most n bytes: the count the device took, 0 when it takes nothing now.
  virtual size_t write_some(const uint8_t* bytes, size_t n) = 0;
  // A descriptor that polls readable when bytes arrive and writable when the device takes
  // more; -1 when there is none, and the line has to be asked pass by pass.
  virtual int descriptor() const { return -1; }
  // True once the device has gone away (a hang-up, a closed pseudo-terminal, a failed read or
  // write): nothing passes any more, and the line stays gone.
  virtual bool gone() { return false; }
};

// Opens a serial device (a real port or a pseudo-terminal) non-blocking, raw, with the speed
// in baud and the line control byte of the port configuration (word length, stop bits,
// parity), DTR and RTS on and no flow control. Null when the device cannot be opened or set up.
std::unique_ptr<SerialLine> open_serial_device(const std::string& path, int baud,
                                               uint8_t line_control);

}  // namespace hapto

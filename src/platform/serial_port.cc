/*
 * Moves bytes between the callers' rings and a SerialLine without threads or interrupts.
 * write_byte puts a byte at the head of the transmit ring, and pump later hands bytes from its
 * tail to the line; in the other direction pump fills the receive ring and read_byte empties it. A
 * slot pumps only while it holds a line, which open_port sets and close_port drops. The rings use
 * the caller's buffers in place, so these must stay valid while the driver can touch them.
 */
#include "platform/serial_port.hh"

#include <algorithm>

namespace hapto {

int baud_of_speed_code(uint16_t code) {
  // Divisors of a 1.8432 MHz UART clock: baud = 115200 / divisor.
  static constexpr int kDivisors[] = {1536, 768, 384, 192, 96, 48, 24, 12, 6, 3, 2, 1};
  // The code is an index: 7 picks divisor 12 and gives 9600 baud, 11 picks 1 and gives 115200.
  if (code >= std::size(kDivisors)) return 0;
  return 115200 / kDivisors[code];
}

int SerialPortDriver::open_port(int slot, const PortConfig& c) {
  if (!good_slot(slot)) return port_error::kBadSlot;
  if (c.speed_code > 11) return port_error::kBadSpeed;
  if (c.mode < 1 || c.mode > 5) return port_error::kBadMode;
  if (c.transmit_buffer == nullptr || c.receive_buffer == nullptr) return port_error::kNoBuffer;
  if (c.transmit_size == 0 || c.receive_size == 0) return port_error::kNoBufferSize;
  if (c.io_base == 0) return port_error::kNoIoBase;
  if (c.interrupt_line == 0) return port_error::kNoInterruptLine;
  // The device opens after the checks and before the slot is touched, so a failure leaves the
  // slot's rings and line as they were.
  std::unique_ptr<SerialLine> line = opener_(c);
  if (!line) return port_error::kNoDevice;
  Port& p = ports_[static_cast<size_t>(slot)];
  p.transmit.reset(c.transmit_buffer, c.transmit_size);
  p.receive.reset(c.receive_buffer, c.receive_size);
  p.io_base = c.io_base;
  p.interrupt_line = c.interrupt_line;
  p.fifo_in_use = c.fifo_wanted != 0;
  p.line = std::move(line);
  return 0;
}

int SerialPortDriver::close_port(int slot) {
  if (!good_slot(slot)) return port_error::kBadSlot;
  Port& p = ports_[static_cast<size_t>(slot)];
  p.line.reset();
  p.transmit.reset(p.transmit.buffer, p.transmit.size);
  p.receive.reset(p.receive.buffer, p.receive.size);
  return 0;
}

int SerialPortDriver::write_byte(int slot, uint8_t byte) {
  if (!good_slot(slot)) return port_error::kBadSlot;
  Port& p = ports_[static_cast<size_t>(slot)];
  Ring& t = p.transmit;
  // A closed slot has no ring to hold the byte: it is as full as can be.
  if (t.buffer == nullptr || t.count >= t.size) {
    // A full ring gets one attempt to drain before the byte is refused; otherwise writing only
    // queues and nothing is sent.
    if (p.line) pump(p);
    if (t.buffer == nullptr || t.count >= t.size) return port_error::kTransmitFull;
  }
  t.buffer[t.head] = byte;
  t.head = static_cast<uint16_t>(t.head + 1 == t.size ? 0 : t.head + 1);
  ++t.count;
  return 0;
}

uint8_t SerialPortDriver::read_byte(int slot) {
  if (!good_slot(slot)) return 0;
  Port& p = ports_[static_cast<size_t>(slot)];
  if (p.line) pump(p);
  Ring& r = p.receive;
  if (r.count == 0) return 0;
  uint8_t b = r.buffer[r.tail];
  r.tail = static_cast<uint16_t>(r.tail + 1 == r.size ? 0 : r.tail + 1);
  --r.count;
  return b;
}

uint16_t SerialPortDriver::received_count(int slot) {
  if (!good_slot(slot)) return 0;
  Port& p = ports_[static_cast<size_t>(slot)];
  if (p.line) pump(p);
  return p.receive.count;
}

void SerialPortDriver::service(int slot) {
  if (!good_slot(slot)) return;
  Port& p = ports_[static_cast<size_t>(slot)];
  if (p.line) pump(p);
}

uint16_t SerialPortDriver::transmit_count(int slot) const {
  if (!good_slot(slot)) return 0;
  return ports_[static_cast<size_t>(slot)].transmit.count;
}

int SerialPortDriver::descriptor(int slot) const {
  if (!good_slot(slot)) return -1;
  const Port& p = ports_[static_cast<size_t>(slot)];
  return p.line ? p.line->descriptor() : -1;
}

bool SerialPortDriver::line_gone(int slot) {
  if (!good_slot(slot)) return false;
  Port& p = ports_[static_cast<size_t>(slot)];
  return p.line && p.line->gone();
}

void SerialPortDriver::pump(Port& p) {
  Ring& t = p.transmit;
  while (t.count > 0) {
    // The waiting bytes up to the ring's end in one piece, the rest after the wrap.
    const size_t run = std::min<size_t>(t.count, static_cast<size_t>(t.size - t.tail));
    const size_t sent = p.line->write_some(t.buffer + t.tail, run);
    if (sent == 0) break;
    // Advances by what the device took, which may be less than run. With size 8, tail 6 and count
    // 5, the first run is 2 and brings tail to 0, and the second is 3.
    t.tail = static_cast<uint16_t>((t.tail + sent) % t.size);
    t.count -= static_cast<uint16_t>(sent);
  }
  Ring& r = p.receive;
  uint8_t chunk[256];
  // Reads until the line has nothing more, even with the ring full, so the oldest bytes are kept
  // and the newest lost.
  for (;;) {
    const size_t got = p.line->read_some(chunk, sizeof chunk);
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i) {
      if (r.count >= r.size) continue;  // a full ring drops what arrives
      r.buffer[r.head] = chunk[i];
      r.head = static_cast<uint16_t>(r.head + 1 == r.size ? 0 : r.head + 1);
      ++r.count;
    }
  }
}

}  // namespace hapto

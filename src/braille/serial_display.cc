#include "braille/serial_display.hh"

#include <algorithm>

#include "platform/serial_line.hh"

namespace hapto {
namespace {

constexpr int kSlot = 0;
constexpr size_t kPacketSize = 9;
constexpr uint8_t kPacketMark = 0xF0;  // the third byte of every packet from the display

// The first PC serial port: 9600 baud, 8 data bits, no parity, 1 stop bit, FIFO.
PortConfig link_config(uint8_t* transmit, uint8_t* receive, uint16_t size) {
  PortConfig c;
  c.speed_code = 7;
  c.line_control = 0x03;
  c.mode = 1;
  c.transmit_buffer = transmit;
  c.receive_buffer = receive;
  c.transmit_size = size;
  c.receive_size = size;
  c.io_base = 0x3F8;
  c.interrupt_line = 4;
  c.fifo_wanted = 1;
  return c;
}

}  // namespace

SerialDisplay::SerialDisplay()
    : driver_([this](const PortConfig& c) {
        return open_serial_device(options_.device, baud_of_speed_code(c.speed_code),
                                  c.line_control);
      }) {}

SerialDisplay::SerialDisplay(SerialPortDriver::DeviceOpener opener) : driver_(std::move(opener)) {}

void SerialDisplay::configure(const DisplayOptions& o) {
  options_ = o;
  if (open_) return;
  // The display buffer holds 255 cells and a position report keeps 12 for its suffix.
  cells_ = std::clamp(o.cells, kMinCells, kMaxCells);
  variant_ = o.header_variant == 1 ? 1 : 0;
}

int SerialDisplay::open() {
  if (open_) return 0;
  cells_ = std::clamp(options_.cells, kMinCells, kMaxCells);
  variant_ = options_.header_variant == 1 ? 1 : 0;
  const int r = driver_.open_port(kSlot, link_config(transmit_.data(), receive_.data(),
                                                     static_cast<uint16_t>(transmit_.size())));
  open_ = r == 0;
  lost_ = false;
  packet_.clear();
  last_packet_ = {};
  return r;
}

void SerialDisplay::close() {
  lost_ = false;
  shut();
}

void SerialDisplay::shut() {
  if (!open_) return;
  driver_.close_port(kSlot);
  open_ = false;
  packet_.clear();
}

bool SerialDisplay::check_line() {
  if (!open_) return false;
  if (!driver_.line_gone(kSlot)) return true;
  // A gone device is ready for good: waiting on it would never wait again.
  shut();
  lost_ = true;
  return false;
}

size_t SerialDisplay::send(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The first refusal ends the packet; nothing is retried.
    if (driver_.write_byte(kSlot, bytes[i]) != 0) return bytes.size() - i;
  }
  return 0;
}

bool SerialDisplay::send_line(std::span<const uint8_t> cells) {
  static constexpr uint8_t kHeader1[] = {0xFF, 0xFF, 0x02, 0x00, 0x01};
  const uint8_t header0[] = {0xFF, 0xFF, 0x31, 0x00, static_cast<uint8_t>(cells_ & 0xFF), 0x00};
  const size_t left = variant_ == 1 ? send(kHeader1) : send(header0);
  if (left != 0) return false;
  send(cells);
  return true;
}

bool SerialDisplay::send_cursor(int position, uint8_t dots) {
  const uint8_t packet[] = {0xFF, 0xFF, 0x33, 0x00, 0x02, 0x00, static_cast<uint8_t>(position),
                            dots};
  return send(packet) == 0;
}

void SerialDisplay::write_line(std::span<const uint8_t> cells, int cursor, bool mark_end) {
  if (!open_) return;
  std::vector<uint8_t> line(static_cast<size_t>(cells_), 0);
  std::copy_n(cells.begin(), std::min(cells.size(), line.size()), line.begin());
  const bool cursor_shown = cursor >= 0 && cursor < cells_;
  if (variant_ == 1 && cursor_shown) {
    line[static_cast<size_t>(cursor)] =
        static_cast<uint8_t>(line[static_cast<size_t>(cursor)] + kCursorDots);
  }
  send_line(line);
  if (variant_ == 0 && cursor_shown) {
    if (send_cursor(cursor, kCursorDots) && mark_end) send_cursor(cursor, kEndDots);
  }
  driver_.service(kSlot);
  check_line();
}

void SerialDisplay::show_guide(std::span<const uint8_t> cells) {
  if (!open_) return;
  std::vector<uint8_t> line(static_cast<size_t>(cells_), 0);
  std::copy_n(cells.begin(), std::min(cells.size(), line.size()), line.begin());
  send_line(line);
  driver_.service(kSlot);
  check_line();
}

std::optional<DisplayInput> SerialDisplay::read_input() {
  last_packet_ = {};
  if (!open_) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  // The rest of a packet that stopped coming will not follow: start afresh.
  if (!packet_.empty() && now - last_byte_ > kPartialTimeout) packet_.clear();
  while (driver_.received_count(kSlot) > 0) {
    packet_.push_back(driver_.read_byte(kSlot));
    last_byte_ = now;
    if (packet_.size() == 3 && packet_[2] != kPacketMark) {
      // Out of step: the packet and the bytes after it, up to a packet's worth, go.
      for (int i = 0; i < 6 && driver_.received_count(kSlot) > 0; ++i) driver_.read_byte(kSlot);
      packet_.clear();
      continue;
    }
    if (packet_.size() < kPacketSize) continue;
    const uint8_t type = packet_[6], key = packet_[7], function = packet_[8];
    packet_.clear();
    last_packet_ = {type, key, function};
    switch (type) {
      case 0:
        // A function packet carries no key code.
        if (key != 0) return std::nullopt;
        return DisplayInput{DisplayInput::Kind::kFunction, function};
      case 1:
        return DisplayInput{DisplayInput::Kind::kDots, key};
      case 2:
        return DisplayInput{DisplayInput::Kind::kEditing, key};
      case 3:
        return DisplayInput{DisplayInput::Kind::kCursor, key};
      case 4:
        return DisplayInput{DisplayInput::Kind::kRouting, key};
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

bool SerialDisplay::input_waiting() {
  if (!open_) return false;
  // What arrived before the device went away is still read.
  if (driver_.received_count(kSlot) > 0) return true;
  check_line();
  return false;
}

BrailleDisplay::Wakeup SerialDisplay::wakeup() {
  if (!check_line()) return {};
  return {driver_.descriptor(kSlot), driver_.transmit_count(kSlot) > 0};
}

void SerialDisplay::drain_input() {
  if (!open_) return;
  while (driver_.received_count(kSlot) > 0) driver_.read_byte(kSlot);
  packet_.clear();
}

}  // namespace hapto

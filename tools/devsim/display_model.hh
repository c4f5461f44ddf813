#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devsim {

using Bytes = std::vector<uint8_t>;

// The packets the display sends: 9 bytes, the third 0xF0, then type, key code, function code.
Bytes function_packet(uint8_t function);
Bytes braille_packet(uint8_t device_byte);
Bytes editing_packet(uint8_t code);
Bytes cursor_packet(uint8_t code);
Bytes routing_packet(uint8_t cell);

// Dots ("1"-"8", in any order) as a device cell byte: bit 7 dot 1, 6 dot 2, 5 dot 3, 4 dot 7,
// 3 dot 4, 2 dot 5, 1 dot 6, 0 dot 8. Nothing for a character that is no dot.
std::optional<uint8_t> device_byte_of_dots(const std::string& dots);
// A device cell byte as a Unicode braille character (UTF-8).
std::string unicode_cell(uint8_t device_byte);

// One script or key command turned into the packet it sends. Names:
//   dots 1245 | fn F2 | fn 0x40 | scroll left | scroll right | route 10
//   edit esc|tab|bs|del|ctrldel|ins|enter
//   cursor up|down|left|right|home|end|pgup|pgdn|report|star|enter
//   raw FF FF F0 ...  (bytes as they stand, hex)
// Nothing, with why in *error, for a command it does not know.
std::optional<Bytes> packet_of_command(const std::string& line, std::string* error);

// What the editor has shown, built from the bytes it sends.
class DisplayModel {
 public:
  struct Event {
    enum Kind { kLine, kCursor } kind;
    int variant = 0;   // a line's header variant
    int position = 0;  // a cursor packet's cell
    uint8_t dots = 0;  // a cursor packet's dots
  };

  // variant1_cells: how many cells follow the 5-byte header, which does not say.
  explicit DisplayModel(int variant1_cells) : variant1_cells_(variant1_cells) {}

  // Takes bytes as they arrive; the events of every packet completed by them.
  std::vector<Event> feed(const uint8_t* bytes, size_t n);

  const Bytes& cells() const { return cells_; }
  int variant() const { return variant_; }
  int cursor() const { return cursor_; }  // -1 for none (a guide line)
  bool end_mark() const { return end_mark_; }
  // The line as Unicode braille; the cursor cell in brackets when marked is set.
  std::string text(bool marked) const;

 private:
  int variant1_cells_;
  Bytes pending_;
  Bytes cells_;
  int variant_ = 0;
  int cursor_ = -1;
  bool end_mark_ = false;
};

}  // namespace devsim

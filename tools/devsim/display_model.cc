/*
 * Works both ends of the display's byte stream. packet_of_command turns one line of text into a
 * key packet, looking its word up in a name table or reading it as a number and handing the code
 * to a packet builder. DisplayModel takes the other direction: feed gathers bytes in pending_
 * until a packet is whole, then updates the cells, cursor and end mark, which text and the
 * accessors show. Cells use the device's bit order on both sides, and unicode_cell translates it
 * for reading.
 */
#include "display_model.hh"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace devsim {
namespace {

// The builders below fill either key or function and leave the other 0, so type alone says which
// of the two counts.
Bytes packet(uint8_t type, uint8_t key, uint8_t function) {
  return {0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, type, key, function};
}

struct Name {
  const char* name;
  uint8_t code;
};

constexpr Name kFunctions[] = {{"F1", 0x41}, {"F2", 0x40}, {"F3", 0x80},
                               {"F4", 0x82}, {"F5", 0xC0}, {"F6", 0x42}};
constexpr Name kEditing[] = {{"esc", 0x01},     {"tab", 0x02}, {"bs", 0x04},   {"del", 0x08},
                             {"ctrldel", 0x0C}, {"ins", 0x10}, {"enter", 0x40}};
// These codes combine the four arrow bits: home 0x05 is up 0x01 with left 0x04, and enter 0x0D is
// up, left and right. The word enter also stands in kEditing as 0x40, so each verb must search its
// own table.
constexpr Name kCursor[] = {{"up", 0x01},     {"down", 0x02}, {"left", 0x04}, {"right", 0x08},
                            {"home", 0x05},   {"end", 0x06},  {"pgup", 0x09}, {"pgdn", 0x0A},
                            {"report", 0x03}, {"star", 0x0C}, {"enter", 0x0D}};

template <size_t N>
std::optional<uint8_t> code_of(const Name (&table)[N], const std::string& word) {
  for (const Name& n : table) {
    if (word == n.name) return n.code;
  }
  return std::nullopt;
}

std::optional<long> number_of(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  // Base 0 reads 0x40 as hex, 64 as decimal and 010 as octal 8. Overflow gives the limits of long,
  // which the callers' 0-255 checks refuse.
  long v = std::strtol(word.c_str(), &end, 0);
  if (*end != '\0') return std::nullopt;
  return v;
}

}  // namespace

Bytes function_packet(uint8_t function) {
  return packet(0, 0, function);
}
Bytes braille_packet(uint8_t device_byte) {
  return packet(1, device_byte, 0);
}
Bytes editing_packet(uint8_t code) {
  return packet(2, code, 0);
}
Bytes cursor_packet(uint8_t code) {
  return packet(3, code, 0);
}
Bytes routing_packet(uint8_t cell) {
  return packet(4, cell, 0);
}

// Dots are combined with OR, so order and repeats do not matter: 1245 gives 0x80 | 0x40 | 0x08 |
// 0x04 = 0xCC. An empty string gives 0, a blank cell, not a failure.
std::optional<uint8_t> device_byte_of_dots(const std::string& dots) {
  static constexpr uint8_t kBit[] = {0x80, 0x40, 0x20, 0x08, 0x04, 0x02, 0x10, 0x01};
  uint8_t b = 0;
  for (char c : dots) {
    if (c < '1' || c > '8') return std::nullopt;
    b |= kBit[c - '1'];
  }
  return b;
}

// Regroups the device bits into Unicode order and writes the code point as three UTF-8 bytes. 0xCC
// holds dots 1, 2, 4 and 5, so u is 0x1B, the code point U+281B and the result E2 A0 9B.
std::string unicode_cell(uint8_t b) {
  // Unicode braille numbers dots 1-8 as bits 0-7.
  static constexpr uint8_t kDevice[] = {0x80, 0x40, 0x20, 0x08, 0x04, 0x02, 0x10, 0x01};
  unsigned u = 0;
  for (int dot = 0; dot < 8; ++dot) {
    if (b & kDevice[dot]) u |= 1u << dot;
  }
  const unsigned cp = 0x2800 + u;
  std::string s;
  s += static_cast<char>(0xE0 | (cp >> 12));
  s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  s += static_cast<char>(0x80 | (cp & 0x3F));
  return s;
}

std::optional<Bytes> packet_of_command(const std::string& line, std::string* error) {
  std::istringstream in(line);
  std::string verb, word;
  in >> verb >> word;
  auto fail = [&](const std::string& why) -> std::optional<Bytes> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (verb == "dots") {
    auto b = device_byte_of_dots(word);
    // device_byte_of_dots accepts an empty word as a blank cell, so the missing argument has to be
    // caught here.
    if (!b || word.empty()) return fail("dots are 1-8");
    return braille_packet(*b);
  }
  if (verb == "fn") {
    if (auto c = code_of(kFunctions, word)) return function_packet(*c);
    if (auto v = number_of(word); v && *v >= 0 && *v <= 255) {
      return function_packet(static_cast<uint8_t>(*v));
    }
    return fail("fn takes F1-F6 or a function code");
  }
  if (verb == "scroll") {
    // Scrolling goes out as a function packet, so "fn 1" sends the same bytes as "scroll left".
    if (word == "left") return function_packet(0x01);
    if (word == "right") return function_packet(0x02);
    return fail("scroll left or scroll right");
  }
  if (verb == "edit") {
    if (auto c = code_of(kEditing, word)) return editing_packet(*c);
    return fail("edit esc|tab|bs|del|ctrldel|ins|enter");
  }
  if (verb == "cursor") {
    if (auto c = code_of(kCursor, word)) return cursor_packet(*c);
    return fail("cursor up|down|left|right|home|end|pgup|pgdn|report|star|enter");
  }
  if (verb == "route") {
    if (auto v = number_of(word); v && *v >= 0 && *v <= 255) {
      return routing_packet(static_cast<uint8_t>(*v));
    }
    return fail("route takes a cell number, 1 = first");
  }
  if (verb == "raw") {
    Bytes out;
    // Reads the whole rest of the line, not just word. Only blanks can precede the verb, so the
    // first "raw" found is the verb itself. With no bytes after it the result is an empty packet,
    // not an error.
    std::istringstream rest(line.substr(line.find("raw") + 3));
    std::string hex;
    while (rest >> hex) {
      char* end = nullptr;
      long v = std::strtol(hex.c_str(), &end, 16);
      if (*end != '\0' || v < 0 || v > 255) return fail("raw takes hex bytes");
      out.push_back(static_cast<uint8_t>(v));
    }
    return out;
  }
  return fail("unknown command: " + verb);
}

// A packet may be split between calls at any byte, because pending_ keeps its beginning. The model
// is updated only when the last byte arrives.
std::vector<DisplayModel::Event> DisplayModel::feed(const uint8_t* bytes, size_t n) {
  std::vector<Event> events;
  for (size_t i = 0; i < n; ++i) {
    pending_.push_back(bytes[i]);
    // Every packet starts 0xFF 0xFF; anything else before it is skipped.
    if (pending_.size() <= 2) {
      if (pending_.back() != 0xFF) pending_.clear();
      continue;
    }
    const uint8_t type = pending_[2];
    if (type == 0x31) {
      if (pending_.size() < 6) continue;
      // The fifth byte gives the cell count: with 32 the line is complete at 6 + 32 = 38 bytes.
      const size_t count = pending_[4];
      if (pending_.size() < 6 + count) continue;
      cells_.assign(pending_.begin() + 6, pending_.end());
      variant_ = 0;
    } else if (type == 0x02) {
      if (pending_.size() < 5 + static_cast<size_t>(variant1_cells_)) continue;
      cells_.assign(pending_.begin() + 5, pending_.end());
      variant_ = 1;
    } else if (type == 0x33) {
      if (pending_.size() < 8) continue;
      Event e{Event::kCursor, variant_, pending_[6], pending_[7]};
      // Dots 0xFF set the end mark and leave the cursor where it was; the event is reported either
      // way.
      if (e.dots == 0xFF) {
        end_mark_ = true;
      } else {
        cursor_ = e.position;
      }
      pending_.clear();
      events.push_back(e);
      continue;
    } else {
      pending_.clear();
      continue;
    }
    // A new line: the cursor comes with its own packet (variant 0) or in its dots (variant 1).
    pending_.clear();
    cursor_ = -1;
    end_mark_ = false;
    if (variant_ == 1) {
      for (size_t c = 0; c < cells_.size(); ++c) {
        // 0x11 is dots 7 and 8 together; a cell with just one of them is no cursor. If several
        // cells have both, the last one wins.
        if ((cells_[c] & 0x11) == 0x11) cursor_ = static_cast<int>(c);
      }
    }
    events.push_back({Event::kLine, variant_, 0, 0});
  }
  return events;
}

std::string DisplayModel::text(bool marked) const {
  std::string s;
  for (size_t c = 0; c < cells_.size(); ++c) {
    // A cursor of -1, or one past the last cell, matches no cell, so the line then comes out
    // without brackets.
    const bool at = marked && static_cast<int>(c) == cursor_;
    if (at) s += '[';
    s += unicode_cell(cells_[c]);
    if (at) s += ']';
  }
  return s;
}

}  // namespace devsim

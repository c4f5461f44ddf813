#pragma once
#include <cstdint>
#include <string_view>

#include "common/key.hh"

namespace hapto {

// The terminal keyboard protocol with key events: the terminal is asked with a query, the
// flags are pushed on its stack while the editor reads keys and popped on every way out.
namespace key_protocol {
// Disambiguate (1), report event types (2), alternate keys (4: the shifted character of a
// key), all keys as escape codes (8: so that character keys report their releases too).
inline constexpr int kFlags = 1 | 2 | 4 | 8;
inline constexpr std::string_view kPush = "\x1b[>15u";
inline constexpr std::string_view kPop = "\x1b[<u";
// The query, then the primary device attributes: every terminal answers those, one with the
// protocol answers the query first.
inline constexpr std::string_view kQuery = "\x1b[?u\x1b[c";
}  // namespace key_protocol

// One key of the protocol: what it is and what it did.
struct KeyStroke {
  Key key;
  // A character beyond ASCII (key then none): written in UTF-8, as the terminal would.
  uint32_t text = 0;
  KeyEvent event = KeyEvent::kPress;
};

// The key of a legacy form (an ESC [ n ~ or lettered form) with its number and Ctrl; the key
// decoder's own table.
using LegacyLookUp = Key (*)(uint8_t final, int number, bool ctrl);

// What a finished CSI sequence in the protocol's forms stands for.
enum class ProtocolForm : uint8_t {
  kNotProtocol,  // none of its forms: the legacy table decides
  kStroke,       // a key (its stroke set)
  kIgnored,      // a key the editor has no use for (a modifier key alone, an unknown code)
  kFlagsReply,   // CSI ? flags u: the terminal speaks the protocol
  kAttributes,   // CSI ? ... c: the device attributes that end the query
};

// Decodes a CSI sequence by its parameter bytes (between "ESC [" and the final byte) and its
// final byte. The protocol's forms are those ending in "u", those with event types or
// sub-parameters (":"), and the replies.
ProtocolForm decode_protocol(std::string_view params, uint8_t final, LegacyLookUp legacy,
                             KeyStroke* out);

}  // namespace hapto

/*
 * Hands each piece that format_pieces yields to write_native() or write(), as the piece's native
 * flag says.
 */
#include "platform/print_format.hh"

#include "platform/console.hh"

namespace hapto {

void print_format(Console& console, std::string_view fmt, std::initializer_list<FmtArg> args) {
  format_pieces(fmt, args, [&](std::string_view s, bool native) {
    if (native) {
      console.write_native(s);
    } else {
      console.write(s);
    }
  });
}

}  // namespace hapto

#pragma once
#include <initializer_list>
#include <string_view>

#include "common/format.hh"

namespace hapto {

class Console;

// Prints fmt with args (see format_pieces): Shift-JIS pieces through the console's conversion,
// native texts unchanged.
void print_format(Console& console, std::string_view fmt, std::initializer_list<FmtArg> args);

}  // namespace hapto

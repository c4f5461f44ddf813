#include "platform/console.hh"

#include <cstdio>

namespace hapto {

void Console::move(int row, int column) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, column);
  write(buf);
}

void Console::erase_to_end() {
  write("\x1b[0K");
}

void Console::erase_row(int row) {
  move(row, 1);
  erase_to_end();
}

void Console::save_cursor() {
  write("\x1b[s");
}

void Console::restore_cursor() {
  write("\x1b[u");
}

}  // namespace hapto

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

void Console::wrap_lines(bool on) {
  write(on ? "\x1b[?7h" : "\x1b[?7l");
}

namespace {
constexpr std::string_view kSave = "\x1b[s";
constexpr std::string_view kRestore = "\x1b[u";
}  // namespace

bool Console::keeps_cursor(std::string_view text) {
  return text.size() >= kSave.size() + kRestore.size() && text.starts_with(kSave) &&
         text.ends_with(kRestore);
}

std::string_view Console::without_restore(std::string_view text) {
  if (text.ends_with(kRestore)) text.remove_suffix(kRestore.size());
  return text;
}

}  // namespace hapto

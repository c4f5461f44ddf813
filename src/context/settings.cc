#include "context/settings.hh"

#include <cstdio>

#include "common/leading_number.hh"

namespace hapto {
namespace {

int16_t option_number(const std::string& line, size_t from) {
  return leading_number(std::string_view(line).substr(from));
}

// Line width and lines per page have two digits in a BASE header: a value outside 0-99 is
// brought to the nearer end, so the screens and every header written later agree.
int16_t format_value(const std::string& line) {
  const int16_t v = option_number(line, 2);
  return v < 0 ? 0 : (v > 99 ? 99 : v);
}

// The options only the device edition knows.
void apply_device_option(Settings& s, const std::string& line) {
  switch (line[1]) {
    case 'e':
      s.hide_reading = true;
      break;
    case 'w':
      s.device_header_variant = true;
      break;
    case 'x':
      s.device_link = true;
      s.device_input = true;
      break;
    case 'y':
      s.device_input = true;
      break;
    case 'z':
      s.device_cells = option_number(line, 2);
      break;
    case 'c': {
      // The serial device of the braille display, a path; blanks around it do not count.
      size_t b = line.find_first_not_of(" \t", 2);
      size_t e = line.find_last_not_of(" \t");
      if (b != std::string::npos) s.device_path = line.substr(b, e - b + 1);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void apply_option_line(Settings& s, const std::string& line, Edition edition) {
  if (line.size() < 2 || line[0] != '-') return;
  const bool device = edition == Edition::kDevice;
  const char opt = line[1];
  switch (opt) {
    case 'a':
      s.chord_timeout = option_number(line, 2);
      if (line.size() > 2 && line[2] == '.') s.measure_at_start = true;
      break;
    case 'b':
      s.backup_on_save = true;
      break;
    case 'd':
      s.announce_deletions = true;
      break;
    case 'f':
      s.keep_log = true;
      break;
    case 'i':
      s.insert_mode = 1;
      break;
    case 'j':
      // A negative size keeps no history, as 0 does.
      s.history_mib = option_number(line, 2) < 0 ? 0 : option_number(line, 2);
      break;
    case 'k':
      s.search_restriction = option_number(line, 2);
      break;
    case 'l':
      s.line_width = format_value(line);
      break;
    case 'n':
      s.key_entry_mode = option_number(line, 2);
      break;
    case 'o':
      s.base_name = line.substr(2);
      break;
    case 'p':
      s.lines_per_page = format_value(line);
      break;
    case 'q':
      s.output_width = option_number(line, 2);
      break;
    case 's':
      s.timeout_divisor = option_number(line, 2);
      if (s.timeout_divisor < 1) s.timeout_divisor = 100;
      break;
    case 'u':
      s.cursor_second_column = true;
      break;
    default:
      if (device) apply_device_option(s, line);
  }
}

bool is_command_line_option(std::string_view word) {
  return word == "-u";
}

void read_settings(Settings& s, const std::string& path, Edition edition,
                   DeviceLinkOpener* opener) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return;
  std::string line;
  int c;
  bool more = true;
  while (more) {
    line.clear();
    // One line; what lies beyond 511 characters is dropped, never read as a line of its own.
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
      if (line.size() < 511) line += static_cast<char>(c);
    }
    if (c == EOF) more = false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] != '-') continue;
    apply_option_line(s, line, edition);
  }
  std::fclose(f);
  if (edition == Edition::kDevice) {
    if (s.device_link && opener && !opener->link_open()) {
      if (opener->open_link() != 0) s.device_link = false;
      opener->pause_one_second();
    }
    if (!s.device_link) s.device_input = false;
  }
}

}  // namespace hapto

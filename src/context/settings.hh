#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/constants.hh"

namespace hapto {

// Process-wide settings with their defaults. Option letters in comments.
struct Settings {
  int32_t chord_timeout = 0;               // -a, polling passes; 0 = no time-out
  bool measure_at_start = false;           // -a with a value starting with "."
  bool backup_on_save = false;             // -b
  bool announce_deletions = false;         // -d
  bool hide_reading = false;               // -e (device edition)
  bool keep_log = false;                   // -f
  int16_t insert_mode = 0;                 // -i, toggled by Ins
  int32_t history_mib = 64;                // -j, the bound of the undo history (MiB; 0: none)
  int16_t search_restriction = 0;          // -k
  int16_t line_width = 32;                 // -l
  int16_t key_entry_mode = 0;              // -n
  std::string base_name;                   // -o
  int16_t lines_per_page = 18;             // -p
  int16_t output_width = 28;               // -q
  int16_t timeout_divisor = 100;           // -s
  bool cursor_second_column = false;       // -u: the screen cursor on a cell's second column
  bool device_header_variant = false;      // -w
  bool device_link = false;                // -x: also the state of the link between passes
  bool device_input = false;               // -y
  int16_t device_cells = 46;               // -z
  std::string device_path = "/dev/ttyS0";  // -c, the serial device of the braille display

  // No option line: the settings screen changes these.
  int16_t indent = 0;
  int16_t auto_advance_interval = 0;
  bool read_only = false;
};

// Reads one settings file: pass 0 the settings file, pass 1 the log file's option lines.
// A file that cannot be opened changes nothing. open_link is called at the end of a pass in the
// device edition when the link flag is on and the link is not open yet; it returns 0 on success.
class DeviceLinkOpener {
 public:
  virtual ~DeviceLinkOpener() = default;
  virtual bool link_open() const = 0;
  virtual int open_link() = 0;
  virtual void pause_one_second() = 0;
};

void read_settings(Settings& s, const std::string& path, Edition edition, DeviceLinkOpener* opener);

// Applies one option line (already cut at its line end); exposed for tests.
void apply_option_line(Settings& s, const std::string& line, Edition edition);

// A command-line word that is an option line of its own ("-u"); other words keep the meaning
// their position gives them.
bool is_command_line_option(std::string_view word);

}  // namespace hapto

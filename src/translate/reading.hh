#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "translate/dictionary.hh"

namespace hapto {

class Console;

// State of the print reading, kept for the whole run.
struct ReadingState {
  std::string buffer;    // the reading just built: 2 bytes per cell before clean-up
  std::string previous;  // the text the last call showed, to limit the redraw
  // The screen row that holds `previous` from its column 1, as far as the reading knows; 0 when
  // nothing is known (the caller clears it when something else wrote over the row).
  int shown_row = 0;
  bool foreign_quotation = false;
  bool cleanup = false;
};

// Builds the reading of the cells at the start of line (up to its first byte below 0x20) into
// st.buffer, with every rule and, in clean-up mode, the clean-up steps.
void build_reading(ReadingState& st, const Dictionaries& d, const char* line);

// The reading as the terminal shows it: the same width, byte for byte and column for column,
// but the blank's mark and the double blank's two places become full-width spaces, which a
// Japanese screen reader voice calls a space; the marks themselves it names in English. The
// rules keep working on the marks.
std::string terminal_text(std::string_view reading);

// Builds the reading and writes it on the given screen row. When the row is known to hold the
// previous reading, only the part from the first changed character on is written, and nothing
// at all when the two are the same; otherwise the whole row. Comparing with what the row holds
// makes first_cell (the caller's guess where the change starts) unneeded; it stays for the
// callers' sake.
void show_reading(ReadingState& st, const Dictionaries& d, Console& console, const char* line,
                  int row, int first_cell);

}  // namespace hapto

#pragma once
#include <cstddef>
#include <string>

#include "translate/dictionary.hh"

namespace hapto {

class Console;

// State of the print reading, kept for the whole run.
struct ReadingState {
  std::string buffer;    // the reading just built: 2 bytes per cell before clean-up
  std::string previous;  // the text the last call showed, to limit the redraw
  bool foreign_quotation = false;
  bool cleanup = false;
  // Length of the reading after the cells were looked up, before any rule or clean-up: the
  // redraw compares this many bytes with the previous reading.
  size_t built_length = 0;
};

// Builds the reading of the cells at the start of line (up to its first byte below 0x20) into
// st.buffer, with every rule and, in clean-up mode, the clean-up steps.
void build_reading(ReadingState& st, const Dictionaries& d, const char* line);

// Builds the reading and writes it on the given screen row from first_cell on (negative = 0),
// redrawing only from the first changed character.
void show_reading(ReadingState& st, const Dictionaries& d, Console& console, const char* line,
                  int row, int first_cell);

}  // namespace hapto

#pragma once
#include <array>
#include <cstdint>

#include "document/document.hh"

namespace hapto {

// A remembered place: page, line and column as the cursor counts them (from 0).
struct PositionMark {
  int16_t page = 0;
  int16_t line = 0;
  int16_t column = 0;
};

// The four position marks, set on the output screen, used by the edit screen.
using PositionMarks = std::array<PositionMark, 4>;

// The mark of the cursor's place.
PositionMark mark_of(const CursorState& cur);

// Moves the cursor to the first place from the body start where page, line and column are
// each at least the mark's (compared one by one, so a mark on a line that has since become
// shorter lands on a later line). The work file is left at the start of the line reached with
// the column kept; past the end, on the last line with its end as the column. True when the
// mark was reached.
bool go_to_mark(Document& doc, const DocRules& rules, const PositionMark& mark);

}  // namespace hapto

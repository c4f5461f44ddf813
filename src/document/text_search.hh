#pragma once
#include <cstdint>
#include <string_view>

#include "common/constants.hh"
#include "platform/file_stream.hh"

namespace hapto {

// The search works on search lines: from where reading starts, the bytes up to and including
// the next LF, at most kLineBufferSize - 1 of them; the next search line starts after them. An
// occurrence counts only inside one search line. These helpers find the same occurrences as
// reading the search lines one by one, but scan the file in blocks; they leave the stream
// anywhere, so callers seek afterwards.

// Search line length: what a read of the line buffer's size can hold.
inline constexpr int64_t kSearchLineRoom = kLineBufferSize - 1;

// Where an occurrence was found, and the start of the search line that holds it.
struct SearchHit {
  int64_t at = -1;  // -1: none
  int64_t line = -1;
};

// The first occurrence of pattern in the search lines read from origin on, where one in the
// first search line must start at least from bytes after origin.
SearchHit find_in_search_lines(FileStream& f, int64_t origin, int64_t from,
                               std::string_view pattern);

// The backward walk over line starts (after an LF or FF, and the body start): for each line
// start q below before, nearest first, the search line read from q, with occurrences starting
// in q's own line only (before the next line start). The nearest such occurrence.
SearchHit find_before_line_start(FileStream& f, int64_t before, std::string_view pattern);

}  // namespace hapto

#pragma once
#include <string>

#include "platform/file_stream.hh"

namespace hapto {

// Reads one line from the stream's position: up to and including its LF or FF, or to the end.
// Unlike the line buffer it has no length limit and keeps any byte, so copies made line by
// line never split a long line or stop at a 0 byte. False (line empty) at the end.
bool read_whole_line(FileStream& stream, std::string& line);

}  // namespace hapto

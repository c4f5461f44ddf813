#pragma once
#include "platform/file_stream.hh"

namespace hapto {

// A run that was killed while the rest of the document stood in the scratch file (the line
// editor keeps every line after the cursor's there) left the work file without its tail. When
// the left scratch file holds only document bytes, they go back onto the end of the work file.
// True when a tail was put back.
bool rejoin_left_tail(FileStream& work, FileStream& left);

}  // namespace hapto

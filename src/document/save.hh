#pragma once
#include <string>

#include "platform/file_stream.hh"

namespace hapto {

enum class SaveResult {
  kSaved,
  kFailed,  // nothing could be written: the BASE file is unchanged
};

// Writes the work file into the BASE file base_name without ever destroying it: the new
// content goes into a file beside it, is synced and renamed over the old one (a symbolic link
// is followed to its target; permissions are kept). base is reopened for reading on the new
// file. The work file keeps its position.
SaveResult save_document(FileStream& work, const std::string& base_name, FileStream& base);

}  // namespace hapto

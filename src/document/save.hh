#pragma once
#include <cstdint>
#include <string>

#include "platform/file_stream.hh"

namespace hapto {

enum class SaveResult {
  kReplaced,   // saved: a new file took the old one's place
  kRewritten,  // saved: the file itself was rewritten, keeping its inode, links and owner
  kFailed,     // not saved: the BASE file holds its old content
};

inline bool saved(SaveResult r) {
  return r != SaveResult::kFailed;
}

// Writes the work file into the BASE file base_name so that the file is afterwards either
// wholly old or wholly new. A symbolic link is followed to its target. An existing file that
// the user may not write is left as it is (kFailed).
//
// When a new file in the same folder would be the same file to its users (a regular file with
// one link, a folder we may write, and an owner and group the new file can be given), the new
// content goes into a file beside it, is synced and renamed over the old one. Otherwise the
// file is rewritten in place: its old content is first copied into own_dir (where the editor
// keeps its own files), and put back from there when the rewrite fails.
//
// On success base is reopened for reading on the saved file, and *crc (when given) is the
// CRC-32 of the content saved. The work file keeps its content and position either way.
SaveResult save_document(FileStream& work, const std::string& base_name, FileStream& base,
                         const std::string& own_dir, uint32_t* crc = nullptr);

}  // namespace hapto

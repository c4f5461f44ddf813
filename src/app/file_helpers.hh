#pragma once
#include <string>

#include "platform/file_stream.hh"

namespace hapto {

struct Editor;

// Replaces dst's content by src's, up to (not including) a 0x1A byte. Both streams are left
// at the end of what was read and written. 0 on success, 1 when a write failed.
int copy_file(FileStream& src, FileStream& dst);

// -1 when either stream is not open, 0 when both hold the same bytes, 1 otherwise.
int compare_files(FileStream& a, FileStream& b);

// 1 when the file cannot be opened for reading, else 0.
int file_missing(const std::string& name);

// Checks the work file body for bytes that are not cell codes, CR, LF or FF. 0 when clean;
// 1 after message 15 (screen mode 0, work file closed).
int check_document_bytes(Editor& ed);

// Writes the work file into the BASE file without ever destroying it: the new content goes
// into a file beside it, is synced and renamed over the old one (a symbolic link is followed
// to its target; permissions are kept). The BASE stream is reopened on the new file.
// 0 on success, 1 when nothing could be written (the BASE file is then unchanged).
int save_document(Editor& ed);

}  // namespace hapto

#pragma once
#include <string>

#include "platform/file_stream.hh"

namespace hapto {

// The backup name of a BASE file: everything from its last "." replaced by ".bak"; empty for a
// name without ".".
std::string backup_name(const std::string& base_name);

enum class BackupResult {
  kMade,
  kNoName,  // the name has no "."
  kFailed,  // the backup could not be written; the save goes on all the same
};

// Copies the BASE file as it was last saved (base, open for reading) into its backup file,
// with the BASE file's modification time.
BackupResult make_backup(const std::string& base_name, FileStream& base);

}  // namespace hapto

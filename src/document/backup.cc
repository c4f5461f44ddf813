#include "document/backup.hh"

#include "platform/file_util.hh"
#include "platform/stream_copy.hh"

namespace hapto {

std::string backup_name(const std::string& base_name) {
  // Only a dot of the file's own name counts: a dot of a folder (my.book/doc) would put the
  // backup outside the document's folder, over whatever file has that name there.
  const size_t dot = base_name.rfind('.');
  const size_t slash = base_name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return std::string();
  }
  return base_name.substr(0, dot) + ".bak";
}

BackupResult make_backup(const std::string& base_name, FileStream& base) {
  const std::string name = backup_name(base_name);
  if (name.empty()) return BackupResult::kNoName;
  FileStream bak;
  if (!bak.open(name, "w+b")) return BackupResult::kFailed;
  const int64_t keep = base.tell();
  const bool copied = copy_file(base, bak) == 0;
  base.seek(keep);
  bak.close();
  // The times go on after the data is on disk, or a late write would stamp it anew.
  const bool stamped = copy_file_times(base_name, name);
  return copied && stamped ? BackupResult::kMade : BackupResult::kFailed;
}

}  // namespace hapto

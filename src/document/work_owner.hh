#pragma once
#include <cstdint>
#include <string>

namespace hapto {

// Which document a file is: where it is, which file there, and what it holds.
struct DocumentIdentity {
  std::string path;  // absolute
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  uint32_t crc = 0;  // of the whole content
};

// The record beside the work file of whose copy it is. kCopying is written before the work
// file is filled, so a kill during the copy is never taken for an edited document: such a work
// file holds no edits and is filled again. kReady follows once the copy is whole.
enum class OwnerState { kCopying, kReady };

struct OwnerRecord {
  OwnerState state = OwnerState::kCopying;
  DocumentIdentity doc;
};

// The identity of the file at path now (a relative path is taken from the current directory).
// False when it cannot be read. With known_crc, the content is not read again: the caller has
// just written it and took its checksum as it went.
bool identify_document(const std::string& path, DocumentIdentity& out,
                       const uint32_t* known_crc = nullptr);

// True when both name the same file with the same content.
bool same_document(const DocumentIdentity& a, const DocumentIdentity& b);

// Writes the record into a file beside record_path, syncs it and renames it over record_path,
// so that the record is always either the old one or the new one. False on any failure: the
// old record is then removed, so that no stale owner can be believed.
bool write_owner(const std::string& record_path, const OwnerRecord& rec);

// Writes the record of the document at base_name in the given state (its identity as it is
// now; known_crc as for identify_document). False when it could not be written: then there is no
// record at all.
bool record_owner(const std::string& record_path, OwnerState state, const std::string& base_name,
                  const uint32_t* known_crc = nullptr);

// False when the record is missing, damaged or cut short.
bool read_owner(const std::string& record_path, OwnerRecord& rec);

// Moves the work file to a name of its own beside it ("<prefix>kept-N.tnj", the first N
// free) and returns that name; "" when it could not be moved.
std::string set_aside_work_file(const std::string& work_path, const std::string& prefix);

// How a start that may take up the work file of an earlier run goes on.
struct WorkPlan {
  enum class Kind {
    kCopy,      // fill the work file from base_name
    kResume,    // take up the work file as it is: it belongs to base_name
    kSetAside,  // the work file belongs to no document that can be trusted: keep it aside, then
                // fill it from base_name
  } kind = Kind::kCopy;
  std::string base_name;
};

// The plan of a start. requested is the document the user asked for (the log's, or the
// default one); resume says whether the work file is to be kept ("/T"); resuming says whether
// the command line asked for the last document ("."). A resume opens the document the record
// names when it is unchanged; a changed or vanished document, or a missing or damaged record,
// never gets the work file.
WorkPlan plan_start(const std::string& record_path, const std::string& work_path,
                    const std::string& requested, bool resuming, bool resume);

}  // namespace hapto

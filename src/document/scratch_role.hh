#pragma once
#include <cstdint>
#include <string>

#include "platform/file_stream.hh"

namespace hapto {

// What the scratch file holds, recorded beside it before it holds it, so that the start after
// a kill knows what belongs to the document. Two slots are written in turn, each with its own
// check: a kill inside one write leaves the other, which still describes the files, because
// every change of the files waits until the record of it is written.
class ScratchRole {
 public:
  // The document is the work file's bytes before work_end, then line (a line the line editor
  // holds, which is in neither file at that moment), then the scratch file's bytes from
  // scratch_from to its end. Without a tail, nothing in the scratch file is the document's: a
  // list, an operation's output not yet taken back, a copy being made.
  struct Tail {
    bool present = false;
    int64_t work_end = 0;
    int64_t scratch_from = 0;
    std::string line;
  };

  ScratchRole() = default;
  ~ScratchRole();
  ScratchRole(const ScratchRole&) = delete;
  ScratchRole& operator=(const ScratchRole&) = delete;

  // Opens (creating it empty) the record at path. Without it the role calls do nothing.
  bool open(const std::string& path);
  void close(bool remove);
  bool is_open() const { return fd_ >= 0; }

  // The scratch file holds nothing of the document from now on.
  void none();
  // The document is now made up as Tail says.
  void tail(int64_t work_end, int64_t scratch_from, const std::string& line = {});

  // The newest whole record at path; present is false when there is none or it says none.
  static Tail read(const std::string& path);

 private:
  void write(const Tail& t);
  int fd_ = -1;
  std::string path_;
  uint64_t sequence_ = 0;
};

// The start after a kill: puts the document back together as the record at role_path says
// (the work file cut to the tail's start, then the line, then the scratch file's tail), or
// leaves the work file as it is. True when a tail was put back.
bool rejoin_recorded_tail(FileStream& work, FileStream& left, const ScratchRole::Tail& tail);

}  // namespace hapto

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
  // A move of the work file's rest in place (see in_place_move.hh): the removed bytes at pos
  // are being replaced by the added bytes at the scratch file's start, and the rest, from
  // pos + removed to old_length, moved by the difference, block by block; block is the one
  // whose source bytes the scratch file holds (-1 before the first).
  struct Move {
    int64_t pos = 0;
    int64_t removed = 0;
    int64_t added = 0;
    int64_t old_length = 0;
    int64_t block = -1;
  };
  // A squeeze of the blanks before line ends in place (see blank_squeeze.hh): the document is
  // the work file's bytes before write_at, then held blanks, then the body from read_at to
  // old_length with the blanks before its line ends squeezed out. Of that body, the first
  // slot_len bytes are in the scratch file at slot_at (the work file's may be written over).
  struct Squeeze {
    int64_t write_at = 0;
    int64_t read_at = 0;
    int64_t held = 0;
    int64_t slot_at = 0;
    int64_t slot_len = 0;
    int64_t old_length = 0;
  };
  // What the newest record says: a tail, a move, a squeeze or neither, and where it was read.
  struct Record : Tail {
    bool moving = false;
    Move move;
    bool squeezing = false;
    Squeeze squeeze;
    std::string path;
    uint64_t sequence = 0;
  };

  ScratchRole() = default;
  ~ScratchRole();
  ScratchRole(const ScratchRole&) = delete;
  ScratchRole& operator=(const ScratchRole&) = delete;

  // Opens (creating it empty) the record at path. Without it the role calls do nothing.
  bool open(const std::string& path);
  // Opens the record at path as it is, its next write after its newest: the start after a
  // kill goes on with a move from where the record says.
  bool resume(const std::string& path);
  void close(bool remove);
  bool is_open() const { return fd_ >= 0; }

  // The scratch file holds nothing of the document from now on.
  void none();
  // The document is now made up as Tail says.
  void tail(int64_t work_end, int64_t scratch_from, const std::string& line = {});
  // The work file is being moved in place as Move says.
  void move(const Move& m);
  // The work file is being squeezed in place as Squeeze says.
  void squeeze(const Squeeze& s);

  // The newest whole record at path; present is false when there is none or it says none.
  static Record read(const std::string& path);

 private:
  void write(uint32_t kind, const Tail& t);
  int fd_ = -1;
  std::string path_;
  uint64_t sequence_ = 0;
};

// The start after a kill: puts the document back together as the record at role_path says
// (the work file cut to the tail's start, then the line, then the scratch file's tail), or
// leaves the work file as it is. True when a tail was put back.
bool rejoin_recorded_tail(FileStream& work, FileStream& left, const ScratchRole::Tail& tail);
// The same for the newest record as read: a record of a move or a squeeze finishes it instead
// (the scratch file opened again for writing).
bool rejoin_recorded_tail(FileStream& work, FileStream& left, const ScratchRole::Record& record);

}  // namespace hapto

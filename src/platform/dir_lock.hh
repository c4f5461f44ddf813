#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hapto {

// The editor that holds a directory's lock, as its record says.
struct LockHolder {
  long pid = 0;
  std::string program;   // "hapto" or "haptolt"
  std::string terminal;  // its terminal ("/dev/pts/3"), empty when it had none
};

// One editor at a time per directory of written files. The lock is a flock on the directory
// itself, so it goes with the process however that ends. Beside it the holder keeps a record
// (which program, which process, which terminal) in a small file, so that a second editor can
// say which one is running. The record is only information: a kill may leave it behind, and
// the next holder writes it afresh; a record whose process is gone names nobody.
class DirLock {
 public:
  enum class Result { kTaken, kHeld, kFailed };

  DirLock() = default;
  ~DirLock() { release(); }
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

  // Takes the lock of dir ("" = the current directory) and writes the record to record_path.
  // kHeld: another process holds it; kFailed: the directory cannot be opened.
  Result take(const std::string& dir, const std::string& record_path, std::string_view program);

  // After kHeld: the holder as its record names it, while that process still runs.
  std::optional<LockHolder> holder() const;

  // Removes the record and lets the lock go (the record first, so no record outlives a lock
  // released on this way out).
  void release();

 private:
  int fd_ = -1;
  bool own_record_ = false;
  std::string record_path_;
};

// The record's text: "PID PROGRAM TERMINAL\n" (TERMINAL "-" when there is none).
std::string lock_record_text(const LockHolder& h);
// The record read back; nothing when the text is not one.
std::optional<LockHolder> parse_lock_record(std::string_view text);

}  // namespace hapto

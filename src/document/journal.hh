#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.hh"

namespace hapto {

// What a step of the history changed; the screens name it in their messages.
enum class StepKind : uint8_t {
  kNone = 0,
  kBlank,        // a blank inserted on the edit screen
  kLineBreak,    // a line break
  kPageBreak,    // a page break
  kDelete,       // a cell, line end or page break deleted
  kLineDelete,   // a whole line deleted
  kLineEditor,   // everything written in one stay in the line editor
  kBlockCopy,    // a block copied before the current line
  kInsertPages,  // pages of another document inserted
  kNumbering,    // page numbers written or removed
  kBlanks,       // blanks before line ends removed
  kSplit,        // the pages from one on moved into another document
  kFormat,       // the page format in the header
  kLast = kFormat,
};

// What an undo or redo did.
struct Replayed {
  enum class Result {
    kDone,      // the step was taken back or done again
    kNothing,   // there was no step to take back or do again
    kMismatch,  // the history does not fit the document: it has been set aside
    kFailed,    // a file could not be written; the history is gone, the document is whole
  } result = Result::kNothing;
  StepKind kind = StepKind::kNone;
  int64_t cursor = kBodyStart;  // where the change was: the cursor goes there
  bool header_changed = false;  // a step changed the header: its format is to be read again
};

// How the history of a resumed work file was taken up.
enum class Resumed { kKept, kEmpty, kSetAside, kFailed };

// The undo and redo history of the work file, kept in a journal file beside it so that
// memory does not grow with the document or the history. Each step holds, for every edit it
// made, the position, the bytes it removed and the length of what it put in their place; an
// undo applies the step backwards and appends the inverse step, from which a redo works the
// same way. Appends are plain writes, as durable as the work file's own writes. The file is
// bounded: past its bound the oldest steps are dropped. The journal never applies a step
// whose bytes in the document are not what it wrote there.
class Journal {
 public:
  Journal() = default;
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // An empty history in a new journal file at path (an old one there is replaced). A bound of
  // 0 keeps no history at all and writes no file. False when the file cannot be made: the
  // editor then runs without a history. A journal found not to fit its document later is
  // renamed to set_aside_path.
  bool start(const std::string& path, const std::string& set_aside_path, int64_t bound);
  // Takes up the journal at path for the work file of a resumed run. A journal whose last
  // step does not leave the work file as it is now (cut short, damaged, another document) is
  // renamed to set_aside_path, and an empty one is started.
  Resumed resume(const std::string& path, const std::string& set_aside_path, FileStream& work,
                 int64_t bound);
  // Forgets every step: a new document has been loaded into the work file.
  void clear();
  // Closes the file; remove deletes it (the normal end of a run).
  void close(bool remove);

  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  bool can_undo() const { return undo_top_ != 0; }
  bool can_redo() const { return redo_top_ != 0; }
  // True once after a write of the journal failed and the history was dropped.
  bool take_lost() {
    const bool was = lost_;
    lost_ = false;
    return was;
  }
  // The file's size, for tests of the bound.
  int64_t size() const { return end_; }

  // Recording a step: begin, then for every edit open_edit, the old bytes (add_old), the edit
  // itself made by the caller, close_edit; then commit. A step whose edits changed nothing is
  // not kept; a committed step drops the steps that could have been redone.
  void begin(StepKind kind, int64_t cursor_before);
  bool recording() const { return step_open_; }
  // The open step has finished edits already.
  bool step_has_edits() const { return step_open_ && last_edit_ != 0; }
  // An edit at pos of the work file (whose length now is taken as the length before).
  void open_edit(FileStream& work, int64_t pos);
  // The edit's old bytes, in their order: from memory or from a file (its position kept).
  void add_old(const char* data, size_t n);
  void add_old(FileStream& from, int64_t offset, int64_t n);
  // The edit is made: the old bytes' place in the work file now holds as many bytes as they
  // were plus the change of the file's length.
  void close_edit(FileStream& work);
  // One whole edit of old_len bytes at pos made by fn.
  template <typename Fn>
  void edit(FileStream& work, int64_t pos, int64_t old_len, Fn fn) {
    open_edit(work, pos);
    add_old(work, pos, old_len);
    fn();
    close_edit(work);
  }
  // Edits of the open step given whole, for an operation that writes the document in one
  // go: at pos the work file holds (or is about to hold) new_len bytes whose CRC-32 is new_crc
  // in place of the old bytes. Such edits come in the order of their positions, each after
  // the one before, at their places in the document after the step; nothing is read from the
  // work file. Written before the document changes, they are dropped at a resume until the
  // step is committed.
  struct MadeEdit {
    int64_t pos = 0;
    std::string old;
    int64_t new_len = 0;
    uint32_t new_crc = 0;
  };
  void add_edits(const std::vector<MadeEdit>& edits);
  // Ends the step; true when it was kept (it changed something).
  bool commit(FileStream& work, int64_t cursor_after);
  // Drops an open step and its edits (nothing was changed after all).
  void cancel();

  // Takes back the last step / does again the last step taken back, on the document (its
  // scratch file empty; it stays empty).
  Replayed undo(Document& doc);
  Replayed redo(Document& doc);

 private:
  struct Record;
  bool read_record(int64_t at, Record& r) const;
  bool write_record(int64_t at, Record& r);
  bool append(const void* data, size_t n, uint32_t* crc);
  bool copy_in(FileStream& from, int64_t offset, int64_t n, uint32_t* crc);
  bool range_crc(FileStream& f, int64_t offset, int64_t n, uint32_t* crc);
  bool file_range_crc(int64_t offset, int64_t n, uint32_t* crc) const;
  uint32_t state_crc(FileStream& work);
  Replayed replay(Document& doc, bool undo);
  struct StepInverse {
    int64_t first = 0, last = 0;  // the inverse step's first and last edit records
  };
  bool apply_step_backwards(Document& doc, const Record& s, StepInverse* inv, bool* mismatch,
                            bool* header_changed);

 public:
  struct Placed;  // an edit record and where its old bytes are

 private:
  bool read_edits(const Record& s, std::vector<Placed>& edits);
  bool apply_in_one_pass(Document& doc, const std::vector<Placed>& edits, StepInverse* inv,
                         bool* mismatch);
  void put_edit(std::string& batch, Record r, const char* old, size_t n, int64_t* last) const;
  bool write_batch(const std::string& batch);
  bool rebuild_rest(Document& doc, const std::vector<Placed>& edits);
  bool write_inverse_step(FileStream& work, const Record& s, const StepInverse& inv, bool undo);
  // A compaction under way: the new file, where it is written next, the newest applied edit's
  // new place, whether every write went well.
  struct Compacting {
    int out;
    int64_t w;
    int64_t last_applied;
    bool ok;
  };
  bool span_of(int64_t step, Record& s, int64_t& first) const;
  int64_t steps_that_fit(int64_t top, int64_t budget, int64_t& used) const;
  static bool write_record_to(int out, int64_t at, Record& r);
  void copy_edits(Compacting& c, int64_t first, int64_t at, int64_t base);
  void copy_stack(Compacting& c, int64_t top, int64_t n, int64_t& new_top);
  bool apply_backwards(Document& doc, const Record& edit, int64_t data_at, int64_t* inverse_at,
                       int64_t prev_inverse, bool* mismatch);
  void finish_edit(FileStream& work);
  bool compact();
  bool open_file(bool truncate);
  void set_aside();
  void fail();
  bool truncate_to(int64_t n);
  bool read_work(FileStream& f, int64_t offset, char* out, size_t n);

  std::string path_;
  std::string set_aside_path_;
  int fd_ = -1;
  int64_t bound_ = 0;
  int64_t end_ = 0;  // the file's length: records are appended here
  int64_t undo_top_ = 0;
  int64_t redo_top_ = 0;
  int64_t last_applied_ = 0;        // the newest edit record whose bytes are in the document
  int64_t doc_length_ = 0;          // the work file's length after the newest step
  uint32_t state_fingerprint_ = 0;  // of the work file after the newest step

  // The step being recorded.
  bool step_open_ = false;
  StepKind kind_ = StepKind::kNone;
  int64_t step_start_ = 0;
  int64_t cursor_before_ = 0;
  int64_t first_edit_ = 0;
  int64_t last_edit_ = 0;
  // The edit being recorded.
  bool edit_open_ = false;
  int64_t edit_at_ = 0;
  int64_t edit_pos_ = 0;
  int64_t edit_length_before_ = 0;
  int64_t edit_old_len_ = 0;
  uint32_t edit_crc_ = 0;

  bool lost_ = false;
  std::vector<char> buf_;
};

}  // namespace hapto

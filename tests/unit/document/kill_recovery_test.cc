// Real kills inside every operation that fills the scratch file or moves the rest of the
// document in place: a child process runs the
// operation on real files and is killed with SIGKILL at a random moment; the start-up's repair
// then has to give the document exactly as it was before the operation or after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>

#include "document/block_copy.hh"
#include "document/checks.hh"
#include "document/document.hh"
#include "document/in_place_move.hh"
#include "document/journal.hh"
#include "document/numbering.hh"
#include "document/scratch_role.hh"
#include "document/transfers.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

constexpr int kLines = 60000;  // about 2 MiB: long enough that a kill lands inside the copies

std::string header(int pages = 1) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d%02d%02d\r\n", pages, 32, 18);
  return std::string(504, ' ') + digits;
}

std::string body() {
  std::string s;
  for (int i = 0; i < kLines; ++i) s += "LINE" + std::to_string(100000 + i) + "  \r\n";
  return s;
}

struct Files {
  Document doc;
  Journal journal;
  DocRules rules;
  std::string dir;
  ScratchRole::Move held;  // the line editor's move as recorded so far
  bool open(const std::string& d) {
    dir = d;
    rules.insert_mode = 1;
    return doc.work.open(d + "/HAPTO.tnj", "r+b") && doc.scratch.open(d + "/HAPTO.tmp", "w+b") &&
           doc.role.open(d + "/HAPTO.tmp.role") &&
           journal.start(d + "/HAPTO.jnl", d + "/HAPTO.jnl.bad", 64 << 20);
  }
};

struct Op {
  const char* name;
  std::function<void(Files&)> prepare;  // before the moment a kill may come
  std::function<void(Files&)> run;      // the operation killed
  // The state before is the one prepare's record gives (not yet in the work file).
  bool before_from_record = false;
};

int64_t middle() {
  return kBodyStart + static_cast<int64_t>(kLines / 2) * 14;
}

// A recorded deletion of the middle line, for undo and redo to work on.
void delete_middle_line(Files& f) {
  const int64_t x = middle();
  f.journal.begin(StepKind::kLineDelete, x);
  f.journal.edit(f.doc.work, x, 14,
                 [&] { delete_at_cursor(f.doc, f.rules, static_cast<int32_t>(x), 1); });
  f.journal.commit(f.doc.work, x);
}

// A recorded insertion of a cell in the middle, whose undo moves the rest back by one byte.
void insert_middle_cell(Files& f) {
  const int64_t x = middle();
  f.journal.begin(StepKind::kBlank, x);
  f.journal.edit(f.doc.work, x, 0,
                 [&] { insert_at_cursor(f.doc, f.rules, static_cast<int32_t>(x), 'Y', 'L'); });
  f.journal.commit(f.doc.work, x + 1);
}

// Page numbering with its step, each first line an edit of it.
void recorded_numbering(Files& f) {
  NumberingRequest r;
  r.number = 1;
  f.doc.work.seek(kBodyStart);
  f.journal.begin(StepKind::kNumbering, kBodyStart);
  number_pages(f.doc, f.rules, r, 32, &f.journal);
  f.journal.commit(f.doc.work, kBodyStart);
}

// Line-end blanks with their step, the runs that go its edits.
void recorded_blanks(Files& f) {
  f.journal.begin(StepKind::kBlanks, kBodyStart);
  remove_line_end_blanks(f.doc, f.rules, &f.journal);
  f.journal.commit(f.doc.work, kBodyStart);
}

// A body whose lines keep their last cells but for one in 5,000: the blanks that go are so few
// that every block of the squeeze in place is written over its own source (and copied first).
void few_line_end_blanks(Files& f) {
  std::string b = body();
  for (size_t at = 10, i = 0; at < b.size(); at += 14, ++i) {
    if (i % 5000 != 17) b.replace(at, 2, "XY");
  }
  f.doc.work.seek(kBodyStart);
  f.doc.work.write(b);
  f.doc.work.flush();
}

// The line editor's way out: the held bytes (the record so far plus more) take the place of
// removed bytes at the middle line, the rest moving by the difference.
void line_editor_way_out(Files& f, int64_t removed, const std::string& more) {
  f.held.pos = middle();
  if (record_move(f.doc, &f.held, removed, more)) finish_move(f.doc, f.held);
}

// Down after a change: the finished line is recorded, the next line still in its place.
void line_editor_next_line(Files& f) {
  f.held.pos = middle();
  record_move(f.doc, &f.held, 14, "LINE1300000XYZ  \r\n");
}

const Op kOps[] = {
    {"insert a cell", [](Files&) {},
     [](Files& f) {
       f.doc.cur.line_start = static_cast<int32_t>(middle());
       insert_at_cursor(f.doc, f.rules, static_cast<int32_t>(middle()), 'X', 'L');
     }},
    {"insert a line break", [](Files&) {},
     [](Files& f) {
       f.doc.cur.line_start = static_cast<int32_t>(middle());
       insert_at_cursor(f.doc, f.rules, static_cast<int32_t>(middle()) + 3, '\r', 'E');
     }},
    {"delete a cell", [](Files&) {},
     [](Files& f) { delete_at_cursor(f.doc, f.rules, static_cast<int32_t>(middle()), 'L'); }},
    {"delete a line", [](Files&) {},
     [](Files& f) { delete_at_cursor(f.doc, f.rules, static_cast<int32_t>(middle()), 1); }},
    {"block copy",
     [](Files& f) {
       f.doc.cur.block_start = kBodyStart;
       f.doc.cur.block_end = kBodyStart + 14 * 2000;
       f.doc.cur.line_start = static_cast<int32_t>(middle());
     },
     [](Files& f) { block_copy(f.doc); }},
    {"page numbering", [](Files& f) { f.doc.work.seek(kBodyStart); },
     [](Files& f) {
       NumberingRequest r;
       r.number = 1;
       number_pages(f.doc, f.rules, r, 32);
     }},
    {"insert pages",
     [](Files& f) {
       std::FILE* s = std::fopen((f.dir + "/src.bse").c_str(), "wb");
       const std::string src = header() + body().substr(0, 14 * 18 * 200);
       std::fwrite(src.data(), 1, src.size(), s);
       std::fclose(s);
     },
     [](Files& f) {
       FileStream src;
       src.open(f.dir + "/src.bse", "rb");
       src.seek(kBodyStart);
       insert_pages(f.doc, f.rules, src, 1, 200, static_cast<int32_t>(middle()));
     }},
    {"line-end blanks", [](Files&) {}, [](Files& f) { remove_line_end_blanks(f.doc, f.rules); }},
    {"undo", delete_middle_line, [](Files& f) { f.journal.undo(f.doc); }},
    {"undo of a cell", insert_middle_cell, [](Files& f) { f.journal.undo(f.doc); }},
    {"recorded page numbering", [](Files& f) { f.doc.work.seek(kBodyStart); },
     [](Files& f) { recorded_numbering(f); }},
    {"undo of page numbering", recorded_numbering, [](Files& f) { f.journal.undo(f.doc); }},
    {"redo",
     [](Files& f) {
       delete_middle_line(f);
       f.journal.undo(f.doc);
     },
     [](Files& f) { f.journal.redo(f.doc); }},
    {"recorded line-end blanks", [](Files&) {}, recorded_blanks},
    {"undo of line-end blanks", recorded_blanks, [](Files& f) { f.journal.undo(f.doc); }},
    {"line-end blanks, few of them", few_line_end_blanks,
     [](Files& f) { remove_line_end_blanks(f.doc, f.rules); }},
    {"recorded line-end blanks, few of them", few_line_end_blanks, recorded_blanks},
    {"line editor: a longer line back", [](Files&) {},
     [](Files& f) { line_editor_way_out(f, 14, "LINE130000XY  \r\n"); }},
    {"line editor: three lines back as one shorter", [](Files&) {},
     [](Files& f) { line_editor_way_out(f, 42, "LI\r\n"); }},
    {"line editor: a line of the same length back", [](Files&) {},
     [](Files& f) { line_editor_way_out(f, 14, "LINEXXXXXX  \r\n"); }},
    {"line editor: the way out after a line change", line_editor_next_line,
     [](Files& f) { line_editor_way_out(f, 28, "LINEYYYYYYYYYYYY\r\n"); }, true},
};

std::string read_all(const std::string& path) {
  return test::read_file(path);
}

// The start-up's repair of a killed run.
std::string repaired(const std::string& dir) {
  FileStream work, left;
  EXPECT_TRUE(work.open(dir + "/HAPTO.tnj", "r+b"));
  left.open(dir + "/HAPTO.tmp", "rb");
  rejoin_recorded_tail(work, left, ScratchRole::read(dir + "/HAPTO.tmp.role"));
  work.close();
  return read_all(dir + "/HAPTO.tnj");
}

// What the repair would make of the files as they are, on a copy of them.
std::string repaired_copy(const std::string& dir) {
  test::TempDir copy{"hapto-kill-"};
  for (const char* name : {"HAPTO.tnj", "HAPTO.tmp", "HAPTO.tmp.role"}) {
    EXPECT_TRUE(test::write_file(copy.path(name), read_all(dir + "/" + name)));
  }
  return repaired(copy.dir());
}

TEST(KillRecovery, AKillInsideAnOperationLeavesTheDocumentBeforeOrAfterIt) {
  const std::string start = header() + body();
  std::mt19937 rng(20261230);
  for (const Op& op : kOps) {
    SCOPED_TRACE(op.name);
    // The states before and after, and how long the operation takes.
    test::TempDir ref{"hapto-kill-"};
    ASSERT_TRUE(test::write_file(ref.path("HAPTO.tnj"), start));
    std::string before, after;
    double micros = 0;
    {
      Files f;
      ASSERT_TRUE(f.open(ref.dir()));
      op.prepare(f);
      f.doc.work.flush();
      before = op.before_from_record ? repaired_copy(ref.dir()) : read_all(ref.path("HAPTO.tnj"));
      const auto t0 = std::chrono::steady_clock::now();
      op.run(f);
      f.doc.work.flush();
      micros =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      after = read_all(ref.path("HAPTO.tnj"));
    }
    ASSERT_NE(before, after);
    int as_before = 0, as_after = 0, mid_move = 0;
    for (int trial = 0; trial < 24; ++trial) {
      test::TempDir tmp{"hapto-kill-"};
      ASSERT_TRUE(test::write_file(tmp.path("HAPTO.tnj"), start));
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        Files f;
        if (!f.open(tmp.dir())) ::_exit(2);
        op.prepare(f);
        f.doc.work.flush();
        if (::write(ready[1], "r", 1) != 1) ::_exit(2);
        op.run(f);
        f.doc.work.flush();
        ::pause();  // the kill may also come after the end
        ::_exit(0);
      }
      ::close(ready[1]);
      char c;
      ASSERT_EQ(::read(ready[0], &c, 1), 1);
      ::close(ready[0]);
      std::uniform_real_distribution<double> when(0, micros * 1.2);
      const double wait = when(rng);
      const timespec ts{0, static_cast<long>(wait * 1000)};
      ::nanosleep(&ts, nullptr);
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
      const ScratchRole::Record left = ScratchRole::read(tmp.path("HAPTO.tmp.role"));
      if (left.moving || left.squeezing) ++mid_move;
      const std::string now = repaired(tmp.dir());
      if (now == before) {
        ++as_before;
      } else if (now == after) {
        ++as_after;
      } else {
        ADD_FAILURE() << "trial " << trial << " killed after " << wait << " us of " << micros
                      << ": neither before nor after (" << now.size() << " bytes; before "
                      << before.size() << ", after " << after.size() << ")";
      }
    }
    RecordProperty(std::string(op.name) + " before/after",
                   std::to_string(as_before) + "/" + std::to_string(as_after));
    RecordProperty(std::string(op.name) + " inside a move", mid_move);
  }
}

}  // namespace
}  // namespace hapto

// Every operation that touches the whole document, on the real work and scratch files, against
// what the machine can do with the same files, timed beside it: each round times a baseline and
// then the operation, and each ratio counter is the median of the rounds' ratios, so that a
// busy machine slows both alike. The baselines (baselines.hh): one read of the file in 64 KiB
// blocks counting line feeds (read_ratio), that read plus a write of the same bytes
// (write_ratio), and those with the written file synced to the disk (sync_ratio), for the
// operations that promise the disk. The document lives in the work file and moves that cross a
// page rescan it from the start, so these must stay well inside one frame (16 ms) on the
// longest document the header can count: 9,999 pages of 18 lines of 32 cells.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "baselines.hh"
#include "context/editor.hh"
#include "document/base_header.hh"
#include "document/block_copy.hh"
#include "document/checks.hh"
#include "document/document.hh"
#include "document/go_to_page.hh"
#include "document/in_place_move.hh"
#include "document/journal.hh"
#include "document/marks.hh"
#include "document/numbering.hh"
#include "document/save.hh"
#include "document/transfers.hh"
#include "platform/stream_copy.hh"
#include "screens/history.hh"
#include "screens/search.hh"
#include "support/fakes.hh"

namespace hapto {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLinesPerPage = 18;
constexpr int kCells = 32;
// Every seventh page is short and ended by a form feed.
constexpr int kShortPageEvery = 7;
constexpr int kShortPageLines = 11;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A generated document of some pages in a directory of its own, the editor on it (work and
// scratch file), and an untouched copy that brings the work file back after each change.
class BenchDocument {
 public:
  explicit BenchDocument(int pages) : pages_(pages) {
    std::string templ = (fs::temp_directory_path() / "hapto-bench-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    dir_ = templ;
    std::mt19937 rng(7);
    char count[8];
    std::snprintf(count, sizeof count, "%04d", pages);
    std::string bytes = std::string(504, ' ') + count + "3218\r\n";
    for (int p = 0; p < pages; ++p) {
      page_starts_.push_back(static_cast<int64_t>(bytes.size()));
      const bool short_page = p % kShortPageEvery == kShortPageEvery - 1 && p + 1 < pages;
      const int lines = short_page ? kShortPageLines : kLinesPerPage;
      for (int l = 0; l < lines; ++l) {
        if (l + 1 == lines) last_line_ = static_cast<int64_t>(bytes.size());
        for (int c = 0; c < kCells; ++c) bytes += static_cast<char>(0x20 + rng() % 0x40);
        bytes += short_page && l + 1 == lines ? "\f" : "\r\n";
      }
    }
    end_ = static_cast<int64_t>(bytes.size());
    FileStream f;
    if (!f.open(pristine_path(), "w+b") || !f.write(bytes) || !f.close()) std::abort();
    ed = std::make_unique<Editor>(Edition::kLite, kbd_, con_, clock_);
    ed->settings.lines_per_page = kLinesPerPage;
    ed->settings.line_width = kCells;
    ed->program_dir = dir_.string() + "/";
    ed->state_dir = ed->program_dir;
    ed->prefix = ed->state_dir + "HAPTO.";
    if (!pristine.open(pristine_path(), "rb")) std::abort();
    if (!ed->doc.work.open(path("HAPTO.tnj"), "w+b")) std::abort();
    if (!ed->doc.scratch.open(path("HAPTO.tmp"), "w+b")) std::abort();
    restore();
  }
  ~BenchDocument() {
    ed.reset();
    pristine.close();
    fs::remove_all(dir_);
  }

  // The work file as generated, the scratch file empty, the cursor at the body start.
  void restore() {
    pristine.seek(0);
    ed->doc.work.seek(0);
    if (copy_file(pristine, ed->doc.work) != 0) std::abort();
    ed->doc.work.flush();
    ed->doc.scratch.set_length(0);
    ed->doc.cur = CursorState{};
    ed->doc.work.seek(kBodyStart);
    con_.take();
  }
  bool unchanged() {
    ed->doc.work.flush();
    return compare_files(ed->doc.work, pristine) == 0;
  }

  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::string pristine_path() const { return path("pristine.bse"); }
  int pages() const { return pages_; }
  int64_t end() const { return end_; }
  int64_t last_line() const { return last_line_; }
  int64_t page_start(int p) const { return page_starts_[static_cast<size_t>(p)]; }

  std::unique_ptr<Editor> ed;
  FileStream pristine;

 private:
  int pages_;
  fs::path dir_;
  test::ScriptKeyboard kbd_;
  test::RecordingConsole con_;
  test::SteppingClock clock_;
  std::vector<int64_t> page_starts_;
  int64_t end_ = 0;
  int64_t last_line_ = 0;
};

BenchDocument& doc(int pages) {
  static std::map<int, std::unique_ptr<BenchDocument>> docs;
  auto& d = docs[pages];
  if (!d) d = std::make_unique<BenchDocument>(pages);
  return *d;
}

enum class Baseline { kRead, kWrite, kSync };

// One timing of a baseline on the document's untouched copy, in seconds.
double time_baseline(BenchDocument& d, Baseline b) {
  const auto t0 = Clock::now();
  switch (b) {
    case Baseline::kRead:
      benchmark::DoNotOptimize(bench::read_baseline(d.pristine_path()));
      break;
    case Baseline::kWrite:
      benchmark::DoNotOptimize(bench::read_write_baseline(d.pristine_path(), d.path("base.out")));
      break;
    case Baseline::kSync:
      benchmark::DoNotOptimize(
          bench::read_write_sync_baseline(d.pristine_path(), d.path("base.out")));
      break;
  }
  return seconds_since(t0);
}

const char* counter_name(Baseline b) {
  return b == Baseline::kRead ? "read_ratio" : b == Baseline::kWrite ? "write_ratio" : "sync_ratio";
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  const size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  return v[mid];
}

// The rounds' ratios to each baseline, and what every benchmark reports beside them. A pair
// is the baselines timed once and then the operation's rounds until they have taken as long
// as the baselines (one round for a whole-document operation, many for a short one), its ratio
// the rounds' mean time to each baseline's.
struct Pairs {
  std::vector<Baseline> baselines;
  std::vector<std::vector<double>> ratios;
  std::vector<double> base;  // the open pair's baseline times; empty when none is open
  double op_s = 0;
  int ops = 0;

  explicit Pairs(std::vector<Baseline> b) : baselines(std::move(b)), ratios(baselines.size()) {}

  // Times the baselines when no pair is open, then op; returns op's seconds.
  template <class Op>
  double round(BenchDocument& d, Op op) {
    if (base.empty()) {
      for (Baseline b : baselines) base.push_back(time_baseline(d, b));
    }
    const auto t0 = Clock::now();
    op();
    const double s = seconds_since(t0);
    op_s += s;
    ++ops;
    if (op_s >= *std::max_element(base.begin(), base.end())) close();
    return s;
  }

  void close() {
    if (base.empty() || ops == 0) return;
    for (size_t i = 0; i < base.size(); ++i) ratios[i].push_back(op_s / ops / base[i]);
    base.clear();
    op_s = 0;
    ops = 0;
  }

  void report(benchmark::State& state, BenchDocument& d) {
    close();
    for (size_t i = 0; i < baselines.size(); ++i) {
      state.counters[counter_name(baselines[i])] = median(ratios[i]);
    }
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    state.counters["maxrss_kB"] = static_cast<double>(ru.ru_maxrss);
    state.counters["doc_MB"] = static_cast<double>(d.end()) / 1e6;
  }
};

// Times op alone on each round, beside the baselines; prepare runs before it outside the
// timing, and a mutating op's document is brought back (and checked) outside it too.
template <class Prepare, class Op>
void run(benchmark::State& state, std::vector<Baseline> baselines, bool mutates, Prepare prepare,
         Op op) {
  BenchDocument& d = doc(static_cast<int>(state.range(0)));
  d.restore();
  Pairs pairs(std::move(baselines));
  for (auto _ : state) {
    prepare(d);
    state.SetIterationTime(pairs.round(d, [&] { op(d); }));
    if (mutates) d.restore();
  }
  if (mutates && !d.unchanged()) state.SkipWithError("document not restored");
  pairs.report(state, d);
}

template <class Prepare, class Op>
void run(benchmark::State& state, Baseline b, bool mutates, Prepare prepare, Op op) {
  run(state, std::vector<Baseline>{b}, mutates, prepare, op);
}

void nothing(BenchDocument&) {}

// A baseline beside itself: how far two timings of the same work differ on this machine.
void BM_BaselineRead(benchmark::State& state) {
  run(state, Baseline::kRead, false, nothing,
      [](BenchDocument& d) { time_baseline(d, Baseline::kRead); });
}

void BM_BaselineReadWrite(benchmark::State& state) {
  run(state, Baseline::kWrite, false, nothing,
      [](BenchDocument& d) { time_baseline(d, Baseline::kWrite); });
}

void BM_BaselineReadWriteSync(benchmark::State& state) {
  run(state, Baseline::kSync, false, nothing,
      [](BenchDocument& d) { time_baseline(d, Baseline::kSync); });
}

void BM_LocateEnd(benchmark::State& state) {
  run(state, Baseline::kRead, false, nothing, [&](BenchDocument& d) {
    Editor& ed = *d.ed;
    locate_position(ed.doc, ed.rules(), -1);
    // The end follows the last LF of the last full page: the page after it, line 0.
    if (ed.doc.cur.page != d.pages() || ed.doc.cur.line != 0) state.SkipWithError("wrong end");
  });
}

// From the last line of the last page back to its first line: a scan of the whole body.
void BM_PageBack(benchmark::State& state) {
  run(
      state, Baseline::kRead, false,
      [](BenchDocument& d) {
        Editor& ed = *d.ed;
        ed.doc.work.seek(d.last_line());
        ed.doc.cur.page = static_cast<int16_t>(d.pages() - 1);
        ed.doc.cur.line = kLinesPerPage - 1;
      },
      [](BenchDocument& d) {
        Editor& ed = *d.ed;
        page_back(ed.doc, ed.rules());
        benchmark::DoNotOptimize(ed.doc.work.tell());
      });
}

void BM_NextPage(benchmark::State& state) {
  run(
      state, Baseline::kRead, false,
      [](BenchDocument& d) {
        Editor& ed = *d.ed;
        ed.doc.work.seek(d.page_start(d.pages() / 2));
        ed.doc.cur.line = 0;
      },
      [](BenchDocument& d) {
        Editor& ed = *d.ed;
        next_page(ed.doc, ed.rules());
        benchmark::DoNotOptimize(ed.doc.work.tell());
      });
}

// Up from the first line of the last page, as the edit screen does it: the line before, then
// the position found again from the start because the page changed.
void BM_UpAcrossPage(benchmark::State& state) {
  run(
      state, Baseline::kRead, false,
      [](BenchDocument& d) {
        Editor& ed = *d.ed;
        const int64_t at = d.page_start(d.pages() - 1);
        ed.doc.work.seek(at);
        ed.doc.cur.line_start = static_cast<int32_t>(at);
        ed.doc.cur.page = static_cast<int16_t>(d.pages() - 1);
        ed.doc.cur.line = 0;
      },
      [&](BenchDocument& d) {
        Editor& ed = *d.ed;
        CursorState& cur = ed.doc.cur;
        if (previous_line(ed.doc, cur.line_start) == 1) std::abort();
        cur.line = static_cast<int16_t>(cur.line - 1);
        if (cur.line < 0) {
          locate_position(ed.doc, ed.rules(), static_cast<int32_t>(ed.doc.work.tell()));
        }
        if (d.pages() > 1 && cur.page != d.pages() - 2) state.SkipWithError("wrong page");
      });
}

void BM_InsertCellAtStart(benchmark::State& state) {
  run(
      state, Baseline::kWrite, true, [](BenchDocument& d) { d.ed->settings.insert_mode = 1; },
      [](BenchDocument& d) {
        Editor& ed = *d.ed;
        insert_at_cursor(ed.doc, ed.rules(), kBodyStart, 'A', 'B');
      });
}

void BM_DeleteCellAtStart(benchmark::State& state) {
  run(
      state, Baseline::kWrite, true, [](BenchDocument& d) { d.ed->settings.insert_mode = 1; },
      [](BenchDocument& d) {
        Editor& ed = *d.ed;
        ed.doc.work.seek(kBodyStart);
        const int under = ed.doc.work.getc();
        ed.doc.work.seek(kBodyStart);
        delete_at_cursor(ed.doc, ed.rules(), kBodyStart, under);
      });
}

// The line before the last line with the stream's block elsewhere, as after a move from far
// away.
void BM_PreviousLine(benchmark::State& state) {
  run(
      state, Baseline::kRead, false,
      [](BenchDocument& d) {
        d.ed->doc.work.seek(kBodyStart);
        d.ed->doc.work.getc();
      },
      [](BenchDocument& d) {
        benchmark::DoNotOptimize(previous_line(d.ed->doc, static_cast<int32_t>(d.last_line())));
      });
}

// One cell inserted or deleted in the middle and on the last line of the longest document.
int64_t place(BenchDocument& d, int which) {
  return which == 0 ? d.page_start(d.pages() / 2) : d.last_line();
}

void BM_InsertCellAt(benchmark::State& state) {
  const int which = static_cast<int>(state.range(1));
  run(
      state, Baseline::kWrite, true, [](BenchDocument& d) { d.ed->settings.insert_mode = 1; },
      [&](BenchDocument& d) {
        Editor& ed = *d.ed;
        insert_at_cursor(ed.doc, ed.rules(), static_cast<int32_t>(place(d, which)), 'A', 'B');
      });
}

void BM_DeleteCellAt(benchmark::State& state) {
  const int which = static_cast<int>(state.range(1));
  run(
      state, Baseline::kWrite, true, [](BenchDocument& d) { d.ed->settings.insert_mode = 1; },
      [&](BenchDocument& d) {
        Editor& ed = *d.ed;
        const int64_t x = place(d, which);
        ed.doc.work.seek(x);
        const int under = ed.doc.work.getc();
        ed.doc.work.seek(x);
        delete_at_cursor(ed.doc, ed.rules(), static_cast<int32_t>(x), under);
      });
}

void BM_UpdatePageCount(benchmark::State& state) {
  run(state, Baseline::kRead, false, nothing, [](BenchDocument& d) {
    Editor& ed = *d.ed;
    update_page_count(ed.doc, ed.rules());
  });
}

// Go to page and go to a mark, each on the last page: a walk of the whole body.
void BM_GoToLastPage(benchmark::State& state) {
  run(state, Baseline::kRead, false, nothing, [&](BenchDocument& d) {
    Editor& ed = *d.ed;
    const int last = d.pages() - 1;
    if (!go_to_page(ed.doc, ed.rules(), last) || ed.doc.cur.line_start != d.page_start(last)) {
      state.SkipWithError("wrong page");
    }
  });
}

void BM_GoToMarkOnLastLine(benchmark::State& state) {
  run(state, Baseline::kRead, false, nothing, [&](BenchDocument& d) {
    Editor& ed = *d.ed;
    const PositionMark mark{static_cast<int16_t>(d.pages() - 1), kLinesPerPage - 1, 5};
    if (!go_to_mark(ed.doc, ed.rules(), mark) || ed.doc.cur.line_start != d.last_line()) {
      state.SkipWithError("wrong place");
    }
  });
}

// A pattern that the generated cells never hold: every search line is read and tried.
void set_missing_pattern(Editor& ed) {
  static constexpr char kMissing[] = "[[[[[[[[[[[[";
  std::memcpy(ed.search_pattern.data(), kMissing, sizeof kMissing);
}

void BM_SearchForwardNotFound(benchmark::State& state) {
  run(
      state, Baseline::kRead, false,
      [](BenchDocument& d) {
        Editor& ed = *d.ed;
        set_missing_pattern(ed);
        ed.doc.cur = CursorState{};
        ed.doc.work.seek(kBodyStart);
      },
      [&](BenchDocument& d) {
        Editor& ed = *d.ed;
        search_forward(ed);
        if (ed.doc.work.tell() != kBodyStart) state.SkipWithError("found");
      });
}

void BM_SearchBackwardNotFound(benchmark::State& state) {
  run(
      state, Baseline::kRead, false,
      [](BenchDocument& d) {
        Editor& ed = *d.ed;
        set_missing_pattern(ed);
        locate_position(ed.doc, ed.rules(), static_cast<int32_t>(d.last_line()));
        ed.doc.cur.line_start = static_cast<int32_t>(d.last_line());
        ed.doc.work.seek(d.last_line());
      },
      [&](BenchDocument& d) {
        Editor& ed = *d.ed;
        search_backward(ed);
        if (ed.doc.work.tell() != d.last_line()) state.SkipWithError("found");
      });
}

// The document's first page copied before its first line.
void BM_BlockCopyPageToStart(benchmark::State& state) {
  run(
      state, Baseline::kWrite, true,
      [](BenchDocument& d) {
        CursorState& cur = d.ed->doc.cur;
        cur.block_start = kBodyStart;
        const int64_t next = d.pages() > 1 ? d.page_start(1) : d.end();
        cur.block_end = static_cast<int32_t>(next - (kCells + 2));
        cur.line_start = kBodyStart;
        d.ed->doc.work.seek(kBodyStart);
      },
      [](BenchDocument& d) { block_copy(d.ed->doc); });
}

void BM_NumberPages(benchmark::State& state) {
  run(state, Baseline::kWrite, true, nothing, [](BenchDocument& d) {
    Editor& ed = *d.ed;
    NumberingRequest request;
    request.number = 1;
    number_pages(ed.doc, ed.rules(), request, kCells);
  });
}

void BM_RemoveLineEndBlanks(benchmark::State& state) {
  run(state, Baseline::kWrite, true, nothing, [](BenchDocument& d) {
    Editor& ed = *d.ed;
    benchmark::DoNotOptimize(remove_line_end_blanks(ed.doc, ed.rules()).removed);
  });
}

void BM_ListWidePages(benchmark::State& state) {
  run(state, Baseline::kRead, false, nothing, [&](BenchDocument& d) {
    Editor& ed = *d.ed;
    const WidePages w = list_wide_pages(ed.doc, ed.rules());
    if (!w.pages.empty()) state.SkipWithError("wide pages");
  });
}

// The whole document (from its own untouched copy) inserted before its first line.
void BM_InsertPages(benchmark::State& state) {
  FileStream source;
  run(
      state, {Baseline::kWrite, Baseline::kSync}, true,
      [&](BenchDocument& d) {
        if (!source.is_open() && !source.open(d.pristine_path(), "rb")) std::abort();
        source.seek(0);
        d.ed->doc.work.seek(kBodyStart);
      },
      [&](BenchDocument& d) {
        Editor& ed = *d.ed;
        insert_pages(ed.doc, ed.rules(), source, 1, d.pages(), kBodyStart);
      });
}

void BM_WritePages(benchmark::State& state) {
  FileStream out;
  run(
      state, {Baseline::kWrite, Baseline::kSync}, false,
      [&](BenchDocument& d) {
        if (!out.is_open() && !out.open(d.path("pages.bse"), "w+b")) std::abort();
        out.set_length(0);
        d.ed->doc.work.seek(kBodyStart);
      },
      [&](BenchDocument& d) {
        Editor& ed = *d.ed;
        write_pages(ed.doc, ed.rules(), out, 1, d.pages());
        out.flush();
      });
}

void BM_SplitDocumentMiddle(benchmark::State& state) {
  FileStream out;
  run(
      state, {Baseline::kWrite, Baseline::kSync}, true,
      [&](BenchDocument& d) {
        if (!out.is_open() && !out.open(d.path("split.bse"), "w+b")) std::abort();
        out.set_length(0);
      },
      [&](BenchDocument& d) {
        Editor& ed = *d.ed;
        split_document(ed.doc, ed.rules(), out, d.pages() / 2 + 1);
        out.flush();
      });
}

// Start-up: the BASE file copied into the work file.
void BM_CopyFile(benchmark::State& state) {
  FileStream base;
  run(
      state, Baseline::kWrite, false,
      [&](BenchDocument& d) {
        if (!base.is_open() && !base.open(d.pristine_path(), "rb")) std::abort();
        base.seek(0);
        d.ed->doc.work.seek(0);
      },
      [&](BenchDocument& d) {
        if (copy_file(base, d.ed->doc.work) != 0) std::abort();
        d.ed->doc.work.flush();
      });
}

// The end of a run: is the work file the same as the BASE file?
void BM_CompareFiles(benchmark::State& state) {
  FileStream base;
  run(
      state, Baseline::kRead, false,
      [&](BenchDocument& d) {
        if (!base.is_open() && !base.open(d.pristine_path(), "rb")) std::abort();
      },
      [&](BenchDocument& d) {
        if (compare_files(d.ed->doc.work, base) != 0) std::abort();
      });
}

// Save at the end of a run: a new file beside the BASE file, synced and renamed into place.
void BM_Save(benchmark::State& state) {
  FileStream base;
  run(
      state, {Baseline::kWrite, Baseline::kSync}, false,
      [&](BenchDocument& d) {
        if (!fs::exists(d.path("doc.bse"))) fs::copy_file(d.pristine_path(), d.path("doc.bse"));
      },
      [&](BenchDocument& d) {
        const SaveResult r =
            save_document(d.ed->doc.work, d.path("doc.bse"), base, d.ed->program_dir);
        if (!saved(r)) std::abort();
      });
}

// The history: a cell inserted at the start as the edit screen records it, and that step taken
// back and done again. Each costs about what the insertion costs: one rewrite of the rest.
void start_history(BenchDocument& d) {
  Editor& ed = *d.ed;
  if (!ed.journal.is_open() &&
      !ed.journal.start(d.path("HAPTO.jnl"), d.path("HAPTO.jnl.bad"), 64 << 20)) {
    std::abort();
  }
  ed.journal.clear();
  ed.settings.insert_mode = 1;
  // A running editor's stream keeps the pieces of the history's checksum from step to step;
  // the restore wrote every byte, so they are taken up again here, outside the timed part.
  uint32_t crc = 0;
  ed.doc.work.tail_crc(static_cast<int64_t>(kPageCountAt) + 4, &crc);
}

void recorded_insert(BenchDocument& d) {
  Editor& ed = *d.ed;
  recorded_step(ed, StepKind::kBlank, kBodyStart, kBodyStart, 34,
                [&] { return insert_at_cursor(ed.doc, ed.rules(), kBodyStart, ' ', 'B'); });
}

void BM_RecordedInsertCellAtStart(benchmark::State& state) {
  run(state, Baseline::kWrite, true, start_history, recorded_insert);
}

void BM_UndoCellAtStart(benchmark::State& state) {
  run(
      state, Baseline::kWrite, true,
      [](BenchDocument& d) {
        start_history(d);
        recorded_insert(d);
      },
      [](BenchDocument& d) {
        if (!take_back_step(*d.ed, false)) std::abort();
      });
}

void BM_RedoCellAtStart(benchmark::State& state) {
  run(
      state, Baseline::kWrite, true,
      [](BenchDocument& d) {
        start_history(d);
        recorded_insert(d);
        if (!take_back_step(*d.ed, false)) std::abort();
      },
      [](BenchDocument& d) {
        if (!take_back_step(*d.ed, true)) std::abort();
      });
}

// The recorded operations of the output screen and the edit screen, with their history
// records, as the screens make them.
void BM_RecordedNumberPages(benchmark::State& state) {
  run(state, Baseline::kWrite, true, start_history, [](BenchDocument& d) {
    Editor& ed = *d.ed;
    NumberingRequest request;
    request.number = 1;
    FileStream& work = ed.doc.work;
    work.seek(kBodyStart);
    ed.journal.begin(StepKind::kNumbering, kBodyStart);
    number_pages(ed.doc, ed.rules(), request, kCells, &ed.journal);
    ed.journal.commit(work, work.tell());
  });
}

// The undo of page numbering: every page's first line back in one pass.
void BM_UndoNumberPages(benchmark::State& state) {
  run(
      state, Baseline::kWrite, true,
      [](BenchDocument& d) {
        start_history(d);
        Editor& ed = *d.ed;
        NumberingRequest request;
        request.number = 1;
        ed.doc.work.seek(kBodyStart);
        ed.journal.begin(StepKind::kNumbering, kBodyStart);
        number_pages(ed.doc, ed.rules(), request, kCells, &ed.journal);
        ed.journal.commit(ed.doc.work, ed.doc.work.tell());
      },
      [](BenchDocument& d) {
        if (!take_back_step(*d.ed, false)) std::abort();
      });
}

void BM_RecordedRemoveLineEndBlanks(benchmark::State& state) {
  run(state, Baseline::kWrite, true, start_history, [](BenchDocument& d) {
    Editor& ed = *d.ed;
    ed.journal.begin(StepKind::kBlanks, kBodyStart);
    remove_line_end_blanks(ed.doc, ed.rules(), &ed.journal);
    ed.journal.commit(ed.doc.work, ed.doc.work.tell());
  });
}

void BM_RecordedBlockCopyPageToStart(benchmark::State& state) {
  run(
      state, Baseline::kWrite, true,
      [](BenchDocument& d) {
        start_history(d);
        CursorState& cur = d.ed->doc.cur;
        cur.block_start = kBodyStart;
        const int64_t next = d.pages() > 1 ? d.page_start(1) : d.end();
        cur.block_end = static_cast<int32_t>(next - (kCells + 2));
        cur.line_start = kBodyStart;
        d.ed->doc.work.seek(kBodyStart);
      },
      [](BenchDocument& d) {
        Editor& ed = *d.ed;
        recorded_step(ed, StepKind::kBlockCopy, kBodyStart, kBodyStart, 0,
                      [&] { return block_copy(ed.doc); });
      });
}

// The line editor's way out with one cell more on the first line: the record of the move,
// then the rest of the document moved in place by one byte.
void BM_LineEditorWayOutAtStart(benchmark::State& state) {
  run(state, Baseline::kWrite, true, nothing, [](BenchDocument& d) {
    Document& doc = d.ed->doc;
    char line[kLineBufferSize];
    doc.work.seek(kBodyStart);
    const int n = read_line(line, kLineBufferSize, doc.work);
    std::string longer(1, 'A');
    longer.append(line, static_cast<size_t>(n));
    ScratchRole::Move m;
    m.pos = kBodyStart;
    if (!record_move(doc, &m, n, longer) || !finish_move(doc, m)) {
      std::abort();
    }
  });
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int pages : {10, 100, 1000, 9999}) b->Arg(pages);
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_BaselineRead)->Apply(sizes);
BENCHMARK(BM_BaselineReadWrite)->Apply(sizes);
BENCHMARK(BM_BaselineReadWriteSync)->Apply(sizes);
BENCHMARK(BM_LocateEnd)->Apply(sizes);
BENCHMARK(BM_PageBack)->Apply(sizes);
BENCHMARK(BM_NextPage)->Apply(sizes);
BENCHMARK(BM_UpAcrossPage)->Apply(sizes);
BENCHMARK(BM_InsertCellAtStart)->Apply(sizes);
BENCHMARK(BM_DeleteCellAtStart)->Apply(sizes);
BENCHMARK(BM_PreviousLine)->Apply(sizes);
BENCHMARK(BM_InsertCellAt)
    ->Args({9999, 0})
    ->Args({9999, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteCellAt)
    ->Args({9999, 0})
    ->Args({9999, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdatePageCount)->Apply(sizes);
BENCHMARK(BM_GoToLastPage)->Apply(sizes);
BENCHMARK(BM_GoToMarkOnLastLine)->Apply(sizes);
BENCHMARK(BM_SearchForwardNotFound)->Apply(sizes);
BENCHMARK(BM_SearchBackwardNotFound)->Apply(sizes);
BENCHMARK(BM_BlockCopyPageToStart)->Apply(sizes);
BENCHMARK(BM_NumberPages)->Apply(sizes);
BENCHMARK(BM_RemoveLineEndBlanks)->Apply(sizes);
BENCHMARK(BM_ListWidePages)->Apply(sizes);
BENCHMARK(BM_InsertPages)->Apply(sizes);
BENCHMARK(BM_WritePages)->Apply(sizes);
BENCHMARK(BM_SplitDocumentMiddle)->Apply(sizes);
BENCHMARK(BM_CopyFile)->Apply(sizes);
BENCHMARK(BM_CompareFiles)->Apply(sizes);
BENCHMARK(BM_Save)->Apply(sizes);
BENCHMARK(BM_RecordedInsertCellAtStart)->Apply(sizes);
BENCHMARK(BM_UndoCellAtStart)->Apply(sizes);
BENCHMARK(BM_RedoCellAtStart)->Apply(sizes);
BENCHMARK(BM_RecordedNumberPages)->Apply(sizes);
BENCHMARK(BM_UndoNumberPages)->Apply(sizes);
BENCHMARK(BM_RecordedRemoveLineEndBlanks)->Apply(sizes);
BENCHMARK(BM_RecordedBlockCopyPageToStart)->Apply(sizes);
BENCHMARK(BM_LineEditorWayOutAtStart)->Apply(sizes);

}  // namespace
}  // namespace hapto

BENCHMARK_MAIN();

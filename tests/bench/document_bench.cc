// Every operation that touches the whole document, on the real work and scratch files, against
// what the machine can do with the same files: a whole-document scan against one read of the
// file in 64 KiB blocks counting line feeds (read_ratio), a rewrite against that read plus a
// write of the same bytes (write_ratio). The document lives in the work file and moves that
// cross a page rescan it from the start, so these must stay well inside one frame (16 ms) on
// the longest document the header can count: 9,999 pages of 18 lines of 32 cells.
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

#include "context/editor.hh"
#include "document/base_header.hh"
#include "document/block_copy.hh"
#include "document/checks.hh"
#include "document/document.hh"
#include "document/journal.hh"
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

// The least a whole-document scan must do: read the file once, counting line feeds.
int64_t read_baseline(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  static char buf[64 * 1024];
  int64_t lines = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    const char* p = buf;
    const char* end = buf + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
      ++lines;
      ++p;
    }
  }
  ::close(fd);
  return lines;
}

// The least a rewrite must do: that read, and the same bytes written to another file.
int64_t read_write_baseline(const std::string& path, const std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const int od = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || od < 0) std::abort();
  static char buf[64 * 1024];
  int64_t lines = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    const char* p = buf;
    const char* end = buf + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
      ++lines;
      ++p;
    }
    if (::write(od, buf, static_cast<size_t>(n)) != n) std::abort();
  }
  ::close(fd);
  ::close(od);
  return lines;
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
    read_ns_ = median_ns([&] { benchmark::DoNotOptimize(read_baseline(pristine_path())); });
    write_ns_ = median_ns([&] {
      benchmark::DoNotOptimize(read_write_baseline(pristine_path(), path("baseline.out")));
    });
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
  double read_ns() const { return read_ns_; }
  double write_ns() const { return write_ns_; }

  std::unique_ptr<Editor> ed;
  FileStream pristine;

 private:
  template <class Fn>
  static double median_ns(Fn fn) {
    std::vector<double> t;
    for (int i = 0; i < 15; ++i) {
      const auto t0 = Clock::now();
      fn();
      t.push_back(seconds_since(t0) * 1e9);
    }
    std::nth_element(t.begin(), t.begin() + 7, t.end());
    return t[7];
  }

  int pages_;
  fs::path dir_;
  test::ScriptKeyboard kbd_;
  test::RecordingConsole con_;
  test::SteppingClock clock_;
  std::vector<int64_t> page_starts_;
  int64_t end_ = 0;
  int64_t last_line_ = 0;
  double read_ns_ = 0;
  double write_ns_ = 0;
};

BenchDocument& doc(int pages) {
  static std::map<int, std::unique_ptr<BenchDocument>> docs;
  auto& d = docs[pages];
  if (!d) d = std::make_unique<BenchDocument>(pages);
  return *d;
}

enum class Baseline { kRead, kWrite };

void report(benchmark::State& state, BenchDocument& d, Baseline b, double total_s) {
  const double per_op_ns = state.iterations() > 0 ? total_s * 1e9 / state.iterations() : 0;
  if (b == Baseline::kRead) {
    state.counters["read_ratio"] = per_op_ns / d.read_ns();
  } else {
    state.counters["write_ratio"] = per_op_ns / d.write_ns();
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  state.counters["maxrss_kB"] = static_cast<double>(ru.ru_maxrss);
  state.counters["doc_MB"] = static_cast<double>(d.end()) / 1e6;
}

// Times op alone on each round; prepare runs before it outside the timing, and a mutating op's
// document is brought back (and checked) outside it too.
template <class Prepare, class Op>
void run(benchmark::State& state, Baseline b, bool mutates, Prepare prepare, Op op) {
  BenchDocument& d = doc(static_cast<int>(state.range(0)));
  d.restore();
  double total = 0;
  for (auto _ : state) {
    prepare(d);
    const auto t0 = Clock::now();
    op(d);
    const double s = seconds_since(t0);
    state.SetIterationTime(s);
    total += s;
    if (mutates) d.restore();
  }
  if (mutates && !d.unchanged()) state.SkipWithError("document not restored");
  report(state, d, b, total);
}

void nothing(BenchDocument&) {}

void BM_BaselineRead(benchmark::State& state) {
  BenchDocument& d = doc(static_cast<int>(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(read_baseline(d.pristine_path()));
    const double s = seconds_since(t0);
    state.SetIterationTime(s);
    total += s;
  }
  report(state, d, Baseline::kRead, total);
}

void BM_BaselineReadWrite(benchmark::State& state) {
  BenchDocument& d = doc(static_cast<int>(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(read_write_baseline(d.pristine_path(), d.path("baseline.out")));
    const double s = seconds_since(t0);
    state.SetIterationTime(s);
    total += s;
  }
  report(state, d, Baseline::kWrite, total);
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
      state, Baseline::kWrite, true,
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
      state, Baseline::kWrite, false,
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
      state, Baseline::kWrite, true,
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
      state, Baseline::kWrite, false,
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

void sizes(benchmark::internal::Benchmark* b) {
  for (int pages : {10, 100, 1000, 9999}) b->Arg(pages);
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_BaselineRead)->Apply(sizes);
BENCHMARK(BM_BaselineReadWrite)->Apply(sizes);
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

}  // namespace
}  // namespace hapto

BENCHMARK_MAIN();

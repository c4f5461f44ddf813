// The document lives in the work file and every page move rescans it from the start, so these
// primitives must stay well inside one frame (16 ms) on the longest document the header can
// count: 9,999 pages of 18 lines of 32 cells.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "document/document.hh"

namespace hapto {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = 9999;
constexpr int kLinesPerPage = 18;
constexpr int kCells = 32;

class LongDocument {
 public:
  LongDocument() {
    std::string templ = (fs::temp_directory_path() / "hapto-bench-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    dir_ = templ;
    if (!ed.doc.work.open((dir_ / "HAPTO.tnj").string(), "w+b")) std::abort();
    if (!ed.doc.scratch.open((dir_ / "HAPTO.tmp").string(), "w+b")) std::abort();
    ed.settings.lines_per_page = kLinesPerPage;
    std::mt19937 rng(7);
    std::string page;
    ed.doc.work.write(std::string(504, ' ') + "99993218\r\n");
    for (int p = 0; p < kPages; ++p) {
      page.clear();
      for (int l = 0; l < kLinesPerPage; ++l) {
        for (int c = 0; c < kCells; ++c) page += static_cast<char>(0x20 + rng() % 0x40);
        page += "\r\n";
      }
      ed.doc.work.write(page);
    }
    ed.doc.work.flush();
    end_ = ed.doc.work.length();
    last_line_ = end_ - (kCells + 2);
  }
  ~LongDocument() {
    ed.doc.work.close();
    ed.doc.scratch.close();
    fs::remove_all(dir_);
  }

  int64_t end() const { return end_; }
  int64_t last_line() const { return last_line_; }
  int64_t middle() const {
    return kBodyStart + (end_ - kBodyStart) / 2 / (kCells + 2) * (kCells + 2);
  }

  // The document and the settings it obeys, named as the editor names them.
  struct Under {
    Document doc;
    DocRules settings;
    const DocRules& rules() const { return settings; }
  };
  Under ed;

 private:
  fs::path dir_;
  int64_t end_ = 0;
  int64_t last_line_ = 0;
};

LongDocument& doc() {
  static LongDocument d;
  return d;
}

void report_memory(benchmark::State& state) {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  state.counters["maxrss_kB"] = static_cast<double>(ru.ru_maxrss);
  state.counters["doc_MB"] = static_cast<double>(doc().end()) / 1e6;
}

void BM_LocateEnd(benchmark::State& state) {
  auto& ed = doc().ed;
  for (auto _ : state) {
    locate_position(ed.doc, ed.rules(), -1);
    benchmark::DoNotOptimize(ed.doc.cur.page);
  }
  // The end follows the last LF of the last full page: page 9999 (0-based), line 0.
  if (ed.doc.cur.page != kPages || ed.doc.cur.line != 0) state.SkipWithError("wrong end");
  report_memory(state);
}
BENCHMARK(BM_LocateEnd)->Unit(benchmark::kMillisecond);

// From the last line of the last page back to its first line: a scan of the whole body.
void BM_PageBack(benchmark::State& state) {
  auto& ed = doc().ed;
  for (auto _ : state) {
    ed.doc.cur.page = kPages - 1;
    ed.doc.cur.line = kLinesPerPage - 1;
    page_back(ed.doc, ed.rules());
    benchmark::DoNotOptimize(ed.doc.work.tell());
  }
  report_memory(state);
}
BENCHMARK(BM_PageBack)->Unit(benchmark::kMillisecond);

void BM_PreviousLine(benchmark::State& state) {
  auto& ed = doc().ed;
  const int32_t q = static_cast<int32_t>(doc().last_line());
  for (auto _ : state) {
    // Start with the stream's block elsewhere, as after a move from far away.
    state.PauseTiming();
    ed.doc.work.seek(kBodyStart);
    ed.doc.work.getc();
    state.ResumeTiming();
    benchmark::DoNotOptimize(previous_line(ed.doc, q));
  }
  report_memory(state);
}
BENCHMARK(BM_PreviousLine)->Unit(benchmark::kMicrosecond);

void BM_NextPage(benchmark::State& state) {
  auto& ed = doc().ed;
  const int64_t from = doc().middle();
  for (auto _ : state) {
    ed.doc.work.seek(from);
    ed.doc.cur.line = 0;
    next_page(ed.doc, ed.rules());
    benchmark::DoNotOptimize(ed.doc.work.tell());
  }
  report_memory(state);
}
BENCHMARK(BM_NextPage)->Unit(benchmark::kMicrosecond);

int64_t where(int which) {
  switch (which) {
    case 0:
      return kBodyStart;
    case 1:
      return doc().middle();
  }
  return doc().last_line();
}

// One cell inserted (insert mode) at the body start, the middle or the last line; the cell is
// taken out again outside the timing so that every round sees the same document.
void BM_InsertAtCursor(benchmark::State& state) {
  auto& ed = doc().ed;
  ed.settings.insert_mode = 1;
  const int32_t x = static_cast<int32_t>(where(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    insert_at_cursor(ed.doc, ed.rules(), x, 'A', 'B');
    state.PauseTiming();
    delete_at_cursor(ed.doc, ed.rules(), x, 'A');
    state.ResumeTiming();
  }
  if (ed.doc.work.length() != doc().end()) state.SkipWithError("document changed");
  report_memory(state);
}
BENCHMARK(BM_InsertAtCursor)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DeleteAtCursor(benchmark::State& state) {
  auto& ed = doc().ed;
  ed.settings.insert_mode = 1;
  const int32_t x = static_cast<int32_t>(where(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    state.PauseTiming();
    insert_at_cursor(ed.doc, ed.rules(), x, 'A', 'B');
    state.ResumeTiming();
    delete_at_cursor(ed.doc, ed.rules(), x, 'A');
  }
  if (ed.doc.work.length() != doc().end()) state.SkipWithError("document changed");
  report_memory(state);
}
BENCHMARK(BM_DeleteAtCursor)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hapto

BENCHMARK_MAIN();

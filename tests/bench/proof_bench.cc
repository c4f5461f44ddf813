// The proofreading tools on long documents: haptolint over one document and haptodiff over two
// that differ in 1 % of their lines, against one read of the bytes each of them reads (the
// read baseline: 64 KiB blocks, counting line feeds). Each is timed as the library walk and as
// the installed program (its start and the dictionaries included), whose peak memory must not
// grow with the document: maxrss_kB is the program's own, from wait4(). read_ratio is the
// median over pairs of one baseline read and one run, taken one right after the other.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

#include "document/base_reader.hh"
#include "document/document_diff.hh"
#include "document/lint_rules.hh"

extern char** environ;

namespace hapto {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLinesPerPage = 18;
constexpr int kCells = 32;
constexpr char kNumberSignCell = '#';

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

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

// A plausible braille text: words of kana (some voiced or contracted), numbers, sentences
// ended by 。 and two blanks, paragraphs indented by two blanks.
std::vector<std::string> text_lines(int pages, std::mt19937& rng) {
  static const std::string kana = "ABCFI*<%$[:\\?]WORNQTKLMPSUVX&!Z(Y=)/+>EHDGJ'90";
  static const char* sounds[] = {"\"*", "\"T", "@*", "@T", ",U", "^:", ".U", "\"X"};
  std::vector<std::string> lines;
  const int count = pages * kLinesPerPage;
  for (int l = 0; l < count; ++l) {
    std::string line = rng() % 6 == 0 ? "  " : "";
    for (;;) {
      std::string word;
      if (rng() % 9 == 0) {
        word.push_back(kNumberSignCell);
        for (unsigned d = 0, n = 1 + rng() % 3; d < n; ++d)
          word += static_cast<char>('A' + rng() % 10);
        word += "*";  // か: no connector needed
      }
      for (unsigned c = 0, n = 2 + rng() % 4; c < n; ++c) {
        if (rng() % 7 == 0) {
          word += sounds[rng() % 8];
        } else {
          word += kana[rng() % kana.size()];
        }
      }
      const bool sentence = rng() % 8 == 0;
      if (sentence) word += "4";
      const size_t gap = line.empty() || line == "  " ? 0 : (line.back() == '4' ? 2 : 1);
      if (line.size() + gap + word.size() > static_cast<size_t>(kCells)) break;
      line.append(gap, ' ');
      line += word;
    }
    lines.push_back(line);
  }
  return lines;
}

std::string base_file(const std::vector<std::string>& lines) {
  const int pages = std::clamp<int>(static_cast<int>(lines.size()) / kLinesPerPage, 1, 9999);
  std::string count = std::to_string(pages);
  count.insert(0, 4 - count.size(), '0');
  std::string bytes = std::string(504, ' ') + count + "3218\r\n";
  for (const std::string& l : lines) bytes += l + "\r\n";
  return bytes;
}

// Two documents of some pages: A, and B with 1 % of its lines changed (most of them one cell
// replaced, some lines added or left out).
class ProofDocuments {
 public:
  explicit ProofDocuments(int pages) {
    std::string templ = (fs::temp_directory_path() / "hapto-proof-bench-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    dir_ = templ;
    // The documents are made in a child process, so this one stays small: a spawned
    // program's peak memory (wait4) starts from the peak of the process that spawned it.
    const pid_t maker = fork();
    if (maker < 0) std::abort();
    if (maker == 0) {
      make(pages);
      _exit(0);
    }
    int status = 0;
    if (waitpid(maker, &status, 0) != maker || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::abort();
    }
    bytes_ = static_cast<double>(fs::file_size(a_path()));
  }

  void make(int pages) const {
    std::mt19937 rng(27);
    const auto a = text_lines(pages, rng);
    std::vector<std::string> b;
    for (const std::string& l : a) {
      if (rng() % 100 != 0) {
        b.push_back(l);
        continue;
      }
      const unsigned kind = rng() % 10;
      if (kind == 0) {
        b.push_back(l);
        b.push_back("KK");  // a line added
      } else if (kind == 1) {
        // the line left out
      } else {
        std::string changed = l;
        if (!changed.empty()) changed[rng() % changed.size()] = 'Q';
        b.push_back(changed + "T");
      }
    }
    write(a_path(), base_file(a));
    write(b_path(), base_file(b));
  }
  // HAPTO_BENCH_KEEP=1 keeps the documents to look at.
  ~ProofDocuments() {
    if (std::getenv("HAPTO_BENCH_KEEP") == nullptr) fs::remove_all(dir_);
  }

  std::string a_path() const { return (dir_ / "a.bse").string(); }
  std::string b_path() const { return (dir_ / "b.bse").string(); }
  double bytes() const { return bytes_; }

 private:
  static void write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
  }

  fs::path dir_;
  double bytes_ = 0;
};

ProofDocuments& docs(int pages) {
  static std::map<int, std::unique_ptr<ProofDocuments>> all;
  auto& d = all[pages];
  if (!d) d = std::make_unique<ProofDocuments>(pages);
  return *d;
}

// Runs a program with its output thrown away; its exit status and peak memory (kB).
int run_program(const std::vector<std::string>& words, long& maxrss_kb) {
  std::vector<char*> argv;
  std::vector<std::string> w = words;
  for (auto& s : w) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage ru = {};
  if (wait4(pid, &status, 0, &ru) != pid) std::abort();
  maxrss_kb = ru.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Times op against the read baseline in pairs, the baseline just before each run of op, so
// that a machine busy with other work slows both alike: the ratio is the median of the pairs'.
template <class Baseline, class Op>
void paired(benchmark::State& state, double bytes, Baseline baseline, Op op) {
  std::vector<double> ratios;
  for (auto _ : state) {
    auto t0 = Clock::now();
    baseline();
    const double base = seconds_since(t0);
    t0 = Clock::now();
    op();
    const double s = seconds_since(t0);
    state.SetIterationTime(s);
    ratios.push_back(s / base);
  }
  if (!ratios.empty()) {
    const auto mid = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), mid, ratios.end());
    state.counters["read_ratio"] = *mid;
  }
  state.counters["doc_MB"] = bytes / 1e6;
}

class CountingSink : public DiffSink {
 public:
  void same(const LineView&, const LineView&) override { ++same_lines; }
  void removed(const BodyLine&) override { ++changed; }
  void added(const BodyLine&) override { ++changed; }
  long same_lines = 0, changed = 0;
};

void read_a(const ProofDocuments& d) {
  benchmark::DoNotOptimize(read_baseline(d.a_path()));
}

void read_ab(const ProofDocuments& d) {
  benchmark::DoNotOptimize(read_baseline(d.a_path()));
  benchmark::DoNotOptimize(read_baseline(d.b_path()));
}

// The reader alone: what both tools pay before any rule or alignment; with LineView the reader
// lends its lines (no copy), as haptolint and the editor's list read.
template <class Line>
void walk_reader(benchmark::State& state) {
  ProofDocuments& d = docs(static_cast<int>(state.range(0)));
  paired(
      state, d.bytes(), [&] { read_a(d); },
      [&] {
        BaseReader r;
        if (r.open(d.a_path())) std::abort();
        Line line;
        long lines = 0;
        while (r.next(line)) ++lines;
        benchmark::DoNotOptimize(lines);
      });
}

void BM_ReaderWalk(benchmark::State& state) {
  walk_reader<BodyLine>(state);
}
void BM_ReaderViewWalk(benchmark::State& state) {
  walk_reader<LineView>(state);
}

void BM_LintWalk(benchmark::State& state) {
  ProofDocuments& d = docs(static_cast<int>(state.range(0)));
  paired(
      state, d.bytes(), [&] { read_a(d); },
      [&] {
        BaseReader r;
        if (r.open(d.a_path())) std::abort();
        LintOptions o;
        o.limits = r.format();
        Linter linter(o);
        std::vector<LintFinding> found;
        LineView line;  // as haptolint reads: the cells lent, not copied
        while (r.next(line)) {
          linter.add_line(line);
          linter.take_ready(found);
        }
        linter.finish();
        linter.take_ready(found);
        benchmark::DoNotOptimize(found.size());
      });
}

void BM_DiffWalk(benchmark::State& state) {
  ProofDocuments& d = docs(static_cast<int>(state.range(0)));
  paired(
      state, 2 * d.bytes(), [&] { read_ab(d); },
      [&] {
        BaseReader a, b;
        if (a.open(d.a_path()) || b.open(d.b_path())) std::abort();
        CountingSink sink;
        if (!diff_documents(a, b, sink)) std::abort();
        benchmark::DoNotOptimize(sink.changed);
      });
}

void program_bench(benchmark::State& state, const char* name, bool two, int expected) {
  ProofDocuments& d = docs(static_cast<int>(state.range(0)));
  std::vector<std::string> words{std::string(HAPTO_BIN_DIR) + "/" + name, d.a_path()};
  if (two) words.push_back(d.b_path());
  long maxrss = 0;
  paired(
      state, (two ? 2 : 1) * d.bytes(),
      [&] {
        if (two) {
          read_ab(d);
        } else {
          read_a(d);
        }
      },
      [&] {
        long rss = 0;
        if (run_program(words, rss) != expected) state.SkipWithError("unexpected exit status");
        maxrss = std::max(maxrss, rss);
      });
  state.counters["maxrss_kB"] = static_cast<double>(maxrss);
  struct rusage self = {};
  getrusage(RUSAGE_SELF, &self);
  state.counters["bench_rss_kB"] = static_cast<double>(self.ru_maxrss);
}

void BM_HaptolintProgram(benchmark::State& state) {
  program_bench(state, "haptolint", false, 0);
}

void BM_HaptodiffProgram(benchmark::State& state) {
  program_bench(state, "haptodiff", true, 1);
}

BENCHMARK(BM_ReaderWalk)->Arg(9999)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaderViewWalk)->Arg(9999)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LintWalk)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(9999)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiffWalk)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(9999)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HaptolintProgram)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(9999)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HaptodiffProgram)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(9999)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hapto

BENCHMARK_MAIN();

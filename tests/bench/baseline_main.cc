// hapto_baseline FILE OUT [ROUNDS]: the three baselines on FILE (writing OUT), one line a
// round of the milliseconds each took: read, read+write, read+write+fsync. The key latency
// script runs it between its keys so that its ratios are to the same file at the same moment.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "baselines.hh"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: hapto_baseline FILE OUT [ROUNDS]\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string out = argv[2];
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  int64_t sink = 0;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    sink += hapto::bench::read_baseline(path);
    const double r = ms(t0);
    t0 = Clock::now();
    sink += hapto::bench::read_write_baseline(path, out);
    const double rw = ms(t0);
    t0 = Clock::now();
    sink += hapto::bench::read_write_sync_baseline(path, out);
    const double rws = ms(t0);
    std::printf("%.3f %.3f %.3f\n", r, rw, rws);
  }
  std::remove(out.c_str());
  return sink < 0 ? 1 : 0;
}

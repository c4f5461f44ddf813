// The BASE file checker on any input file, in both modes: checking alone, and checking with a
// cleaned copy.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "checker.hh"
#include "fuzz_support.hh"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hapto::fuzz::silence_stdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  std::string input = fuzz::scratch_path("in.bse");
  std::string output = fuzz::scratch_path("out.bse");
  fuzz::write_file(input, std::string_view(reinterpret_cast<const char*>(data), size));
  std::remove(output.c_str());
  std::string prog = "haptochk";
  char* check_only[] = {prog.data(), input.data(), nullptr};
  if (chk::run(2, check_only) > 1) __builtin_trap();
  char* copy[] = {prog.data(), input.data(), output.data(), nullptr};
  if (chk::run(3, copy) > 1) __builtin_trap();
  // The copy has the input's length up to its end mark, never more.
  std::FILE* f = std::fopen(output.c_str(), "rb");
  if (f != nullptr) {
    std::fseek(f, 0, SEEK_END);
    if (static_cast<size_t>(std::ftell(f)) > size) __builtin_trap();
    std::fclose(f);
  }
  return 0;
}

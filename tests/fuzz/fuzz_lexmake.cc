// The three dictionary converters on source files of any content; each built dictionary then
// loads into the editor's tables.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "conversions.hh"
#include "fuzz_support.hh"
#include "translate/dictionary.hh"

// libFuzzer calls this once before the first input, so the bare file names used below all fall in
// the scratch directory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hapto::fuzz::silence_stdout();
  // The converters work in the current directory.
  if (chdir(hapto::fuzz::scratch_dir().c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  // The same index picks the converter, its source and its output: a first byte of 7 gives 1,
  // haptozen.dat into haptozen.dic.
  const int which = in.byte() % 3;
  static const char* const kSources[] = {"hapto.dat", "haptozen.dat", "haptokey.dat"};
  static const char* const kOutputs[] = {"hapto.dic", "haptozen.dic", "haptokey.dic"};
  fuzz::write_file(kSources[which], in.rest());
  // Without this, a source that gives no output would leave the dictionary of an earlier input to
  // be loaded below.
  std::remove(kOutputs[which]);
  int r = which == 0   ? convert_main_dictionary(kSources[0], kOutputs[0])
          : which == 1 ? convert_fullwidth_dictionary(kSources[1], kOutputs[1])
                       : convert_key_dictionary(kSources[2], kOutputs[2]);
  if (r != 0 && r != 1) __builtin_trap();
  std::string built;
  // With no output file, the text stays empty and the load still runs, on three empty
  // dictionaries.
  if (std::FILE* f = std::fopen(kOutputs[which], "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) built.append(buf, n);
    std::fclose(f);
  }
  Dictionaries d;
  load_dictionaries(d, which == 0 ? built : "", which == 1 ? built : "", which == 2 ? built : "");
  return 0;
}

// Dictionaries of any content with the whole print reading on top: lookups, the reading rules
// and the clean-up steps, with and without clean-up and foreign quotation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hh"
#include "support/fakes.hh"
#include "translate/dictionary.hh"
#include "translate/reading.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  const uint8_t flags = in.byte();
  const std::string_view main = in.part();
  const std::string_view zen = in.part();
  const std::string_view keys = in.part();
  // A line as the line buffer holds it: cells, then its end.
  std::string line(in.rest().substr(0, 1023));

  Dictionaries d;
  load_dictionaries(d, main, zen, keys);
  for (int c = 0; c < 256; ++c) {
    if (reading_of(d, static_cast<uint8_t>(c)).size() > 2) __builtin_trap();
    cell_of_pattern(d, static_cast<uint8_t>(c));
    device_cell_byte(d, static_cast<uint8_t>(c));
  }
  ReadingState st;
  st.cleanup = flags & 1;
  st.foreign_quotation = flags & 2;
  build_reading(st, d, line.c_str());
  st.cleanup = !st.cleanup;
  build_reading(st, d, line.c_str());
  test::RecordingConsole con;
  show_reading(st, d, con, line.c_str(), 1, flags >> 2);
  line = "A" + line;  // a changed line redraws from its first changed character
  show_reading(st, d, con, line.c_str(), 1, 0);
  std::string text(in.rest());
  apply_fullwidth(d, text);
  return 0;
}

// The format printer with any format text, as a damaged catalogue would hand it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/format.hh"
#include "fuzz_support.hh"
#include "platform/print_format.hh"
#include "support/fakes.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  const long number = static_cast<long>(static_cast<int8_t>(in.byte())) * 1000003L;
  const std::string text(in.part());
  const std::string fmt(in.rest());
  std::string out = format_text(fmt, {number, FmtArg::sjis(text), FmtArg::native(text), 7});
  // Every field is bounded: the output never grows past the format, the texts and the fields.
  if (out.size() > fmt.size() * (kMaxFieldWidth + 2 * text.size() + 32) + 64) __builtin_trap();
  test::RecordingConsole con;
  print_format(con, fmt, {FmtArg::native(text), number});
  return 0;
}

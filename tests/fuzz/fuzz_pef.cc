// A PEF file of any bytes through haptoconv's PEF reader (libxml2 underneath), with or without
// a format given. What it reads must be BASE lines that a BASE file holds: cell codes only, a
// header's two digits for each format value, and the same lines back when written as BASE and
// read again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "document/braille_formats.hh"
#include "fuzz_support.hh"
#include "pef_reader.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  const uint8_t choice = in.byte();
  std::optional<PageFormat> fmt;
  if (choice % 4 == 1) {
    fmt = PageFormat{static_cast<int16_t>(in.byte() % 100), static_cast<int16_t>(in.byte() % 100)};
  }
  BrailleText text;
  if (parse_pef(in.rest(), fmt, text)) return 0;
  if (text.lines.empty()) __builtin_trap();
  const PageFormat& f = text.format;
  if (f.line_width < 0 || f.line_width > 99 || f.lines_per_page < 0 || f.lines_per_page > 99) {
    __builtin_trap();
  }
  for (const BodyLine& l : text.lines) {
    for (const char c : l.cells) {
      if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) > 0x5F) __builtin_trap();
    }
  }
  BrailleText back;
  if (parse_base(write_base(text), back)) __builtin_trap();
  if (back.lines.size() != text.lines.size()) __builtin_trap();
  for (size_t i = 0; i < text.lines.size(); ++i) {
    if (back.lines[i].cells != text.lines[i].cells) __builtin_trap();
  }
  return 0;
}

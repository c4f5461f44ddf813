// Bytes of any kind from a braille display on the serial line, in bursts of any size: parsed
// into events by the serial backend and decoded into keys by the device link, in both header
// variants, while the line under the cursor is shown again after routing and scrolling.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "braille/serial_display.hh"
#include "context/device_link.hh"
#include "context/editor.hh"
#include "fuzz_support.hh"
#include "support/fakes.hh"
#include "support/script_line.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  const int variant = in.byte() & 1;
  const int cells = 12 + in.byte();
  auto line = std::make_shared<test::LineScript>();
  SerialDisplay display{test::script_opener(line)};
  display.configure({"/dev/null", cells, variant});
  test::ScriptKeyboard kbd;
  test::RecordingConsole con;
  test::SteppingClock clock;
  Editor ed{Edition::kDevice, kbd, con, clock, display};
  ed.settings.device_link = true;
  ed.settings.device_input = true;
  if (display.open() != 0) return 0;
  std::strcpy(ed.doc.cur.line_buffer, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n");
  ed.doc.cur.cell_count = 26;
  while (!in.rest().empty()) {
    // A burst, then everything it gives is read as the editor reads it.
    const std::string_view burst = in.part();
    line->incoming.insert(line->incoming.end(), burst.begin(), burst.end());
    for (int guard = 0; guard < 4096 && device_input_waiting(ed); ++guard) {
      bool complete = false;
      int pattern = -1;
      read_device_key(ed, &complete, &pattern);
      if (pattern > 0xFF) __builtin_trap();
      // The column always names a cell of the line or its end.
      const int16_t c = ed.doc.cur.column;
      if (c < 0 || c > 1023) __builtin_trap();
    }
    if (in.byte() & 1) display.drain_input();
  }
  display.close();
  return 0;
}

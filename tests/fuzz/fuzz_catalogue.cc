// The message and guide catalogues as files of any content: message lookups (".CR" and the
// "$_" escapes), help sections through the help page itself, and guide lookups.
#include <cstddef>
#include <cstdint>
#include <string>

#include "context/catalogue.hh"
#include "context/editor.hh"
#include "fuzz_support.hh"
#include "screens/help.hh"
#include "support/fakes.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  // One byte gives -8 to 247, so numbers below zero are asked for too: a byte of 3 asks for -5,
  // then -4.
  const int n = static_cast<int>(in.byte()) - 8;
  const int mode = static_cast<int>(in.byte() % 12) - 1;
  const int guide = static_cast<int>(in.byte()) - 8;
  const std::string msg_path = fuzz::scratch_path("HAPTO.msg");
  const std::string gdc_path = fuzz::scratch_path("HAPTO.gdc");
  fuzz::write_file(msg_path, in.part());
  fuzz::write_file(gdc_path, in.rest());

  test::ScriptKeyboard kbd;
  kbd.push("\t");
  test::RecordingConsole con;
  test::SteppingClock clock;
  Editor ed(Edition::kDevice, kbd, con, clock);
  // No lookup result is compared, so a run fails only when a call crashes or hangs. A catalogue
  // that does not open skips its own block, and the guide half still runs.
  if (ed.msg.open(msg_path)) {
    for (int k : {n, n + 1, 99, 1}) ed.message_text(k);
    ed.show_message_format(n, {FmtArg::native("name"), 3});
    ed.loop.screen_mode = static_cast<int16_t>(mode);
    show_help(ed);
    show_help(ed, HelpEnd::kNoWait);
  }
  if (ed.gdc.open(gdc_path)) {
    ed.gdc.suffix = "#12";
    for (int k : {guide, guide + 1, 99}) ed.gdc.guide_text(k);
    // Reading rest() does not use the input up, so these are at most the first 64 bytes of the
    // guide file written above.
    std::string digits(in.rest().substr(0, 64));
    braille_digits(digits);
  }
  return 0;
}

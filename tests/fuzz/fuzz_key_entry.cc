// Key dictionaries of any content and any key stream: key lookup in every key entry mode and
// braille key entry (typed codes and six-key chords, with and without a chord time-out).
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/constants.hh"
#include "fuzz_support.hh"
#include "translate/dictionary.hh"
#include "translate/key_entry.hh"

namespace {

// Keys from the input, in the editor's PC form; at their end ESC, which leaves the screen.
class Host : public hapto::KeyEntryHost {
 public:
  Host(std::string_view keys, int mode, int32_t timeout)
      : keys_(keys), mode_(mode), timeout_(timeout) {}
  hapto::Key keyboard_reader() override {
    if (keys_.empty()) {
      screen_mode_ = 0;
      return hapto::Key::character(0x1B);
    }
    const auto c = static_cast<uint8_t>(keys_.front());
    keys_.remove_prefix(1);
    if (c == 0) {
      const uint8_t code = keys_.empty() ? 0 : static_cast<uint8_t>(keys_.front());
      if (!keys_.empty()) keys_.remove_prefix(1);
      return hapto::Key::of_scan_code(code);
    }
    if (c == 0x1B || c == 0x11) screen_mode_ = 0;
    return hapto::Key::character(c);
  }
  bool key_waiting() override { return true; }
  bool poll_pass() override {
    if (++passes_ > 10'000'000) __builtin_trap();  // a chord that never ends
    return !keys_.empty() || (passes_ & 1);
  }
  int16_t screen_mode() override { return screen_mode_; }
  int key_entry_mode() override { return mode_; }
  int32_t chord_timeout() override { return timeout_; }
  bool done() const { return keys_.empty() || screen_mode_ == 0; }

 private:
  std::string_view keys_;
  int mode_;
  int32_t timeout_;
  int16_t screen_mode_ = 3;
  long passes_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  const int mode = in.byte() % 4;
  const int32_t timeout = static_cast<int32_t>(in.byte() % 4) * 50;
  const std::string_view main = in.part();
  const std::string_view key_bytes = in.part();
  Dictionaries d;
  load_dictionaries(d, main, std::string_view(), key_bytes);
  uint8_t pending = 0;
  for (int k = 0; k < 256; ++k) {
    for (int m = 0; m < 4; ++m) key_lookup(d, static_cast<uint8_t>(k), m, pending);
  }
  Host host(in.rest(), mode, timeout);
  KeyEntryState st;
  for (int i = 0; i < 4096 && !host.done(); ++i) read_cell_key(st, d, host);
  return 0;
}

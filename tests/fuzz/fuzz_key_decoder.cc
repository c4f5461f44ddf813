// Bytes from the terminal, split anywhere and with escape waits anywhere: the decoder gives
// only whole keys in PC form (an extended key is always a 0 byte and its scan code).
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hh"
#include "platform/key_decoder.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  KeyDecoder dec;
  size_t keys = 0;
  bool in_extended = false;
  auto drain = [&] {
    for (int k; (k = dec.next_key()) >= 0;) {
      if (k > 0xFF) __builtin_trap();
      ++keys;
      in_extended = !in_extended && k == 0;
    }
  };
  for (size_t i = 0; i < size; ++i) {
    // 0xFE in the input stands for the escape wait running out.
    if (data[i] == 0xFE) {
      dec.timeout();
    } else {
      dec.feed(data[i]);
    }
    drain();
  }
  dec.timeout();
  drain();
  if (dec.pending()) __builtin_trap();  // after the wait nothing stays unfinished
  if (in_extended) __builtin_trap();    // no 0 byte without its scan code
  if (keys > 2 * size + 2) __builtin_trap();
  return 0;
}

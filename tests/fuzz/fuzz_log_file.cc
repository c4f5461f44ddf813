// The log file of any content: read as the start-up reads it, and what it gives written back
// and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/log_file.hh"
#include "fuzz_support.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  const std::string path = fuzz::scratch_path("HAPTO.log");
  fuzz::write_file(path, in.rest());
  LogEntry entry;
  if (!read_log(path, entry)) return 0;
  // A name that fits one line comes back as it went out.
  if (entry.base_name.empty() || entry.base_name.size() > 400 ||
      entry.base_name.find_first_of("\r\n") != std::string::npos) {
    return 0;
  }
  if (!write_log(path, entry)) __builtin_trap();
  LogEntry again;
  if (!read_log(path, again)) __builtin_trap();
  if (again.base_name != entry.base_name || again.read_only != entry.read_only ||
      again.position.value_or(514) != entry.position.value_or(514)) {
    __builtin_trap();
  }
  return 0;
}

// The settings file (and the log file's option lines, read by the same pass) of any content,
// in both editions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "context/settings.hh"
#include "fuzz_support.hh"

namespace {

// A link that opens at once, so the passes take their device steps too.
class Opener : public hapto::DeviceLinkOpener {
 public:
  bool link_open() const override { return open_; }
  int open_link() override {
    open_ = true;
    return 0;
  }
  void pause_one_second() override {}

 private:
  bool open_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  const Edition edition = in.byte() & 1 ? Edition::kDevice : Edition::kLite;
  const std::string path = fuzz::scratch_path("HAPTO.cfg");
  fuzz::write_file(path, in.rest());
  Settings s;
  Opener opener;
  read_settings(s, path, edition, &opener);
  // The values every screen relies on stay usable whatever the file said.
  if (s.device_path.size() > size + 64) __builtin_trap();
  Settings line_by_line;
  std::string_view rest = in.rest();
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    apply_option_line(line_by_line, std::string(rest.substr(0, nl)), edition);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
  }
  return 0;
}

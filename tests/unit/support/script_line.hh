#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/serial_line.hh"

namespace hapto::test {

// What a scripted serial line has seen and will give; shared with the test, since the driver
// owns the line itself.
struct LineScript {
  std::deque<uint8_t> incoming;  // bytes the far end has sent
  std::vector<uint8_t> sent;     // bytes the line took
  bool accepting = true;         // false: the far end takes nothing (a stopped transmitter)
  int opens = 0;
  bool fail_open = false;
  int descriptor = -1;  // what the line gives to wait on
  bool gone = false;    // the device went away
};

class ScriptLine : public SerialLine {
 public:
  explicit ScriptLine(std::shared_ptr<LineScript> s) : s_(std::move(s)) {}
  size_t read_some(uint8_t* out, size_t n) override {
    size_t k = std::min(n, s_->incoming.size());
    for (size_t i = 0; i < k; ++i) {
      out[i] = s_->incoming.front();
      s_->incoming.pop_front();
    }
    return k;
  }
  size_t write_some(const uint8_t* bytes, size_t n) override {
    if (!s_->accepting) return 0;
    s_->sent.insert(s_->sent.end(), bytes, bytes + n);
    return n;
  }
  int descriptor() const override { return s_->descriptor; }
  bool gone() override { return s_->gone; }

 private:
  std::shared_ptr<LineScript> s_;
};

// A device opener for the driver that hands out scripted lines.
inline auto script_opener(std::shared_ptr<LineScript> s) {
  return [s](const auto&) -> std::unique_ptr<SerialLine> {
    ++s->opens;
    if (s->fail_open) return nullptr;
    return std::make_unique<ScriptLine>(s);
  };
}

}  // namespace hapto::test

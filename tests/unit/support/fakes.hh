#pragma once
#include <ctime>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.hh"
#include "platform/console.hh"
#include "platform/keyboard.hh"

namespace hapto::test {

// Keys scripted by the test, in PC form. When the script runs out it answers ESC, so a screen
// under test always winds down.
class ScriptKeyboard : public Keyboard {
 public:
  void push(const std::string& bytes) {
    for (unsigned char c : bytes) keys.push_back(c);
  }
  void push_ext(int scan) {
    keys.push_back(0);
    keys.push_back(scan);
  }
  void push_line(const std::string& line) { lines.push_back(line); }
  int read_byte() override {
    if (keys.empty()) {
      ++exhausted;
      return 0x1B;
    }
    int c = keys.front();
    keys.pop_front();
    return c;
  }
  // Like the terminal at the end of its input: the ESC that read_byte gives is always waiting.
  bool key_waiting() override { return !keys.empty() || end_is_waiting; }
  bool wait_key(int) override {
    ++passes;
    return key_waiting();
  }
  bool wait_key_or(int fd, short events) override {
    waits_beside.push_back({fd, events});
    return key_waiting();
  }
  int read_line(std::string& out, int max_chars) override {
    out.clear();
    if (!lines.empty()) {
      out = lines.front().substr(0, max_chars);
      lines.pop_front();
    }
    return static_cast<int>(out.size());
  }
  // The script's end counts as the end of the input once its ESC is always waiting.
  bool at_end() const override { return ended || (end_is_waiting && keys.empty()); }
  bool is_terminal() const override { return terminal; }
  std::deque<int> keys;
  std::deque<std::string> lines;
  bool ended = false;    // the input has ended for good (a hang-up)
  bool terminal = true;  // false: keys from a file or a pipe
  long passes = 0;
  std::vector<std::pair<int, short>> waits_beside;  // descriptor and events of each wait_key_or
  int exhausted = 0;
  bool end_is_waiting = false;
};

// Collects everything written; native text is marked so tests can tell it apart.
class RecordingConsole : public Console {
 public:
  void write(std::string_view s) override { text.append(s); }
  void write_native(std::string_view s) override { text.append(s); }
  void flush() override {
    ++flushes;
    frames.push_back(text.substr(flushed));
    flushed = text.size();
  }
  std::string take() {
    std::string t;
    t.swap(text);
    flushed = 0;
    frames.clear();
    return t;
  }
  bool is_terminal() const override { return terminal; }
  std::string text;
  bool terminal = true;  // false: the screen goes to a file or a pipe
  int flushes = 0;
  // What each flush sent: the output of one key, as the terminal would get it in one write.
  std::vector<std::string> frames;
  size_t flushed = 0;
};

// A clock that moves one second on every reading, so pauses end.
class SteppingClock : public Clock {
 public:
  std::time_t now() override { return t++; }
  std::time_t t = 1000;
};

}  // namespace hapto::test

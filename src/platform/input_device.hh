#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace hapto {

// A dot key's press or release on the keyboard's input device, as the character the terminal
// gives for that key on a US or Japanese layout ('f', 'd', 's', 'j', 'k', 'l', ' ').
struct DotKeyEvent {
  uint8_t character = 0;
  bool press = false;
};

// The kernel's input event records (struct input_event) turned into dot key events. Pure, so a
// recorded stream runs through it in tests: feed the bytes as they were read; a record split
// across reads waits for its rest. Repeats are dropped; a lost stretch (the kernel's buffer ran
// over) releases every key held, so no chord waits for a release that was lost.
class InputEventStream {
 public:
  void feed(const uint8_t* data, size_t n);
  bool next(DotKeyEvent* key);
  // True while a dot key is down.
  bool any_held() const { return held_ != 0; }

 private:
  void take_record(const uint8_t* record);
  void push(uint8_t character, bool press);

  std::vector<uint8_t> partial_;
  std::deque<DotKeyEvent> out_;
  uint8_t held_ = 0;  // bit per dot key, in the order of kDotKeys
};

// The console keyboard's input device (/dev/input/event*), read beside the terminal for the
// dot keys' releases. Opened read-only and non-blocking; never grabbed, so the terminal still
// gets every key.
class InputDevice {
 public:
  enum class Opened { kOpen, kRefused, kNoKeyboard };
  InputDevice() = default;
  ~InputDevice();
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  // The first event device under dir that has the dot keys. kRefused: one exists, but
  // reading it is not allowed (the user is not in the input group).
  Opened open_keyboard(const std::string& dir = "/dev/input");
  // A given file or device, with no check that it is a keyboard (a recorded stream).
  bool open_path(const std::string& path);
  void close();
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Reads what is waiting, never waits; false when the device is gone (it is then closed).
  bool read_waiting();
  bool next(DotKeyEvent* key) { return stream_.next(key); }
  bool any_held() const { return stream_.any_held(); }

 private:
  int fd_ = -1;
  std::string path_;
  InputEventStream stream_;
};

}  // namespace hapto

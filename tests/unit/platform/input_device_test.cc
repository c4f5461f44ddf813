#include "platform/input_device.hh"

#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace hapto {
namespace {

// A recorded stream as the console keyboard's device gives it: a scan code, the key, a report
// end, for every change.
struct Recorder {
  std::vector<uint8_t> bytes;
  long usec = 0;
  void record(uint16_t type, uint16_t code, int32_t value) {
    input_event ev{};
    usec += 1000;
    ev.time.tv_sec = usec / 1000000;
    ev.time.tv_usec = usec % 1000000;
    ev.type = type;
    ev.code = code;
    ev.value = value;
    const auto* p = reinterpret_cast<const uint8_t*>(&ev);
    bytes.insert(bytes.end(), p, p + sizeof ev);
  }
  void key(uint16_t code, int32_t value) {
    record(EV_MSC, MSC_SCAN, 0x70000 + code);
    record(EV_KEY, code, value);
    record(EV_SYN, SYN_REPORT, 0);
  }
};

std::string drain(InputEventStream& s) {
  std::string out;
  for (DotKeyEvent k; s.next(&k);) {
    out += k.press ? '+' : '-';
    out += static_cast<char>(k.character);
  }
  return out;
}

// f down, d down, d repeats, f up, an Enter on the way (no dot key), d up; then the space bar.
Recorder chord_then_space() {
  Recorder r;
  r.key(KEY_F, 1);
  r.key(KEY_D, 1);
  r.key(KEY_D, 2);
  r.key(KEY_D, 2);
  r.key(KEY_F, 0);
  r.key(KEY_ENTER, 1);
  r.key(KEY_ENTER, 0);
  r.key(KEY_D, 0);
  r.key(KEY_SPACE, 1);
  r.key(KEY_SPACE, 0);
  return r;
}

TEST(InputEventStream, DotKeysPressedAndReleasedInAnyChunks) {
  const Recorder r = chord_then_space();
  for (size_t chunk : {r.bytes.size(), size_t{1}, size_t{7}, sizeof(input_event) + 5}) {
    SCOPED_TRACE(chunk);
    InputEventStream s;
    for (size_t at = 0; at < r.bytes.size(); at += chunk) {
      s.feed(r.bytes.data() + at, std::min(chunk, r.bytes.size() - at));
      if (at + chunk == sizeof(input_event) * 6) {
        EXPECT_TRUE(s.any_held());  // f and d down
      }
    }
    EXPECT_EQ(drain(s), "+f+d-f-d+ - ");
    EXPECT_FALSE(s.any_held());
  }
}

TEST(InputEventStream, ALostStretchReleasesTheHeldKeys) {
  Recorder r;
  r.key(KEY_J, 1);
  r.key(KEY_K, 1);
  r.record(EV_SYN, SYN_DROPPED, 0);
  InputEventStream s;
  s.feed(r.bytes.data(), r.bytes.size());
  EXPECT_EQ(drain(s), "+j+k-j-k");
  EXPECT_FALSE(s.any_held());
}

TEST(InputDevice, ARecordedFileIsReadLikeTheDevice) {
  char path[] = "/tmp/hapto-input-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const Recorder r = chord_then_space();
  ASSERT_EQ(write(fd, r.bytes.data(), r.bytes.size()), static_cast<ssize_t>(r.bytes.size()));
  close(fd);
  InputDevice dev;
  ASSERT_TRUE(dev.open_path(path));
  EXPECT_TRUE(dev.read_waiting());
  std::string got;
  for (DotKeyEvent k; dev.next(&k);) got += static_cast<char>(k.press ? k.character : '-');
  EXPECT_EQ(got, "fd-- -");
  unlink(path);
}

TEST(InputDevice, NoDeviceDirectoryIsNoKeyboard) {
  InputDevice dev;
  EXPECT_EQ(dev.open_keyboard("/nonexistent-input"), InputDevice::Opened::kNoKeyboard);
  EXPECT_FALSE(dev.is_open());
}

// As an ordinary user without the input group an event device cannot be opened: that is a
// refusal, said once, not "no keyboard". Root opens anything, so only a non-root run sees it.
TEST(InputDevice, AnUnreadableDeviceIsARefusal) {
  char dir[] = "/tmp/hapto-inputdir-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string dev_path = std::string(dir) + "/event0";
  std::FILE* f = std::fopen(dev_path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  chmod(dev_path.c_str(), 0);
  InputDevice dev;
  const InputDevice::Opened got = dev.open_keyboard(dir);
  if (geteuid() == 0) {
    EXPECT_EQ(got, InputDevice::Opened::kNoKeyboard);  // opened, but a file has no keys
  } else {
    EXPECT_EQ(got, InputDevice::Opened::kRefused);
  }
  unlink(dev_path.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace hapto

#include "platform/input_device.hh"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hapto {
namespace {

struct DotKey {
  uint16_t code;
  uint8_t character;
};
constexpr DotKey kDotKeys[] = {{KEY_F, 'f'}, {KEY_D, 'd'}, {KEY_S, 's'},    {KEY_J, 'j'},
                               {KEY_K, 'k'}, {KEY_L, 'l'}, {KEY_SPACE, ' '}};

bool has_bit(const unsigned long* bits, unsigned bit) {
  constexpr unsigned kPer = sizeof(unsigned long) * 8;
  return (bits[bit / kPer] >> (bit % kPer)) & 1UL;
}

// True when the device reports every dot key.
bool is_keyboard(int fd) {
  unsigned long bits[KEY_MAX / (sizeof(unsigned long) * 8) + 1] = {};
  if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof bits), bits) < 0) return false;
  return std::all_of(std::begin(kDotKeys), std::end(kDotKeys),
                     [&](const DotKey& k) { return has_bit(bits, k.code); });
}

}  // namespace

void InputEventStream::feed(const uint8_t* data, size_t n) {
  constexpr size_t kRecord = sizeof(input_event);
  partial_.insert(partial_.end(), data, data + n);
  size_t at = 0;
  for (; at + kRecord <= partial_.size(); at += kRecord) take_record(partial_.data() + at);
  partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(at));
}

void InputEventStream::take_record(const uint8_t* record) {
  input_event ev;
  std::memcpy(&ev, record, sizeof ev);
  if (ev.type == EV_SYN && ev.code == SYN_DROPPED) {
    for (size_t i = 0; i < std::size(kDotKeys); ++i) {
      if (held_ & (1u << i)) push(kDotKeys[i].character, false);
    }
    return;
  }
  if (ev.type != EV_KEY || ev.value == 2) return;  // not a key, or a repeat
  for (const DotKey& k : kDotKeys) {
    if (k.code == ev.code) push(k.character, ev.value != 0);
  }
}

void InputEventStream::push(uint8_t character, bool press) {
  for (size_t i = 0; i < std::size(kDotKeys); ++i) {
    if (kDotKeys[i].character != character) continue;
    const uint8_t bit = static_cast<uint8_t>(1u << i);
    held_ = press ? static_cast<uint8_t>(held_ | bit) : static_cast<uint8_t>(held_ & ~bit);
  }
  out_.push_back({character, press});
}

bool InputEventStream::next(DotKeyEvent* key) {
  if (out_.empty()) return false;
  *key = out_.front();
  out_.pop_front();
  return true;
}

InputDevice::~InputDevice() {
  close();
}

void InputDevice::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool InputDevice::open_path(const std::string& path) {
  close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  path_ = path;
  return fd_ >= 0;
}

InputDevice::Opened InputDevice::open_keyboard(const std::string& dir) {
  close();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return Opened::kNoKeyboard;
  std::vector<std::string> names;
  while (const dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, "event", 5) == 0) names.emplace_back(e->d_name);
  }
  closedir(d);
  // event2 before event10: the kernel numbers devices as it finds them.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  bool refused = false;
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      refused = refused || errno == EACCES || errno == EPERM;
      continue;
    }
    if (is_keyboard(fd)) {
      fd_ = fd;
      path_ = path;
      return Opened::kOpen;
    }
    ::close(fd);
  }
  return refused ? Opened::kRefused : Opened::kNoKeyboard;
}

bool InputDevice::read_waiting() {
  if (fd_ < 0) return false;
  uint8_t buf[sizeof(input_event) * 32];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      stream_.feed(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n == 0) return true;  // a recorded file at its end
    close();                  // unplugged: ENODEV
    return false;
  }
}

}  // namespace hapto

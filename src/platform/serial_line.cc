#include "platform/serial_line.hh"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace hapto {
namespace {

// The speeds a port configuration can name; a baud rate outside it has no termios value.
bool speed_value(int baud, speed_t& out) {
  static constexpr struct {
    int baud;
    speed_t value;
  } kSpeeds[] = {{75, B75},       {150, B150},     {300, B300},     {600, B600},
                 {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                 {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  for (const auto& s : kSpeeds) {
    if (s.baud == baud) {
      out = s.value;
      return true;
    }
  }
  return false;
}

class PosixSerialLine final : public SerialLine {
 public:
  explicit PosixSerialLine(int fd) : fd_(fd) {}
  ~PosixSerialLine() override { ::close(fd_); }
  PosixSerialLine(const PosixSerialLine&) = delete;
  PosixSerialLine& operator=(const PosixSerialLine&) = delete;

  size_t read_some(uint8_t* out, size_t n) override {
    for (;;) {
      ssize_t got = ::read(fd_, out, n);
      if (got > 0) return static_cast<size_t>(got);
      if (got < 0 && errno == EINTR) continue;
      // 0 is nothing waiting (no minimum count is set); an error other than that is a device
      // that went away (a pseudo-terminal whose master closed gives EIO, a pulled adapter
      // ENODEV).
      if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) gone_ = true;
      return 0;
    }
  }

  int descriptor() const override { return fd_; }

  bool gone() override {
    if (gone_) return true;
    // A hang-up is seen only in a poll: a hung-up terminal reads as nothing waiting.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) gone_ = true;
    return gone_;
  }

  size_t write_some(const uint8_t* bytes, size_t n) override {
    for (;;) {
      ssize_t put = ::write(fd_, bytes, n);
      if (put >= 0) return static_cast<size_t>(put);
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) gone_ = true;
      return 0;
    }
  }

 private:
  int fd_;
  bool gone_ = false;
};

}  // namespace

std::unique_ptr<SerialLine> open_serial_device(const std::string& path, int baud,
                                               uint8_t line_control) {
  speed_t speed;
  if (!speed_value(baud, speed)) return nullptr;
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return nullptr;
  }
  ::cfmakeraw(&t);
  // Bytes pass untouched both ways: no echo, no line editing, no signals, no translation.
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  t.c_iflag |= IGNBRK;
  // No flow control of any kind; the modem lines are not waited for.
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSIZE | CSTOPB | PARENB | PARODD);
  t.c_cflag |= CLOCAL | CREAD;
  // The line control byte as the UART reads it: bits 0-1 word length 5-8, bit 2 two stop
  // bits, bit 3 parity on, bit 4 even parity.
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[line_control & 0x03];
  if (line_control & 0x04) t.c_cflag |= CSTOPB;
  if (line_control & 0x08) {
    t.c_cflag |= PARENB;
    if (!(line_control & 0x10)) t.c_cflag |= PARODD;
  }
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0 ||
      ::tcsetattr(fd, TCSANOW, &t) != 0) {
    ::close(fd);
    return nullptr;
  }
  // DTR and RTS on. A pseudo-terminal has no modem lines and refuses: that is no error.
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)::ioctl(fd, TIOCMBIS, &lines);
  ::tcflush(fd, TCIOFLUSH);
  return std::make_unique<PosixSerialLine>(fd);
}

}  // namespace hapto

#include "braille/brlapi_display.hh"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#define BRLAPI_NO_DEPRECATED
#define BRLAPI_NO_SINGLE_SESSION
#include <brlapi.h>

namespace hapto {
namespace {

// Device cell byte bits of dots 1 to 8.
constexpr uint8_t kDeviceBits[8] = {0x80, 0x40, 0x20, 0x08, 0x04, 0x02, 0x10, 0x01};
constexpr uint8_t kDeviceDot8 = 0x01;  // the dot 8 key alone: the space

brlapi_handle_t* as_handle(void* h) {
  return static_cast<brlapi_handle_t*>(h);
}

// The serial display's codes of the keys the server passes on (see device_link.cc).
struct KeyEntry {
  brlapi_keyCode_t code;
  DisplayInput input;
};
using K = DisplayInput::Kind;
constexpr KeyEntry kCommandKeys[] = {
    {BRLAPI_KEY_CMD_LNUP, {K::kCursor, 0x01}},
    {BRLAPI_KEY_CMD_LNDN, {K::kCursor, 0x02}},
    {BRLAPI_KEY_CMD_FWINLT, {K::kFunction, 0x01}},
    {BRLAPI_KEY_CMD_FWINRT, {K::kFunction, 0x02}},
};
constexpr KeyEntry kSymKeys[] = {
    {BRLAPI_KEY_SYM_LINEFEED, {K::kEditing, 0x40}}, {BRLAPI_KEY_SYM_BACKSPACE, {K::kEditing, 0x04}},
    {BRLAPI_KEY_SYM_DELETE, {K::kEditing, 0x08}},   {BRLAPI_KEY_SYM_TAB, {K::kEditing, 0x02}},
    {BRLAPI_KEY_SYM_ESCAPE, {K::kEditing, 0x01}},   {BRLAPI_KEY_SYM_UP, {K::kCursor, 0x01}},
    {BRLAPI_KEY_SYM_DOWN, {K::kCursor, 0x02}},      {BRLAPI_KEY_SYM_LEFT, {K::kCursor, 0x04}},
    {BRLAPI_KEY_SYM_RIGHT, {K::kCursor, 0x08}},     {BRLAPI_KEY_SYM_HOME, {K::kCursor, 0x05}},
    {BRLAPI_KEY_SYM_END, {K::kCursor, 0x06}},       {BRLAPI_KEY_SYM_PAGE_UP, {K::kCursor, 0x09}},
    {BRLAPI_KEY_SYM_PAGE_DOWN, {K::kCursor, 0x0A}},
};

// The library's default handler aborts the program; a broken link must not cost the user's
// work, so errors are left to the calls, which report them.
void BRLAPI_STDCALL ignore_exception(brlapi_handle_t*, int, brlapi_packetType_t, const void*,
                                     size_t) {}

bool interrupted() {
  return brlapi_errno == BRLAPI_ERROR_LIBCERR && brlapi_libcerrno == EINTR;
}

// Calls f until a signal no longer interrupts it.
template <typename F>
int retry(F f) {
  int r;
  do {
    r = f();
  } while (r < 0 && interrupted());
  return r;
}

// Whether the server has ended the connection on fd: a hang-up, or the end of the stream where
// a packet would be. The library notices neither until it next writes.
bool connection_ended(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  char c;
  const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

uint8_t brlapi_dots_of_device_byte(uint8_t b) {
  uint8_t dots = 0;
  for (int dot = 0; dot < 8; ++dot) {
    if (b & kDeviceBits[dot]) dots = static_cast<uint8_t>(dots | (1 << dot));
  }
  return dots;
}

uint8_t device_byte_of_brlapi_dots(uint8_t dots) {
  uint8_t b = 0;
  for (int dot = 0; dot < 8; ++dot) {
    if (dots & (1 << dot)) b = static_cast<uint8_t>(b | kDeviceBits[dot]);
  }
  return b;
}

std::optional<DisplayInput> brlapi_key_input(uint64_t code) {
  const brlapi_keyCode_t type = code & BRLAPI_KEY_TYPE_MASK;
  if (type == BRLAPI_KEY_TYPE_SYM) {
    // A key with modifiers is not one of ours: it stays the screen reader's.
    if (code & BRLAPI_KEY_FLAGS_MASK) return std::nullopt;
    for (const KeyEntry& e : kSymKeys) {
      if (e.code == (code & BRLAPI_KEY_CODE_MASK)) return e.input;
    }
    return std::nullopt;
  }
  if (type != BRLAPI_KEY_TYPE_CMD) return std::nullopt;
  const brlapi_keyCode_t block = code & BRLAPI_KEY_CMD_BLK_MASK;
  const unsigned arg = static_cast<unsigned>(code & BRLAPI_KEY_CMD_ARG_MASK);
  if (block == BRLAPI_KEY_CMD_ROUTE) {
    // The server counts cells from 0, the serial display from 1.
    if (arg >= static_cast<unsigned>(BrlapiDisplay::kMaxCells)) return std::nullopt;
    return DisplayInput{K::kRouting, static_cast<uint8_t>(arg + 1)};
  }
  if (block == BRLAPI_KEY_CMD_PASSDOTS) {
    // The space bar is the dot 8 key: alone it is the space that ends a chord.
    uint8_t b = device_byte_of_brlapi_dots(static_cast<uint8_t>(arg & 0xFF));
    if (arg & BRLAPI_DOTC) b = static_cast<uint8_t>(b | kDeviceDot8);
    if (b == 0) return std::nullopt;
    return DisplayInput{K::kDots, b};
  }
  const brlapi_keyCode_t command = code & (BRLAPI_KEY_CMD_BLK_MASK | BRLAPI_KEY_CMD_ARG_MASK);
  for (const KeyEntry& e : kCommandKeys) {
    if (e.code == command) return e.input;
  }
  return std::nullopt;
}

std::string brlapi_host(std::string_view device) {
  return device.size() > 7 ? std::string(device.substr(7)) : std::string();
}

BrlapiDisplay::~BrlapiDisplay() {
  close();
}

int BrlapiDisplay::open() {
  if (handle_) return 0;
  auto* h = static_cast<brlapi_handle_t*>(std::malloc(brlapi_getHandleSize()));
  if (!h) return kConnectFailed;
  const std::string host = brlapi_host(options_.device);
  brlapi_connectionSettings_t settings = {nullptr, host.empty() ? nullptr : host.c_str()};
  const int fd = retry([&] { return brlapi__openConnection(h, &settings, nullptr); });
  if (fd < 0) {
    std::free(h);
    return kConnectFailed;
  }
  brlapi__setExceptionHandler(h, ignore_exception);
  handle_ = h;
  lost_ = false;
  fd_ = fd;
  unsigned int x = 0, y = 0;
  if (retry([&] { return brlapi__getDisplaySize(h, &x, &y); }) < 0 || x == 0) {
    close();
    return kNoDisplay;
  }
  cells_ = static_cast<int>(std::min<unsigned>(x, kMaxCells));
  // The terminal we run on; over SSH the server cannot tell it, so the root of its tree.
  int r = retry([&] { return brlapi__enterTtyMode(h, BRLAPI_TTY_DEFAULT, nullptr); });
  if (r < 0 && brlapi_errno == BRLAPI_ERROR_UNKNOWNTTY) {
    r = retry([&] { return brlapi__enterTtyModeWithPath(h, nullptr, 0, nullptr); });
  }
  if (r < 0) {
    close();
    return kTtyRefused;
  }
  tty_mode_ = true;
  // Braille keys come as dots, not as the characters of the server's text table. An older
  // server without the setting still passes the dots of the chords it does not know.
  brlapi_param_retainDots_t retain = 1;
  retry([&] {
    return brlapi__setParameter(h, BRLAPI_PARAM_RETAIN_DOTS, 0, BRLAPI_PARAMF_LOCAL, &retain,
                                sizeof retain);
  });
  // Only the keys we use; the others stay the screen reader's.
  const brlapi_keyCode_t blocks[] = {BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_ROUTE,
                                     BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_PASSDOTS};
  std::vector<brlapi_keyCode_t> commands, syms;
  for (const KeyEntry& e : kCommandKeys) commands.push_back(BRLAPI_KEY_TYPE_CMD | e.code);
  for (const KeyEntry& e : kSymKeys) syms.push_back(BRLAPI_KEY_TYPE_SYM | e.code);
  retry([&] { return brlapi__ignoreAllKeys(h); });
  retry([&] { return brlapi__acceptKeys(h, brlapi_rangeType_command, blocks, std::size(blocks)); });
  retry([&] {
    return brlapi__acceptKeys(h, brlapi_rangeType_key, commands.data(),
                              static_cast<unsigned>(commands.size()));
  });
  retry([&] {
    return brlapi__acceptKeys(h, brlapi_rangeType_code, syms.data(),
                              static_cast<unsigned>(syms.size()));
  });
  pending_.reset();
  shown_.clear();
  return 0;
}

void BrlapiDisplay::close() {
  lost_ = false;
  if (!handle_) return;
  brlapi_handle_t* h = as_handle(handle_);
  if (tty_mode_) retry([&] { return brlapi__leaveTtyMode(h); });
  brlapi__closeConnection(h);
  std::free(h);
  handle_ = nullptr;
  fd_ = -1;
  tty_mode_ = false;
  pending_.reset();
  shown_.clear();
}

void BrlapiDisplay::lose() {
  // Nothing more goes over the connection: leaving tty mode would only fail.
  tty_mode_ = false;
  close();
  lost_ = true;
}

bool BrlapiDisplay::check_connection() {
  if (!handle_) return false;
  if (!connection_ended(fd_)) return true;
  lose();
  return false;
}

BrailleDisplay::Wakeup BrlapiDisplay::wakeup() {
  return check_connection() ? Wakeup{fd_, false} : Wakeup{};
}

void BrlapiDisplay::send(std::vector<uint8_t> dots) {
  if (dots == shown_) return;
  // Blanks with our dots over them: a blank is no dots in every text table.
  const std::string blanks(dots.size(), ' ');
  brlapi_writeArguments_t wa = BRLAPI_WRITEARGUMENTS_INITIALIZER;
  wa.regionBegin = 1;
  wa.regionSize = static_cast<int>(dots.size());
  wa.text = blanks.c_str();
  wa.textSize = static_cast<int>(blanks.size());
  wa.orMask = dots.data();
  wa.cursor = BRLAPI_CURSOR_OFF;  // the cursor mark is ours, in the dots
  if (retry([&] { return brlapi__write(as_handle(handle_), &wa); }) < 0) {
    lose();
    return;
  }
  shown_ = std::move(dots);
}

void BrlapiDisplay::write_line(std::span<const uint8_t> cells, int cursor, bool mark_end) {
  if (!handle_) return;
  std::vector<uint8_t> dots(static_cast<size_t>(cells_), 0);
  for (size_t i = 0; i < dots.size() && i < cells.size(); ++i) {
    dots[i] = brlapi_dots_of_device_byte(cells[i]);
  }
  if (cursor >= 0 && cursor < cells_) {
    // All eight dots say that the cursor has reached the line width.
    uint8_t& c = dots[static_cast<size_t>(cursor)];
    c = mark_end ? 0xFF : static_cast<uint8_t>(c | kCursorDots);
  }
  send(std::move(dots));
}

void BrlapiDisplay::show_guide(std::span<const uint8_t> cells) {
  if (!handle_) return;
  std::vector<uint8_t> dots(static_cast<size_t>(cells_), 0);
  for (size_t i = 0; i < dots.size() && i < cells.size(); ++i) {
    dots[i] = brlapi_dots_of_device_byte(cells[i]);
  }
  send(std::move(dots));
}

bool BrlapiDisplay::fetch() {
  if (pending_) return true;
  while (check_connection()) {
    // Without a wait: the library first gives the keys it kept while it waited for a reply,
    // then polls the connection's descriptor, so an idle editor stays idle.
    brlapi_keyCode_t code = 0;
    const int r = retry([&] { return brlapi__readKey(as_handle(handle_), 0, &code); });
    if (r < 0) {
      lose();
      return false;
    }
    if (r == 0) return false;
    pending_ = brlapi_key_input(code);
    if (pending_) return true;
  }
  return false;
}

std::optional<DisplayInput> BrlapiDisplay::read_input() {
  fetch();
  std::optional<DisplayInput> in = pending_;
  pending_.reset();
  return in;
}

bool BrlapiDisplay::input_waiting() {
  return fetch();
}

void BrlapiDisplay::drain_input() {
  pending_.reset();
  while (fetch()) pending_.reset();
}

}  // namespace hapto

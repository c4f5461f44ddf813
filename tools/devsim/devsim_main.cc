// A braille display on a pseudo-terminal, for trying the editor without a display and for
// tests: it shows what the editor sends and sends the display's packets.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "common/constants.hh"
#include "display_model.hh"
#include "platform/terminal.hh"
#include "platform/terminal_keyboard.hh"

namespace {

using devsim::Bytes;
using devsim::DisplayModel;

struct Options {
  int cells = 46;
  std::string link;  // a symbolic link to the pseudo-terminal, for a fixed name in settings
};

void usage() {
  std::fprintf(stderr,
               "usage: devsim [-z CELLS] [-l LINK]\n"
               "  Opens a pseudo-terminal and acts as a braille display on it; the editor's\n"
               "  option line \"-c\" names the device it prints (or LINK).\n"
               "  -z CELLS  cells after a 5-byte line header (default 46)\n"
               "  -l LINK   also make LINK a symbolic link to the device\n"
               "  With a terminal on standard input it runs interactively; otherwise it reads\n"
               "  one command per line and prints every display line it is sent.\n");
}

// Accepts flags in any order; a later one overrides an earlier one. A flag in last place has no
// value and falls to the final else, which refuses it like an unknown word. Text such as "-z abc"
// is refused too, because atoi makes it 0 and the range check passes 1 to 255.
bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-z" && i + 1 < argc) {
      o.cells = std::atoi(argv[++i]);
    } else if (a == "-l" && i + 1 < argc) {
      o.link = argv[++i];
    } else {
      return false;
    }
  }
  return o.cells > 0 && o.cells < 256;
}

// The master side of a fresh pseudo-terminal; the slave stays open here as well, raw, so it
// lives on while the editor closes and reopens it.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string name;
};

// The slave can be opened only after grantpt and unlockpt have succeeded on the master, so the
// order is fixed.
bool open_pty(Pty& p) {
  p.master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (p.master < 0 || ::grantpt(p.master) != 0 || ::unlockpt(p.master) != 0) return false;
  const char* n = ::ptsname(p.master);
  if (n == nullptr) return false;
  // ptsname returns a buffer that a later call may overwrite, so the name is copied at once.
  p.name = n;
  p.slave = ::open(n, O_RDWR | O_NOCTTY);
  if (p.slave < 0) return false;
  // In the default line mode the pseudo-terminal would echo packets back, translate line ends and
  // hold bytes until a newline; raw mode passes binary data unchanged.
  termios t{};
  ::tcgetattr(p.slave, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(p.slave, TCSANOW, &t);
  ::fcntl(p.master, F_SETFL, ::fcntl(p.master, F_GETFL) | O_NONBLOCK);
  return true;
}

// Returns only when the whole packet is accepted. A write may take part of it, so at moves on by
// the count taken: 3 of 8 bytes leaves 5 for the next turn.
void send(const Pty& p, const Bytes& b) {
  size_t at = 0;
  while (at < b.size()) {
    ssize_t n = ::write(p.master, b.data() + at, b.size() - at);
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else {
      // The master is non-blocking, so a full buffer makes write fail. Polling up to 10 ms for
      // room keeps the retry from spinning.
      pollfd w{p.master, POLLOUT, 0};
      ::poll(&w, 1, 10);
    }
  }
}

// Reads what the editor sent; the model's events.
std::vector<DisplayModel::Event> receive(const Pty& p, DisplayModel& model) {
  std::vector<DisplayModel::Event> all;
  uint8_t buf[512];
  for (;;) {
    ssize_t n = ::read(p.master, buf, sizeof buf);
    // With nothing left to read, the non-blocking master returns -1 here, which ends the loop
    // without stalling the key handling.
    if (n <= 0) break;
    auto e = model.feed(buf, static_cast<size_t>(n));
    all.insert(all.end(), e.begin(), e.end());
  }
  return all;
}

// With variant 1, cursor 3 and the end mark set, the line starts "display v1 cursor=3 end=1 " and
// the cell text follows.
std::string state_line(const DisplayModel& m) {
  return "display v" + std::to_string(m.variant()) + " cursor=" + std::to_string(m.cursor()) +
         " end=" + (m.end_mark() ? "1 " : "0 ") + m.text(false);
}

// ---- scripted: commands in, display lines out ----

int run_script(const Pty& p, DisplayModel& model) {
  // Flushed at once, so that a program reading this through a pipe learns the device name before
  // the loop blocks in poll.
  std::cout << "pty " << p.name << std::endl;
  std::string input;
  bool input_open = true;
  long wait_until = 0;
  // The steady clock does not jump when the system time is set, so a wait keeps its length.
  auto now_ms = [] {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
  };
  for (;;) {
    pollfd fds[2] = {{p.master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const bool waiting = wait_until > now_ms();
    // During a wait only the master is polled, so display lines still print while commands are
    // held back. Once input has ended, standard input stays out as well, since it would report its
    // end again without pause.
    const int nfds = input_open && !waiting ? 2 : 1;
    // With input open and no wait running, -1 sleeps until one of the two has something. After the
    // end of input, 200 ms bounds the last round.
    int timeout = waiting ? static_cast<int>(wait_until - now_ms()) : (input_open ? -1 : 200);
    ::poll(fds, static_cast<nfds_t>(nfds), timeout);
    if (fds[0].revents & POLLIN) {
      uint8_t buf[512];
      ssize_t n;
      while ((n = ::read(p.master, buf, sizeof buf)) > 0) {
        // One state line per packet, so a test sees every line, also one drawn over at once.
        for (ssize_t i = 0; i < n; ++i) {
          if (!model.feed(buf + i, 1).empty()) std::cout << state_line(model) << "\n";
        }
      }
      std::cout.flush();
    }
    if (!input_open) return 0;  // the last output has had its chance to arrive
    // A pipe whose writer has closed may report POLLHUP without POLLIN, so both lead to the read
    // that finds the end.
    if (nfds < 2 || !(fds[1].revents & (POLLIN | POLLHUP))) continue;
    char buf[512];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      input_open = false;
      continue;
    }
    // A read can stop in the middle of a line. After "state\nwa" the first command runs and "wa"
    // stays here until the rest arrives.
    input.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = input.find('\n')) != std::string::npos && wait_until <= now_ms()) {
      std::string line = input.substr(0, nl);
      input.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      if (line == "quit") return 0;
      if (line == "state") {
        std::cout << state_line(model) << std::endl;
        continue;
      }
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // For "wait 250" atol skips the blank and gives 250 ms.
      if (line.rfind("wait", 0) == 0) {
        wait_until = now_ms() + std::atol(line.c_str() + 4);
        continue;
      }
      std::string error;
      if (auto packet = devsim::packet_of_command(line, &error)) {
        send(p, *packet);
        std::cout << "sent " << line << std::endl;
      } else {
        std::cout << "error " << error << std::endl;
      }
    }
  }
}

// ---- interactive: the display drawn on the terminal, keys as the display's keys ----

void draw(const Pty& p, const DisplayModel& m, uint8_t chord, const std::string& last) {
  // The screen is cleared and drawn whole each time. Lines end in \r\n because a raw terminal does
  // not return to the left margin on a newline alone.
  std::string s = "\x1b[H\x1b[2J";
  s += "devsim: braille display on " + p.name + "\r\n\r\n  ";
  const auto& cells = m.cells();
  for (size_t c = 0; c < cells.size(); ++c) {
    // The cursor's cell is shown in reverse video; a cursor outside the cells, such as a negative
    // one, marks none.
    const bool at = static_cast<int>(c) == m.cursor();
    if (at) s += "\x1b[7m";
    s += devsim::unicode_cell(cells[c]);
    if (at) s += "\x1b[0m";
  }
  s += std::string("\r\n\r\n  header variant ") + std::to_string(m.variant()) +
       (m.end_mark() ? ", at the line width" : "") + "\r\n";
  s += "  chord: " + devsim::unicode_cell(chord) + "   last sent: " + last + "\r\n\r\n";
  s += "  f d s j k l: dots 1-6, g: dot 7, h: dot 8, Space: send the chord\r\n"
       "  F1-F6: function keys    [ ]: scroll left, right    1-9 0: routing keys 1-10\r\n"
       "  arrows Home End PgUp PgDn: cursor keys    /: position report    *: star\r\n"
       "  Enter Tab Backspace Del Ins Esc: editing keys    Ctrl+X: quit\r\n";
  ssize_t w = ::write(STDOUT_FILENO, s.data(), s.size());
  (void)w;
}

int run_interactive(const Pty& p, DisplayModel& model) {
  hapto::Terminal terminal;
  terminal.enter_raw();
  hapto::TerminalKeyboard kbd(terminal, nullptr);
  uint8_t chord = 0;
  std::string last = "-";
  draw(p, model, chord, last);
  for (;;) {
    if (!receive(p, model).empty()) draw(p, model, chord, last);
    // Without a key the loop goes back to the pseudo-terminal, so what the editor sends is drawn
    // even while nobody types.
    if (!kbd.wait_key(20)) continue;
    int k = kbd.read_byte();
    std::string command;
    if (k == 0) {
      namespace scan = hapto::scan;
      // A key that has no character arrives as 0 and then a scan code. The second byte is read
      // even for keys not handled below, or it would be taken for a typed character next time.
      const int code = kbd.read_byte();
      switch (code) {
        case scan::kF1:
          command = "fn F1";
          break;
        case scan::kF2:
          command = "fn F2";
          break;
        case scan::kF3:
          command = "fn F3";
          break;
        case scan::kF4:
          command = "fn F4";
          break;
        case scan::kF5:
          command = "fn F5";
          break;
        case scan::kF6:
          command = "fn F6";
          break;
        case scan::kUp:
          command = "cursor up";
          break;
        case scan::kDown:
          command = "cursor down";
          break;
        case scan::kLeft:
          command = "cursor left";
          break;
        case scan::kRight:
          command = "cursor right";
          break;
        case scan::kHome:
          command = "cursor home";
          break;
        case scan::kEnd:
          command = "cursor end";
          break;
        case scan::kPgUp:
          command = "cursor pgup";
          break;
        case scan::kPgDn:
          command = "cursor pgdn";
          break;
        case scan::kDel:
          command = "edit del";
          break;
        case scan::kCtrlDel:
          command = "edit ctrldel";
          break;
        case scan::kIns:
          command = "edit ins";
          break;
        default:
          break;
      }
    } else if (k == 0x18) {
      // Ctrl+X. No switch encloses this break, so it leaves the key loop and reaches the
      // terminal's restore.
      break;
    } else {
      static const std::string kDotKeys = "fdsjklgh";
      const size_t dot = kDotKeys.find(static_cast<char>(k));
      if (dot != std::string::npos) {
        // Bits in the order of kDotKeys: the high half holds dots 1, 2, 3, 7 and the low half dots
        // 4, 5, 6, 8, from the top bit down. Pressing f and j gives 0x80 ^ 0x08 = 0x88; f again
        // takes dot 1 out and leaves 0x08.
        static constexpr uint8_t kBit[] = {0x80, 0x40, 0x20, 0x08, 0x04, 0x02, 0x10, 0x01};
        chord = static_cast<uint8_t>(chord ^ kBit[dot]);
      } else if (k == ' ' && chord != 0) {
        // The chord goes out directly, since it is a bit pattern and not a command word. Clearing
        // it starts the next cell empty; Space with no dots set sends nothing.
        send(p, devsim::braille_packet(chord));
        last = "braille keys " + devsim::unicode_cell(chord);
        chord = 0;
      } else if (k >= '0' && k <= '9') {
        command = "route " + std::to_string(k == '0' ? 10 : k - '0');
      } else {
        switch (k) {
          case '[':
            command = "scroll left";
            break;
          case ']':
            command = "scroll right";
            break;
          case '/':
            command = "cursor report";
            break;
          case '*':
            command = "cursor star";
            break;
          case 0x0D:
            command = "edit enter";
            break;
          case 0x09:
            command = "edit tab";
            break;
          case 0x08:
            command = "edit bs";
            break;
          case 0x1B:
            command = "edit esc";
            break;
          default:
            break;
        }
      }
    }
    if (!command.empty()) {
      // Keys use the same command words as the script. last changes only when a packet was made,
      // so the screen names what was really sent.
      if (auto packet = devsim::packet_of_command(command, nullptr)) {
        send(p, *packet);
        last = command;
      }
    }
    draw(p, model, chord, last);
  }
  ssize_t w = ::write(STDOUT_FILENO, "\x1b[H\x1b[2J", 7);
  (void)w;
  terminal.restore();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Help counts only as the sole argument and exits with 0; beside other arguments it is refused
  // below with 2. Failures to set up the device or link give 1.
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    usage();
    return 0;
  }
  if (!parse_options(argc, argv, o)) {
    usage();
    return 2;
  }
  Pty p;
  if (!open_pty(p)) {
    std::perror("devsim: pseudo-terminal");
    return 1;
  }
  // symlink fails when the name exists, so a link left by an earlier run is removed first.
  if (!o.link.empty()) {
    ::unlink(o.link.c_str());
    if (::symlink(p.name.c_str(), o.link.c_str()) != 0) {
      std::perror("devsim: link");
      return 1;
    }
  }
  DisplayModel model(o.cells);
  const int code = ::isatty(STDIN_FILENO) ? run_interactive(p, model) : run_script(p, model);
  if (!o.link.empty()) ::unlink(o.link.c_str());
  return code;
}

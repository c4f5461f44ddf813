#pragma once
#include <termios.h>
#include <unistd.h>

namespace hapto {

// The controlling terminal: its input and output descriptors and its modes. The state found
// at construction is put back on every way out: restore(), the destructor, exit(), and the
// fatal signals (SIGINT, SIGQUIT and the crash signals nobody else handles), which restore it
// and then die the default way. SIGTERM and SIGHUP are a hang-up instead: they are recorded
// (see hangup_signal()) so that the keyboard reports the end of input and the program winds
// down keeping the user's work; a second one, or a program that has not ended within
// kHangupGraceSeconds, restores the terminal and dies the default way. When the input is no
// terminal (a pipe or a file in tests) nothing is changed and the descriptors are used as they
// are.
inline constexpr unsigned kHangupGraceSeconds = 3;

// The hang-up signal received (SIGTERM or SIGHUP), 0 while none came.
int hangup_signal();
// A descriptor that becomes readable when a hang-up signal arrives (poll it beside the input,
// so no signal is missed between a check and the wait); -1 before a terminal was set up.
int hangup_fd();
// After the wind-down: dies of the recorded hang-up signal the default way, so the parent sees
// why the program ended. Returns at once when no hang-up came.
void die_of_hangup();

class Terminal {
 public:
  explicit Terminal(int in_fd = STDIN_FILENO, int out_fd = STDOUT_FILENO);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int in_fd() const { return in_fd_; }
  int out_fd() const { return out_fd_; }
  bool is_tty() const { return tty_; }

  // Keys one by one, no echo, no signals, no flow control, no CR translation; output
  // post-processing stays on so LF starts a new row at column 1. 0 = done, 1 = no terminal.
  int enter_raw();
  // Canonical input with echo and the terminal's line editing, for one typed line; with
  // escape_ends, Esc ends the line as Enter does.
  int enter_line(bool escape_ends = false);
  // The state found at construction. 0 = done, 1 = no terminal.
  int restore();
  // Normal state while a command runs; Ctrl+C then stops the command, not the editor.
  int suspend();
  int resume();
  // The keyboard protocol's flags: pushed (now, and again on every return to raw mode) or
  // popped. They are popped on every way out that restores the terminal (the line mode, a
  // suspension, restore(), exit, the fatal and stop signals) and pushed again after a stop.
  void set_key_events(bool on);

 private:
  int apply(const termios& t);

  int in_fd_;
  int out_fd_;
  bool tty_ = false;
  bool key_events_ = false;
  termios saved_{};
};

}  // namespace hapto

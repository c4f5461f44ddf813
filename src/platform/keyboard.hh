#pragma once
#include <string>

namespace hapto {

// The key source. Keys arrive in PC form: a character byte, or a 0 byte followed by the
// scan code of an extended key (see scan:: in common/constants.hh). Backspace arrives as 0x08.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key byte and returns it (0-255). At the end of input (terminal gone)
  // it returns 0x1B (ESC) so that every screen winds down the normal way.
  virtual int read_byte() = 0;
  // True when a key byte can be read without waiting.
  virtual bool key_waiting() = 0;
  // Waits at most timeout_ms (0 = no wait, negative = forever) for a key; true when one waits.
  // A polling pass calls it with 1.
  virtual bool wait_key(int timeout_ms) = 0;
  // Waits for a key as long as max_passes polling passes would (negative: with no limit) and
  // returns how many passes that stood for, at least 1 and at most max_passes; *key tells
  // whether a key waits. Without a clock to measure the wait this is one polling pass.
  virtual long wait_passes(long max_passes, bool* key) {
    (void)max_passes;
    *key = wait_key(1);
    return 1;
  }
  // Waits with no time-out for a key or for another descriptor beside the keyboard (a braille
  // display's) to have one of the poll events (POLLIN, POLLOUT; none: only a key ends the wait).
  // True when a key waits; false when fd is ready (or a resize came). A descriptor that has
  // hung up or failed is ready for good, so it gives one polling pass instead and a gone device
  // does not make the caller spin. Without a descriptor (fd < 0), or without a way to wait on
  // one, this is one polling pass.
  virtual bool wait_key_or(int fd, short events) {
    (void)fd;
    (void)events;
    return wait_key(1);
  }
  // Reads one typed line with echo and the terminal's own editing, at most max_chars
  // characters (the rest of a longer line is dropped); the line end is not kept.
  // The text is in the terminal's encoding. Returns the length.
  virtual int read_line(std::string& out, int max_chars) = 0;
  // While on, Esc also ends a typed line, which then reads as Esc alone (a prompt that Esc
  // gives up at once, without the Enter the terminal's line editing would want).
  virtual void escape_ends_line(bool on) { (void)on; }
  // True once the input has ended for good (the terminal is gone, or a hang-up): reads give
  // ESC, so loops that drain waiting keys must stop on this.
  virtual bool at_end() const { return false; }
  // False when the keys come from no terminal (a file or a pipe): the editor refuses to run.
  virtual bool is_terminal() const { return true; }
  // Puts the terminal into its normal state (for a command) and back.
  virtual void suspend() {}
  virtual void resume() {}
  // Asks the terminal for key events (its keyboard protocol), once; true when they are on.
  // Without an answer nothing changes.
  virtual bool start_key_events() { return false; }
  virtual void stop_key_events() {}
  virtual bool key_events() const { return false; }
  // While wanted (and key events are on), a character key's release is read as the extended
  // key scan::kKeyUp, and take_key_up() then gives its character (-1: none). Unwanted
  // releases are dropped when read and never count as waiting keys.
  virtual void want_key_ups(bool on) { (void)on; }
  virtual int take_key_up() { return -1; }
};

}  // namespace hapto

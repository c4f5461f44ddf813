#pragma once
#include <string>

#include "platform/console.hh"
#include "platform/key_decoder.hh"
#include "platform/keyboard.hh"
#include "platform/terminal.hh"

namespace hapto {

// The keyboard of the terminal: bytes from its input, decoded into the PC form. Puts the
// terminal into raw mode for its lifetime. Every wait for a key first flushes the console, so
// a key's whole frame is on the screen before the next key is awaited. A change of the
// terminal's size comes out of read_byte as the extended key scan::kRedraw, once the keys typed
// before it are taken; it is never a waiting key, so pauses and the typed-ahead check ignore it.
class TerminalKeyboard : public Keyboard {
 public:
  // console may be null (nothing to flush).
  TerminalKeyboard(Terminal& terminal, Console* console);
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  int read_byte() override;
  bool key_waiting() override;
  bool wait_key(int timeout_ms) override;
  long wait_passes(long max_passes, bool* key) override;
  bool wait_key_or(int fd, short events) override;
  int read_line(std::string& out, int max_chars) override;
  void escape_ends_line(bool on) override { escape_ends_line_ = on; }
  void suspend() override;
  void resume() override;
  bool start_key_events() override;
  void stop_key_events() override;
  bool key_events() const override { return events_on_; }
  void want_key_ups(bool on) override { want_key_ups_ = on; }
  int take_key_up() override;

  // How long the query for key events waits for the terminal's answer.
  static constexpr int kQueryWaitMs = 500;

  // True once the input has ended (the terminal is gone, or a hang-up signal came); every read
  // then gives ESC.
  bool at_end() const override { return at_end_; }
  bool is_terminal() const override { return terminal_.is_tty(); }

 private:
  bool ready() const { return at_end_ || has_visible_key(); }
  // A key is decoded that is not an unwanted release.
  bool has_visible_key() const;
  // Drops unwanted releases at the front of the decoded keys.
  void drop_key_ups();
  // Another descriptor watched beside the input, and what came on it.
  struct Other {
    int fd = -1;
    short events = 0;
    short revents = 0;
  };
  // Waits at most timeout_ms (negative = forever) until the input can be read or has ended;
  // false when the time ran out (or a signal came, or other became ready).
  bool wait_input(int timeout_ms, Other* other = nullptr);
  // Waits at most timeout_ms (negative = forever) for input and feeds what came to the
  // decoder; true when something came or the input ended.
  bool fill(int timeout_ms, Other* other = nullptr);
  // Lets an unfinished sequence complete, or ends it after the escape wait.
  void settle();
  // Moves typed-ahead characters into line; true when one of them ended the line.
  bool take_queued(std::string& line);

  Terminal& terminal_;
  Console* console_;
  KeyDecoder decoder_;
  bool at_end_ = false;
  bool escape_ends_line_ = false;
  bool resized_ = false;  // a resize not yet reported
  // Key events: asked for once; on when the terminal answered.
  bool events_asked_ = false;
  bool events_answered_ = false;
  bool events_on_ = false;
  bool want_key_ups_ = false;
  bool after_zero_ = false;  // the last byte read was an extended key's 0
  int last_key_up_ = -1;     // the character of the release just read
};

}  // namespace hapto

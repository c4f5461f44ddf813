#pragma once
#include <string_view>

namespace hapto {

// Screen output. Program texts (catalogue messages, readings) are Shift-JIS; the console writer
// converts them to the terminal's encoding. Names and typed text are already in the terminal's
// encoding and go out unchanged. Output is collected and sent in one write by flush(), which the
// key reader calls before it waits.
class Console {
 public:
  virtual ~Console() = default;
  // Shift-JIS text and ANSI sequences.
  virtual void write(std::string_view sjis) = 0;
  // Text in the terminal's encoding (file names, typed lines).
  virtual void write_native(std::string_view text) = 0;
  // Sends everything collected so far.
  virtual void flush() = 0;
  // False when the output goes to a file or a pipe: nobody sees a screen there.
  virtual bool is_terminal() const { return true; }

  // Cursor and row control, so screens never spell out escape sequences.
  void move(int row, int column);  // 1-based
  void erase_to_end();             // from the cursor to the end of its row
  void erase_row(int row);         // the whole row; the cursor is left at its column 1
  void save_cursor();
  void restore_cursor();
  // Whether text past the right margin goes on in the next row (the editor's screen keeps it
  // off; a message for the command line turns it on).
  void wrap_lines(bool on);

  // The text saves the cursor first and restores it last: it leaves the cursor where it was.
  static bool keeps_cursor(std::string_view text);
  // The text without the cursor restore it ends with, if it does.
  static std::string_view without_restore(std::string_view text);
};

}  // namespace hapto

#pragma once
#include <iconv.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/console.hh"

namespace hapto {

// The console writer. Collects a frame of output and sends it in one write on flush().
// Shift-JIS program texts are converted to the terminal's codeset at the last moment (kept as
// they are on a Shift-JIS terminal); a double-byte character split across two writes comes out
// whole, and a byte that is no character comes out as "?". The writer follows the cursor
// column through the text and the ANSI sequences it carries, so that after a character a
// terminal may draw one column narrower than the program counts (East Asian ambiguous width)
// it can move the cursor to where the next character belongs ("\e[<col>G").
class TerminalConsole : public Console {
 public:
  // Receives each flushed frame; gives true when all of it went out.
  using Sink = std::function<bool(std::string_view)>;
  // Frames shorter than this wait for flush(); a longer one is sent in parts.
  static constexpr size_t kMaxFrame = 1 << 16;

  // Writes to fd. codeset: the terminal's, "" = the locale's (see locale_codeset()). An fd
  // that is no terminal (a file, a pipe) gets plain text: see set_plain().
  explicit TerminalConsole(int fd = STDOUT_FILENO, std::string_view codeset = {});
  TerminalConsole(Sink sink, std::string_view codeset);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void write(std::string_view sjis) override;
  void write_native(std::string_view text) override;
  void flush() override;
  bool is_terminal() const override { return !plain_; }

  // Plain text: escape sequences and the controls that only steer a terminal are left out,
  // so that what goes to a file reads as text.
  void set_plain(bool plain) { plain_ = plain; }

  // The locale's character set, after setlocale(LC_CTYPE, "") (process-wide).
  static std::string locale_codeset();

  // The tracked cursor column, from 1; past the right margin it is columns() + 1.
  int column() const { return col_; }
  int columns() const { return columns_; }
  void set_columns(int n) { columns_ = n > 0 ? n : 80; }

 private:
  enum class Target { kShiftJis, kUtf8, kOther };
  enum class Escape { kNone, kEsc, kCsi };

  void open_target(std::string_view codeset);
  // Returns true when the byte belonged to an escape sequence (it has been copied out).
  bool escape_byte(unsigned char b);
  void csi_final(unsigned char final);
  void control(unsigned char b);
  void sequence_byte(char b) {
    if (!plain_) out_ += b;
  }
  // Makes room for a character of `width` columns: wraps past the right margin.
  void place(int width);
  // One Shift-JIS character (1 or 2 bytes) in the target codeset.
  void sjis_char(const char* bytes, int len);
  void invalid(int width);
  void align_after(int start_col, int width);
  void native_byte(unsigned char b);
  void utf8_char();
  void append_code_point(char32_t cp);

  Sink sink_;
  bool plain_ = false;
  Target target_ = Target::kUtf8;
  iconv_t to_ucs_ = reinterpret_cast<iconv_t>(-1);    // CP932 to UTF-32LE
  iconv_t from_ucs_ = reinterpret_cast<iconv_t>(-1);  // UTF-32LE to an other codeset
  std::string out_;

  // Shift-JIS lead byte waiting for its second byte.
  bool have_lead_ = false;
  char lead_ = 0;
  // Native UTF-8 character being gathered.
  char utf8_[4] = {};
  int utf8_len_ = 0;
  int utf8_need_ = 0;

  Escape escape_ = Escape::kNone;
  char params_[16] = {};
  int param_len_ = 0;
  bool private_ = false;

  int col_ = 1;
  int saved_col_ = 1;
  int columns_ = 80;
};

}  // namespace hapto

#pragma once
#include <string>
#include <string_view>

#include "platform/console.hh"
#include "platform/keyboard.hh"

namespace hapto {

// Runs a command text through the system's command interpreter and returns when it ends.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // The command's exit status (-1 when it could not be started).
  virtual int run(const std::string& command) = 0;
};

// /bin/sh -c with the terminal in its normal mode while the command runs (its output goes to
// the screen, Ctrl+C stops it and not the editor) and keys one by one again afterwards. With a
// console, the lines of the command wrap at the margin as a shell's do, and the editor's rows
// stop there again afterwards.
class ShellCommandRunner : public CommandRunner {
 public:
  explicit ShellCommandRunner(Keyboard& keyboard, Console* console = nullptr)
      : keyboard_(keyboard), console_(console) {}
  int run(const std::string& command) override;

 private:
  Keyboard& keyboard_;
  Console* console_;
};

// The text in single quotes for the shell, each quote inside as '\'': it can only ever be one
// word and never runs anything.
std::string shell_quote(std::string_view text);

// True for the printer names PRN, LPT1, LPT2 and LPT3 in any case, blanks around ignored.
bool is_printer_name(std::string_view name);

// The copy of the saved file to what the user typed: to the print spooler, raw, for a printer
// name; else a file copy with the typed destination as it stands (it is the user's own shell
// text). The file name is quoted.
std::string copy_command(std::string_view file, std::string_view destination);

// The long listing of the file's directory entry, the name quoted.
std::string list_command(std::string_view file);

}  // namespace hapto

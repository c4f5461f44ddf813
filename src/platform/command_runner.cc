#include "platform/command_runner.hh"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_util.hh"

namespace hapto {

int ShellCommandRunner::run(const std::string& command) {
  if (console_ != nullptr) {
    console_->write("\x1b[?7h");
    console_->flush();
  }
  keyboard_.suspend();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // exec gives the child the default actions of the signals the editor catches.
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = -1;
  if (pid > 0) {
    int ws = 0;
    while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + (WIFSIGNALED(ws) ? WTERMSIG(ws) : 0);
  }
  keyboard_.resume();
  if (console_ != nullptr) console_->write("\x1b[?7l");
  return status;
}

std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

bool is_printer_name(std::string_view name) {
  const size_t b = name.find_first_not_of(" \t");
  if (b == std::string_view::npos) return false;
  name = name.substr(b, name.find_last_not_of(" \t") - b + 1);
  for (const char* p : {"PRN", "LPT1", "LPT2", "LPT3"}) {
    if (equal_ignoring_case(name, p)) return true;
  }
  return false;
}

std::string copy_command(std::string_view file, std::string_view destination) {
  if (is_printer_name(destination)) return "lp -o raw -- " + shell_quote(file);
  return "cp -- " + shell_quote(file) + " " + std::string(destination);
}

std::string list_command(std::string_view file) {
  return "ls -l -- " + shell_quote(file);
}

}  // namespace hapto

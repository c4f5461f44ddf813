#pragma once
#include <string>

namespace hapto {

// The directory for the files the editor writes: work and scratch files, the lock, the log,
// the default document and saved settings. Read-only data (catalogues, dictionaries) always
// comes from the program directory.
//
// A program directory the user may write to is used as it is: a copy of one's own behaves as
// it always has. An installed copy shared by several users writes to the user's state
// directory instead: $XDG_STATE_HOME/hapto/, else $HOME/.local/state/hapto/. When neither
// names an absolute directory, the program directory is kept (and the work file then fails to
// open, which the editor reports). The result ends with "/", or is empty for the current
// directory like program_dir.
//
// xdg_state_home and home are the environment values, null when unset.
std::string choose_state_directory(const std::string& program_dir, bool program_dir_writable,
                                   const char* xdg_state_home, const char* home);

// The same, with the program directory tested by access(W_OK | X_OK).
std::string state_directory(const std::string& program_dir, const char* xdg_state_home,
                            const char* home);

// Creates dir and the parents it lacks, each with mode 0700: the state files are nobody
// else's business. A directory that exists is left as it is. True when dir is a directory
// afterwards; "" (the current directory) is one.
bool make_state_directory(const std::string& dir);

}  // namespace hapto

#pragma once
#include <string>
#include <vector>

namespace hapto {

// What runs that did not finish left of the editor's own files, found at a start.
struct Leftovers {
  std::vector<std::string> removed_save_files;  // a save's temporary files, the BASE file intact
  std::vector<std::string> save_files;          // a save's temporary files kept: no whole BASE
  std::vector<std::string> old_copies;          // a rewrite's copy of the old content, kept
  std::vector<std::string> kept_work_files;     // work files set aside earlier
};

// Looks beside the BASE file base_path for the temporary files of a save of it that never got
// renamed (".NAME.save-XXXXXX"): with the BASE file whole they hold nothing the work file does
// not, and are removed; without it they are kept and named. Looks under prefix (the state
// directory and "HAPTO.") for the copies a rewrite in place keeps until it is done
// ("old-XXXXXX"), removed when the BASE file holds the same bytes, and for set-aside work
// files ("kept-N.tnj").
Leftovers tidy_leftovers(const std::string& base_path, const std::string& prefix);

}  // namespace hapto

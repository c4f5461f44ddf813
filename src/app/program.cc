#include "app/program.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/screen_table.hh"
#include "context/device_link.hh"
#include "context/editor.hh"
#include "context/work_file_checks.hh"
#include "document/backup.hh"
#include "document/base_header.hh"
#include "document/leftovers.hh"
#include "document/log_file.hh"
#include "document/recovery.hh"
#include "document/save.hh"
#include "document/work_owner.hh"
#include "platform/dir_lock.hh"
#include "platform/file_util.hh"
#include "platform/state_dir.hh"
#include "platform/stream_copy.hh"
#include "screens/help.hh"
#include "screens/line_editor.hh"

namespace hapto {
namespace {

// The settings passes open the link to the braille display through the display backend.
class LinkOpener : public DeviceLinkOpener {
 public:
  explicit LinkOpener(Editor& ed) : ed_(ed) {}
  bool link_open() const override { return ed_.display().is_open(); }
  int open_link() override { return open_device_link(ed_); }
  void pause_one_second() override { ed_.pause(1); }

 private:
  Editor& ed_;
};

bool read_whole_file(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return true;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What start-up settles for the rest of the run: where the cursor's line was (for the log at
// the end) and whether the last run's work file is taken up again.
struct RunStart {
  int32_t remembered_position = kBodyStart;
  bool reuse_work_file = false;
};

// The remembered document of the last run: 0 when the log file was read.
int read_log(Editor& ed, RunStart& run) {
  LogEntry entry;
  if (!hapto::read_log(ed.prefix + "log", entry)) return 1;
  ed.base_name = entry.base_name;
  if (entry.read_only) ed.settings.read_only = true;
  if (entry.position) run.remembered_position = *entry.position;
  return 0;
}

void write_log(const Editor& ed, const RunStart& run) {
  hapto::write_log(ed.prefix + "log",
                   {ed.base_name, ed.settings.read_only, run.remembered_position});
}

// A failed backup does not stop the save: the user asked to save, and the old content is
// still in the BASE file until the save replaces it.
void make_backup(Editor& ed) {
  if (ed.settings.read_only || !ed.settings.backup_on_save) return;
  hapto::make_backup(ed.base_name, ed.base);
}

void shutdown(Editor& ed, const RunStart& run) {
  close_device_link(ed);
  // The history belongs to the work file: a run that ended normally takes it away, one cut off
  // by a hang-up leaves it for the run that resumes the work file.
  ed.journal.close(!ed.kbd.at_end());
  ed.doc.scratch.close();
  std::remove((ed.prefix + "tmp").c_str());
  ed.doc.role.close(true);
  if (ed.settings.keep_log) write_log(ed, run);
  ed.flush_keys(false);
  ed.doc.work.close();
  ed.base.close();
  ed.msg.close();
  ed.gdc.close();
  ed.con.flush();
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Writes the work file into the BASE file. The outcome, the saved message or the failure, is
// left for the edit screen to show after it has drawn itself again, so that none of the
// line's own notices covers it. 0 on success, 1 on failure.
int write_back(Editor& ed, int saved_notice) {
  // The copy of the old content that a rewrite in place keeps goes beside the work file.
  uint32_t crc = 0;
  const SaveResult r =
      save_document(ed.doc.work, ed.base_name, ed.base, directory_of(ed.doc.work.path()), &crc);
  // The saved document has a new identity. A kill before this record leaves the old one, which
  // no longer fits: the next resume keeps the work file aside (the save already holds it). The
  // content's checksum is the one the save took of the bytes it wrote.
  if (saved(r)) record_owner(ed.prefix + "own", OwnerState::kReady, ed.base_name, &crc);
  ed.loop.pending_notice = static_cast<int16_t>(saved(r) ? saved_notice : msg::kSaveFailed);
  return saved(r) ? 0 : 1;
}

// The end of the run: the save question. Returns true when the loop is to resume.
bool end_of_loop(Editor& ed, RunStart& run) {
  run.remembered_position = static_cast<int32_t>(ed.doc.work.tell());
  update_page_count(ed.doc, ed.rules());
  ed.show_message(msg::kEndOfRun);
  if (ed.settings.read_only) return false;
  // Hung up: nobody can answer the save question, so the BASE file stays as it was and the
  // work file keeps the changes.
  if (ed.kbd.at_end()) return false;
  if (compare_files(ed.doc.work, ed.base) != 1) return false;
  ed.show_guide(guide::kSaveQuestion);
  ed.show_message(msg::kSaveQuestion);
  Key answer = ed.wait_for_key();
  while (answer.is(KeyName::kRedraw)) {
    // A resized terminal is no answer: the question is asked again.
    ed.show_message(msg::kEndOfRun);
    ed.show_message(msg::kSaveQuestion);
    answer = ed.wait_for_key();
  }
  const int k = answer.character();
  if (k == 0x0D || k == 'Y' || k == 'y') {
    if (ed.settings.backup_on_save) make_backup(ed);
    if (write_back(ed, 0) != 0) {
      // Nothing was lost: the work file still holds the document; back to editing, where the
      // failure is shown on the notice row.
      ed.loop.screen_mode = mode::kEdit;
      ed.loop.previous_mode = -1;
      ed.loop.notice_shown = true;
      return true;
    }
    if (!ed.lite()) ed.show_guide(guide::kSaved);
    ed.show_message(msg::kSaved);
    if (!ed.lite()) ed.pause(1);
    return false;
  }
  if (k == 0x1B || k == 'N' || k == 'n') {
    ed.show_message(msg::kNotSaved);
    return false;
  }
  ed.loop.screen_mode = mode::kEdit;
  return true;
}

// Standard input or output is no terminal: "/?" prints the help without waiting for a key;
// anything else is refused with exit status 1 before a file is touched. The console writes
// plain text to a file or a pipe.
int refuse_without_terminal(Editor& ed, int argc, char** argv) {
  const bool opened = ed.msg.open(find_own_file(ed.program_dir, "HAPTO.msg"));
  if (argc >= 2 && std::string(argv[1]) == "/?") {
    if (opened) show_help(ed, HelpEnd::kNoWait);
    ed.msg.close();
    ed.con.flush();
    return opened ? 0 : 1;
  }
  const int refusal = ed.kbd.is_terminal() ? msg::kOutputNoTerminal : msg::kNoTerminal;
  if (opened && ed.message_text(refusal)) {
    ed.show_message(refusal);
  } else {
    ed.con.write_native("Standard input is not a terminal; the editor needs one.");
  }
  ed.con.write("\n");
  ed.msg.close();
  ed.con.flush();
  return 1;
}

// Another editor holds the lock of the state directory: which one, where its record tells.
void show_other_editor(Editor& ed, const std::optional<LockHolder>& holder) {
  const std::string dir = ed.state_dir.empty() ? std::string(".") : ed.state_dir;
  ed.con.wrap_lines(true);  // a line for the command line, read whole
  if (holder) {
    ed.show_message_format(
        msg::kOtherEditor,
        {FmtArg::native(holder->program), holder->pid,
         FmtArg::native(holder->terminal.empty() ? "-" : holder->terminal), FmtArg::native(dir)});
  } else {
    ed.show_message_format(msg::kOtherEditorUnknown, {FmtArg::native(dir)});
  }
}

// One editor per directory of written files: a second one would share the work and scratch
// files. The user's state directory is made here, on its first use. -1 when the lock is taken;
// otherwise the reason is shown and the run's exit status comes back.
int take_lock(Editor& ed, DirLock& lock) {
  const DirLock::Result r =
      make_state_directory(ed.state_dir)
          ? lock.take(ed.state_dir, ed.prefix + "lck", ed.lite() ? "haptolt" : "hapto")
          : DirLock::Result::kFailed;
  if (r == DirLock::Result::kTaken) return -1;
  if (r == DirLock::Result::kHeld) {
    show_other_editor(ed, lock.holder());
  } else {
    ed.show_message(msg::kCannotOpen);
  }
  ed.con.write("\n");
  return r == DirLock::Result::kHeld ? 1 : 0;
}

// The undo history: a new one for a new work file, the old one for a resumed work file when
// it still fits it. Without a history file the editor runs on without undo.
void open_history(Editor& ed, const RunStart& run) {
  const int64_t bound = static_cast<int64_t>(ed.settings.history_mib) << 20;
  const std::string path = ed.prefix + "jnl";
  const std::string aside = ed.prefix + "jnl.bad";
  if (!run.reuse_work_file) {
    ed.journal.start(path, aside, bound);
  } else if (ed.journal.resume(path, aside, ed.doc.work, bound) == Resumed::kSetAside) {
    ed.loop.pending_notice = msg::kHistorySetAside;
    ed.loop.pending_notice_arg.clear();
  }
}

int open_dictionaries(Editor& ed) {
  std::string main_bytes, zen_bytes, key_bytes;
  if (!read_whole_file(find_own_file(ed.program_dir, "HAPTO.dic"), main_bytes)) return 1;
  if (!read_whole_file(find_own_file(ed.program_dir, "haptozen.dic"), zen_bytes)) return 1;
  if (!read_whole_file(find_own_file(ed.program_dir, "haptokey.dic"), key_bytes)) return 1;
  load_dictionaries(ed.dict, main_bytes, zen_bytes, key_bytes);
  return 0;
}

// A kill may have left part of the document in the scratch file: its record says which part.
// Without a record at all (a run of an older editor) a left scratch file that holds only
// document bytes is taken for the line editor's tail.
void put_back_scratch_tail(Editor& ed) {
  FileStream left;
  const std::string role_path = ed.prefix + "tmp.role";
  if (!left.open(ed.prefix + "tmp", "rb")) return;
  if (::access(role_path.c_str(), F_OK) != 0) {
    rejoin_left_tail(ed.doc.work, left);
    return;
  }
  rejoin_recorded_tail(ed.doc.work, left, ScratchRole::read(role_path));
}

// The files a run that did not finish left: removed where they hold nothing of value, and the
// most important of the others named on the notice row (after a work file set aside now).
void name_leftovers(Editor& ed) {
  const Leftovers left = tidy_leftovers(ed.base_name, ed.prefix);
  const std::pair<int, const std::vector<std::string>*> order[] = {
      {msg::kOldCopyFound, &left.old_copies},
      {msg::kSaveFileFound, &left.save_files},
      {msg::kSaveLeftoverRemoved, &left.removed_save_files},
      {msg::kKeptWorkFileFound, &left.kept_work_files},
  };
  if (ed.loop.pending_notice != 0) return;
  for (const auto& [message, names] : order) {
    if (names->empty()) continue;
    ed.loop.pending_notice = static_cast<int16_t>(message);
    ed.loop.pending_notice_arg = names->front().substr(names->front().rfind('/') + 1);
    return;
  }
}

// Which document the work file is to hold. A resume takes the document the work file belongs
// to; a work file whose document changed or vanished, or whose record is missing or damaged,
// is first moved to a name of its own, which the notice row names. False when it could not
// be moved: the run ends rather than fill it.
bool plan_work_file(Editor& ed, RunStart& run, bool resuming, bool keep_work) {
  const std::string work_path = ed.prefix + "tnj";
  const WorkPlan plan = plan_start(ed.prefix + "own", work_path, ed.base_name, resuming, keep_work);
  ed.base_name = plan.base_name;
  run.reuse_work_file = plan.kind == WorkPlan::Kind::kResume;
  if (plan.kind != WorkPlan::Kind::kSetAside) return true;
  const std::string kept = set_aside_work_file(work_path, ed.prefix);
  if (kept.empty()) {
    ed.show_message(msg::kWorkFileNotKept);
    ed.loop.screen_mode = mode::kEnd;
    return false;
  }
  ed.loop.pending_notice = msg::kWorkFileKept;
  ed.loop.pending_notice_arg = kept.substr(kept.rfind('/') + 1);
  return true;
}

// Start-up after the catalogues: files, header, checks. 0 when the loop may run.
int open_document(Editor& ed, RunStart& run, int argc, char** argv) {
  // Command line.
  if (argc >= 3) {
    const char* second = argv[2];
    if (equal_ignoring_case(second, "/R") || equal_ignoring_case(second, "-R")) {
      ed.settings.read_only = true;
    }
  }
  ed.base_name = ed.settings.base_name;
  bool resuming = false, keep_work = false;
  if (argc >= 2) {
    if (std::string(argv[1]) != ".") {
      ed.base_name = argv[1];
    } else {
      resuming = true;
      keep_work =
          argc >= 3 && (equal_ignoring_case(argv[2], "/T") || equal_ignoring_case(argv[2], "-T"));
      if (read_log(ed, run) == 0) {
        LinkOpener opener(ed);
        read_settings(ed.settings, ed.prefix + "log", ed.edition, &opener);
      }
    }
  }
  if (ed.base_name.empty()) ed.base_name = ed.prefix + "bse";
  if (!plan_work_file(ed, run, resuming, keep_work)) return 1;
  name_leftovers(ed);

  // The BASE file: opened for reading; created only when it does not exist at all, so an
  // unreadable document is never emptied.
  bool opened = !is_directory(ed.base_name) && ed.base.open(ed.base_name, "rb");
  if (!opened && !ed.settings.read_only && !is_directory(ed.base_name) &&
      ::access(ed.base_name.c_str(), F_OK) != 0 && errno == ENOENT) {
    opened = ed.base.open(ed.base_name, "w+b");
  }
  if (!opened) {
    ed.show_message(msg::kCannotOpen);
    ed.loop.screen_mode = mode::kEnd;
    ed.base_name.clear();
    return 1;
  }
  FileStream& work = ed.doc.work;
  if (!work.open(ed.prefix + "tnj", run.reuse_work_file ? "r+b" : "w+b")) {
    ed.show_message(msg::kCannotOpen);
    ed.loop.screen_mode = mode::kEnd;
    return 1;
  }
  if (!run.reuse_work_file) {
    // The record says "copying" before the work file is filled: a kill inside the copy is
    // then filled again at the next start, never taken for this document's edits.
    record_owner(ed.prefix + "own", OwnerState::kCopying, ed.base_name);
    copy_file(ed.base, work);
  } else {
    put_back_scratch_tail(ed);
  }
  work.seek(0);
  if (check_header(ed) != 0) return 1;
  if (ed.base.length() == 0) copy_file(work, ed.base);
  if (!run.reuse_work_file) {
    work.flush();
    record_owner(ed.prefix + "own", OwnerState::kReady, ed.base_name);
  }
  ed.show_message_format(msg::kDocumentName, {FmtArg::native(ed.base_name)});
  ed.show_message(ed.settings.read_only ? msg::kReadOnly : msg::kEditable);
  if (check_document_bytes(ed) != 0) return 1;
  open_history(ed, run);
  locate_position(ed.doc, ed.rules(), run.remembered_position);
  if (!ed.doc.scratch.open(ed.prefix + "tmp", "w+b") || !ed.doc.role.open(ed.prefix + "tmp.role")) {
    ed.show_message(msg::kCannotOpen);
    ed.loop.screen_mode = mode::kEnd;
    return 1;
  }
  if (ed.settings.measure_at_start) {
    ed.loop.screen_mode = mode::kSettings;
    ed.loop.pending_settings_key = 'S';
  }
  return 0;
}

// The guides (device edition) and the dictionaries, with the banner between them. False
// after the refusal's message, with the screen mode the end.
bool open_guides_and_dictionaries(Editor& ed) {
  if (!ed.lite() && !ed.gdc.open(find_own_file(ed.program_dir, "HAPTO.gdc"))) {
    ed.show_message(msg::kCannotOpen);
    ed.loop.screen_mode = mode::kEnd;
    return false;
  }
  ed.show_message(msg::kBanner);
  if (!ed.lite()) ed.print("+");
  ed.show_message(msg::kStarting);
  ed.show_message(msg::kLoadingDictionaries);
  if (open_dictionaries(ed) != 0) {
    ed.show_message(msg::kCannotOpen);
    ed.loop.screen_mode = mode::kEnd;
    return false;
  }
  return true;
}

// Options the command line may carry as well as the settings file, wherever they stand, go
// into the settings; the other words keep their places among themselves, ended by a null.
std::vector<char*> take_options(Editor& ed, int argc, char** argv) {
  std::vector<char*> words;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && is_command_line_option(argv[i])) {
      apply_option_line(ed.settings, argv[i], ed.edition);
    } else {
      words.push_back(argv[i]);
    }
  }
  words.push_back(nullptr);
  return words;
}

// A key typed before the editor started: the user did not mean this run. The keys are
// drained and a link the settings opened closes with the program.
bool key_typed_before_start(Editor& ed) {
  if (!ed.kbd.key_waiting()) return false;
  ed.kbd.read_byte();
  while (!ed.kbd.at_end() && ed.kbd.key_waiting()) ed.kbd.read_byte();
  ed.display().close();
  return true;
}

}  // namespace

void save_now(Editor& ed) {
  if (ed.settings.read_only) return;
  update_page_count(ed.doc, ed.rules());
  write_back(ed, msg::kSaved);
  ed.loop.notice_shown = true;
}

bool screen_mode_loop(Editor& ed) {
  LoopState& lp = ed.loop;
  lp.answer_first = true;
  while (lp.screen_mode != mode::kEnd) {
    if (lp.screen_mode > mode::kLast || lp.screen_mode < mode::kEdit) lp.screen_mode = mode::kEdit;
    // Only the edit screen draws before the line editor's way out is done.
    if (lp.screen_mode != mode::kEdit) finish_way_out(ed);
    // A screen that asks for another pass at once (the search's first pass) skips the help
    // request and the pass reset below.
    const ScreenPass pass = run_screen_pass(ed);
    if (pass == ScreenPass::kStop) return false;
    if (pass == ScreenPass::kAgain) continue;
    if (lp.help_request == 1) {
      ed.show_message(msg::kHelpShown);
      show_help(ed);
      lp.help_request = 0;
    }
    lp.search_pass = 0;
  }
  finish_way_out(ed);
  return true;
}

int run_editor(Edition edition, int argc, char** argv, Keyboard& kbd, Console& con, Clock& clock,
               BrailleDisplay& display) {
  Editor ed(edition, kbd, con, clock, display);
  ed.program_dir = program_directory(argc > 0 ? argv[0] : "");
  ed.state_dir =
      state_directory(ed.program_dir, std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  ed.prefix = ed.state_dir + "HAPTO.";

  // Keys from a file or a pipe: nobody is there to answer, so nothing is opened, locked or
  // written; the same for a screen that goes to a file. The help is only printed, which
  // scripts may want.
  if (!kbd.is_terminal() || !con.is_terminal()) return refuse_without_terminal(ed, argc, argv);

  LinkOpener opener(ed);
  read_settings(ed.settings, find_own_file(ed.program_dir, "HAPTO.cfg"), edition, &opener);
  // The user's own settings override those of a shared, installed copy.
  if (ed.state_dir != ed.program_dir) {
    read_settings(ed.settings, find_own_file(ed.state_dir, "HAPTO.cfg"), edition, &opener);
  }

  std::vector<char*> words = take_options(ed, argc, argv);
  argc = static_cast<int>(words.size()) - 1;
  argv = words.data();

  if (key_typed_before_start(ed)) return 1;
  if (!ed.msg.open(find_own_file(ed.program_dir, "HAPTO.msg"))) {
    ed.display().close();
    con.flush();
    return 0;
  }
  if (argc >= 2 && std::string(argv[1]) == "/?") {
    show_help(ed);
    ed.msg.close();
    ed.display().close();
    con.flush();
    return 0;
  }
  DirLock lock;
  if (const int status = take_lock(ed, lock); status >= 0) {
    ed.msg.close();
    ed.display().close();
    con.flush();
    return status;
  }

  bool started = open_guides_and_dictionaries(ed);
  RunStart run;
  if (started && open_document(ed, run, argc, argv) != 0) started = false;

  if (started) {
    choose_key_events(ed);
    for (;;) {
      if (!screen_mode_loop(ed) || !end_of_loop(ed, run)) break;
    }
  }
  shutdown(ed, run);
  lock.release();
  return 0;
}

}  // namespace hapto

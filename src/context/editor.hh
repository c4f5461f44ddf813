#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "braille/display.hh"
#include "braille/null_display.hh"
#include "common/constants.hh"
#include "common/format.hh"
#include "common/key.hh"
#include "common/message_ids.hh"
#include "common/screen_mode.hh"
#include "context/catalogue.hh"
#include "context/loop_state.hh"
#include "context/settings.hh"
#include "document/base_header.hh"
#include "document/document.hh"
#include "document/journal.hh"
#include "document/marks.hh"
#include "platform/clock.hh"
#include "platform/command_runner.hh"
#include "platform/console.hh"
#include "platform/input_device.hh"
#include "platform/keyboard.hh"
#include "platform/row_watch.hh"
#include "translate/dictionary.hh"
#include "translate/key_entry.hh"
#include "translate/reading.hh"

namespace hapto {

class PrintTranslator;

struct Editor;

// Braille key entry's view of the editor.
class EditorKeyHost : public KeyEntryHost {
 public:
  explicit EditorKeyHost(Editor& ed) : ed_(ed) {}
  Key keyboard_reader() override;
  bool key_waiting() override;
  bool poll_pass() override;
  int64_t wait_passes(int64_t max_passes, bool* key) override;
  bool wait_for_input() override;
  bool device_polled() override;
  bool device_input_waiting() override;
  Key read_device_key(bool* complete, int* braille_pattern) override;
  bool last_packet_was_braille() override;
  int16_t screen_mode() override;
  int key_entry_mode() override;
  int32_t chord_timeout() override;
  bool key_events() override;
  void want_key_ups(bool on) override;
  int take_key_up() override;
  bool dot_device() override;
  int next_device_key(bool* press) override;
  bool device_keys_held() override;
  bool wait_key_or_dots() override;

 private:
  Editor& ed_;
};

// Everything one running editor owns: settings, loop values, catalogues, dictionaries, the
// document and the cursor. Passed by reference; there are no globals, so tests can run two.
struct Editor {
  Editor(Edition e, Keyboard& k, Console& c, Clock& cl)
      : edition(e), kbd(k), watch(c), con(watch), clock(cl), key_host(*this) {}
  // An editor with a braille display backend (the device edition).
  Editor(Edition e, Keyboard& k, Console& c, Clock& cl, BrailleDisplay& d)
      : edition(e), kbd(k), watch(c), con(watch), clock(cl), key_host(*this), display_(&d) {}
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  Edition edition;
  Keyboard& kbd;
  RowWatch watch;  // in front of the given console: what each row holds is followed
  Console& con;    // every screen writes through the watch
  Clock& clock;

  std::string program_dir;  // ends with '/' or is empty
  std::string state_dir;    // where the editor writes: program_dir, or the user's state dir
  std::string prefix;       // state_dir + "HAPTO."

  Settings settings;
  LoopState loop;
  MessageCatalogue msg;
  GuideCatalogue gdc;
  Dictionaries dict;
  ReadingState reading;
  KeyEntryState keys;
  EditorKeyHost key_host;
  // Key entry mode 3: the console keyboard's device, for the dot keys' releases. Its events
  // are dropped whenever another key is awaited, so only a chord's own reach the chord.
  InputDevice dot_keys;
  bool dot_keys_refusal_said = false;
  bool reading_chord = false;
  Document doc;
  Journal journal;  // the undo history of the work file

  FileStream base;                                  // the BASE file, open for reading
  std::string base_name;                            // the document's file name
  std::array<char, kPatternSize> search_pattern{};  // cell codes, 0-terminated
  std::string input;                                // the shared input buffer: last typed line
  PositionMarks position_marks{};  // set on the output screen, used by the edit screen
  std::optional<DisplayInput> last_display_input;  // the last event read from the display
  // A link that broke while set on: closed until settings R (a serial display), or sought
  // again on a timer (the braille server; see seek_lost_link).
  enum class LinkLoss : uint8_t { kNone, kClosed, kSeeking };
  LinkLoss link_loss = LinkLoss::kNone;
  std::chrono::steady_clock::time_point next_link_try{};  // while kSeeking
  std::shared_ptr<PrintTranslator> print_translator;      // made at the first print translation

  bool lite() const { return edition == Edition::kLite; }
  // The braille display: a null display in the screen-only edition and until a backend opens.
  BrailleDisplay& display() { return *display_; }
  // The device link is open (device edition only).
  bool device_active() const { return edition == Edition::kDevice && display_->is_open(); }

  // The settings the document operations obey.
  DocRules rules() const {
    return {settings.line_width, settings.lines_per_page, settings.read_only, settings.insert_mode,
            settings.indent};
  }
  // The cursor's page and line move past one line ending ('\n' or '\f') by the document's
  // counting rule.
  void pass_line_end(unsigned char ending);
  // The page format as the header operations take it; store it back with set_page_format.
  PageFormat page_format() const { return {settings.line_width, settings.lines_per_page}; }
  void set_page_format(const PageFormat& f) {
    settings.line_width = f.line_width;
    settings.lines_per_page = f.lines_per_page;
  }

  // Messages from the catalogue by number.
  void show_message(int n);
  std::optional<std::string> message_text(int n);
  // Message n used as a format.
  void show_message_format(int n, std::initializer_list<FmtArg> args);
  void print(std::string_view sjis) {
    settle_notice();
    con.write(sjis);
  }
  // The notice row is to be cleared (message 122) before the next key is read, unless a new
  // notice takes its place first: the same notice again then writes nothing at all.
  void clear_notice();

  // Guides on the braille display (device edition, link open); nothing otherwise.
  void show_guide(int n);
  // Guide n with a number text after it, its digits as braille digits.
  void show_guide_with(int n, std::string_view suffix);

  // The system's command interpreter (the shell unless a test puts in another).
  CommandRunner& commands() { return *commands_; }
  void set_commands(CommandRunner& runner) { commands_ = &runner; }

  // Waits for the next key of the keyboard; reading it changes nothing else.
  Key read_key();
  // The screen loop's step for a key just read: F2-F8 switch screens, Ins the insert mode, F9
  // and F10 the foreign quotation, Esc and Ctrl+Q end the loop; after a named key the mode is
  // also the previous one. A redraw forgets what the terminal showed.
  void take_loop_key(const Key& k);
  // The keyboard reader: a key read and taken by the loop step (Backspace only edits the line).
  Key read_loop_key();
  // Console helpers.
  void clear_rows(int first, int last);
  void flush_keys(bool wait);
  void pause(int seconds);
  int read_number(int16_t& value);
  // Into the shared input buffer, bounded (a longer line is cut before a whole character).
  // With escape_ends, Esc ends the line at once and the line reads as Esc alone.
  int read_text_line(std::string& out, int max_bytes = kInputBufferSize - 1,
                     bool escape_ends = false);
  Key wait_for_key();
  // The next key of the keyboard or, while a display is open with its input on, the display.
  Key next_key();
  // The next key of a screen of commands typed on the keyboard: the keyboard's, or a display
  // key that means something there (a function, cursor or editing key, Enter, Esc, Tab); the
  // display's other events are dropped as they come.
  Key command_key();
  bool poll_pass() { return kbd.wait_key(1); }

  // The print reading of line on row (the device line refresh comes first in the device
  // edition); the current line buffer when line is null. Only what differs from what the row
  // holds is written.
  void show_reading(int row, int first_cell, const char* line = nullptr);
  // The row shows the reading just built, exactly as it stands (nothing wrote over it since).
  bool reading_shown_on(int row) const;
  // "P%d-L%d-C%d" on row 22, column 21.
  void position_report();
  // Sends the frame of this key: what is still due first. Reading a key does it; work done
  // after the frame and before the next key does it first.
  void flush_frame();

  // Screen column of the cursor on a cell: the first column of the cell's two-column reading,
  // where terminals and screen readers find a full-width character; the second with -u.
  int cursor_column(int column) const {
    return 2 * column + (settings.cursor_second_column ? 2 : 1);
  }

 private:
  // Writes what write_it writes, unless the text under this key was written last time and no
  // row it changed has changed since: a screen reader would read the same text again.
  template <class Write>
  void write_once(const std::string& key, Write write_it);
  // Writes a due notice clearing, unless `next` (the text about to be shown) replaces it.
  void settle_notice(std::string_view next = {});
  // Waits until the keyboard has a key; the display's events that come meanwhile are dropped.
  void wait_for_keyboard();

  bool notice_clear_due_ = false;

  RowWatch::Stamp reading_stamp_ = 0;  // row stamp right after the reading was written
  std::unordered_map<std::string, std::vector<std::pair<int, RowWatch::Stamp>>> shown_;
  NullDisplay no_display_;
  BrailleDisplay* display_ = &no_display_;
  ShellCommandRunner shell_{kbd, &con};
  CommandRunner* commands_ = &shell_;
};

// Key events on for six-key entry (when the terminal has them), the keyboard's device for
// mode 3 (refused: said once, and the time-out ends chords), neither for typed codes.
void choose_key_events(Editor& ed);

}  // namespace hapto

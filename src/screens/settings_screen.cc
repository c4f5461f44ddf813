#include "screens/settings_screen.hh"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/key.hh"
#include "common/leading_number.hh"
#include "context/device_link.hh"
#include "context/editor.hh"

namespace hapto {
namespace {

// The chord time-out in display units; a divisor below 1 shows the value as it stands.
long timeout_units(const Editor& ed) {
  return static_cast<long>(ed.settings.chord_timeout /
                           std::max<int>(ed.settings.timeout_divisor, 1));
}

// Guide n with a number in braille digits after it (the device edition only).
void guide_with_number(Editor& ed, int n, std::string_view format, long value) {
  if (!ed.device_active()) return;
  ed.show_guide_with(n, format_text(format, {value}));
}

// The time-out suffix is written by the guide catalogue's own format (guide 30).
void guide_timeout(Editor& ed) {
  if (!ed.device_active()) return;
  const std::string format = ed.gdc.guide_text(guide::kTimeoutFormat);
  guide_with_number(ed, guide::kTimeout, format, timeout_units(ed));
}

// A number prompt: message prompt with the current value, then the typed line. True when a
// line was typed (an empty line keeps the value).
bool prompt_number(Editor& ed, int prompt, long current, int16_t& typed) {
  ed.show_message_format(prompt, {current});
  return ed.read_number(typed) > 0;
}

void key_entry_mode(Editor& ed, int mode) {
  ed.settings.key_entry_mode = static_cast<int16_t>(mode);
  // Mode 3 is the first layout with the chord's end from the keyboard's device.
  ed.show_message(mode == 3 ? msg::kKeyEntryMode3 : msg::kKeyEntryMode0 + mode);
  ed.show_guide(guide::kKeyEntryMode0 + (mode == 3 ? 1 : mode));
  choose_key_events(ed);
}

void timeout_command(Editor& ed) {
  guide_with_number(ed, guide::kTimeout, " #%ld", timeout_units(ed));
  ed.show_message_format(msg::kTimeoutPrompt, {timeout_units(ed)});
  int16_t ignored = 0;
  if (ed.read_number(ignored) > 0) {
    timeout_entry(ed, ed.input);
    return;
  }
  ed.show_message_format(msg::kTimeoutKept, {timeout_units(ed)});
  guide_timeout(ed);
}

void auto_advance_command(Editor& ed) {
  ed.show_guide(guide::kAutoAdvance);
  ed.show_message(msg::kAutoAdvancePrompt);
  int16_t v = 0;
  if (ed.read_number(v) > 0) ed.settings.auto_advance_interval = v;
  const int interval = ed.settings.auto_advance_interval;
  guide_with_number(ed, guide::kAutoAdvance, " #%d", interval);
  ed.show_message_format(msg::kAutoAdvanceSet, {interval});
}

void number_command(Editor& ed, int prompt, int done, int16_t& setting) {
  int16_t v = 0;
  if (prompt_number(ed, prompt, setting, v)) setting = v;
  ed.show_message_format(done, {static_cast<int>(setting)});
}

// The keys that only the device edition knows; true when key was one of them.
bool device_command(Editor& ed, int key) {
  switch (key) {
    case 'r':
      device_link_switch_off(ed);
      ed.show_message(msg::kLinkClosed);
      return true;
    case 'R':
      ed.show_message(device_link_switch_on(ed) ? msg::kLinkOpen : msg::kLinkClosed);
      return true;
    case 'T':
      if (device_input_switch_on(ed)) ed.show_message(msg::kDeviceInputOn);
      return true;
    case 't':
      device_input_switch_off(ed);
      ed.show_message(msg::kDeviceInputOff);
      return true;
    default:
      return false;
  }
}

// The commands that set one flag: the key, the flag and its value, the guide (0 for none) and
// the notice.
struct FlagCommand {
  char key;
  bool Settings::*flag;
  bool value;
  int guide;
  int notice;
  bool device_only;
};

constexpr FlagCommand kFlagCommands[] = {
    {'B', &Settings::backup_on_save, true, guide::kBackupOn, msg::kBackupOn, false},
    {'b', &Settings::backup_on_save, false, guide::kBackupOff, msg::kBackupOff, false},
    {'D', &Settings::announce_deletions, true, 0, msg::kAnnounceOn, false},
    {'d', &Settings::announce_deletions, false, 0, msg::kAnnounceOff, false},
    {'W', &Settings::read_only, false, 0, msg::kMadeEditable, false},
    {'w', &Settings::read_only, true, 0, msg::kMadeReadOnly, false},
    {'E', &Settings::hide_reading, false, 0, msg::kReadingShown, true},
    {'e', &Settings::hide_reading, true, 0, msg::kReadingHidden, true},
};

// True when key set a flag.
bool flag_command(Editor& ed, int key) {
  for (const FlagCommand& c : kFlagCommands) {
    if (c.key != key || (c.device_only && ed.lite())) continue;
    ed.settings.*c.flag = c.value;
    if (c.guide != 0) ed.show_guide(c.guide);
    ed.show_message(c.notice);
    return true;
  }
  return false;
}

// Carries out the command of one key. False when the screen is to be left (help).
bool command(Editor& ed, int key) {
  Settings& s = ed.settings;
  if (flag_command(ed, key)) return true;
  if (!ed.lite() && device_command(ed, key)) return true;
  switch (key) {
    case '0':
    case '1':
    case '2':
    case '3':
      key_entry_mode(ed, key - '0');
      break;
    case 'A':
      timeout_command(ed);
      break;
    case 'S':
      timeout_entry(ed, ".");
      ed.pause(1);
      break;
    case 'X':
      auto_advance_command(ed);
      break;
    case 'P':
      number_command(ed, msg::kLinesPerPagePrompt, msg::kLinesPerPageSet, s.lines_per_page);
      break;
    case 'K': {
      int16_t v = 0;
      if (prompt_number(ed, msg::kRestrictionPrompt, s.search_restriction, v)) {
        s.search_restriction = v >= 0 && v <= 2 ? v : 0;
      }
      ed.show_message_format(msg::kRestrictionSet, {static_cast<int>(s.search_restriction)});
      break;
    }
    case 'L':
      number_command(ed, msg::kLineWidthPrompt, msg::kLineWidthSet, s.line_width);
      break;
    case 'I':
      number_command(ed, msg::kIndentPrompt, msg::kIndentSet, s.indent);
      break;
    case 'H':
      ed.loop.help_request = 1;
      return false;
    case ' ':
      settings_summary(ed);
      break;
    default:
      break;
  }
  return true;
}

// Lower-case letters that mean the same command as their capitals.
int fold_key(int key) {
  switch (key) {
    case 'a':
    case 'h':
    case 'i':
    case 'k':
    case 'l':
    case 'p':
    case 's':
    case 'x':
      return key - 'a' + 'A';
    default:
      return key;
  }
}

}  // namespace

void timeout_entry(Editor& ed, std::string_view text) {
  Settings& s = ed.settings;
  s.chord_timeout = 0;
  if (!text.empty() && text[0] == '.') {
    ed.show_guide(guide::kMeasure);
    ed.show_message(msg::kMeasureTitle);
    ed.show_message(msg::kMeasurePrompt);
    ed.con.flush();
    // Straight from the keyboard: the reader would take a function key as a screen change.
    const int first = ed.kbd.read_byte();
    if (first == 0x0D || first == 0x0A) {
      // The same polling passes that the chord time-out counts; the ending key stays waiting.
      while (!ed.poll_pass()) {
        if (s.chord_timeout < INT32_MAX) ++s.chord_timeout;
      }
    }
  } else {
    const int64_t v = int64_t{leading_number32(text)} * s.timeout_divisor;
    s.chord_timeout = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
  guide_timeout(ed);
  ed.show_message_format(msg::kTimeoutSet, {timeout_units(ed)});
  ed.flush_keys(false);
}

// Which entry ends a chord: key releases (the terminal's events, the keyboard's device) or
// the time-out, with how to get releases where they are not read.
void chord_end_summary(Editor& ed) {
  const int m = ed.settings.key_entry_mode;
  if (m == 1 || m == 2) {
    ed.show_message(ed.kbd.key_events() ? msg::kSummaryKeyEvents : msg::kSummaryNoKeyEvents);
  } else if (m == 3 && ed.dot_keys.is_open()) {
    ed.show_message_format(msg::kSummaryInputDevice, {FmtArg::native(ed.dot_keys.path())});
  } else if (m == 3) {
    ed.show_message(msg::kSummaryNoInputDevice);
  }
}

void settings_summary(Editor& ed) {
  const Settings& s = ed.settings;
  ed.clear_rows(1, 20);
  ed.show_guide(guide::kSettingsScreen);
  ed.show_message(msg::kSummaryTitle);
  ed.show_message(msg::kScreenKeyRead);
  if (s.key_entry_mode == 3) {
    ed.show_message(msg::kSummaryKeyEntry3);
  } else {
    ed.show_message(msg::kSummaryKeyEntry0 + std::clamp<int>(s.key_entry_mode, 0, 2));
  }
  chord_end_summary(ed);
  if (!ed.lite()) {
    check_device_link(ed);
    const bool open = ed.display().is_open();
    if (ed.link_loss == Editor::LinkLoss::kClosed) {
      ed.show_message(msg::kSummaryLinkLost);
    } else if (ed.link_loss == Editor::LinkLoss::kSeeking) {
      ed.show_message(msg::kSummaryLinkSeeking);
    } else {
      ed.show_message(msg::kSummaryLink0 + (open ? 1 : 0));
    }
    if (open) {
      ed.show_message(msg::kSummaryDeviceInput0 + (s.device_input ? 1 : 0));
      ed.show_message(msg::kSummaryHideReading0 + (s.hide_reading ? 1 : 0));
    }
  }
  if (s.chord_timeout == 0) {
    ed.show_message(msg::kSummaryNoTimeout);
  } else {
    ed.show_message_format(msg::kSummaryTimeout, {timeout_units(ed)});
  }
  ed.show_message_format(msg::kSummaryAutoAdvance, {static_cast<int>(s.auto_advance_interval)});
  ed.show_message(msg::kSummaryKeepLog0 + (s.keep_log ? 1 : 0));
  ed.show_message(msg::kSummaryReadOnly0 + (s.read_only ? 1 : 0));
  ed.show_message(msg::kSummaryBackup0 + (s.backup_on_save ? 1 : 0));
  ed.show_message(msg::kSummaryInsert0 + (s.insert_mode != 0 ? 1 : 0));
  ed.show_message(msg::kSummaryAnnounce0 + (s.announce_deletions ? 1 : 0));
  ed.show_message(msg::kSummaryCursorFirstColumn + (s.cursor_second_column ? 1 : 0));
  if (s.indent > 0) ed.show_message_format(msg::kSummaryIndent, {static_cast<int>(s.indent)});
  ed.show_message_format(msg::kSummaryFormat,
                         {static_cast<int>(s.lines_per_page), static_cast<int>(s.line_width)});
  ed.show_message(msg::kSummaryRestriction0 + std::clamp<int>(s.search_restriction, 0, 2));
  ed.show_message_format(msg::kSummaryDocument, {FmtArg::native(ed.base_name)});
}

void settings_screen(Editor& ed) {
  LoopState& lp = ed.loop;
  const bool read_only_at_entry = ed.settings.read_only;
  ed.show_guide(guide::kSettingsScreen);
  ed.show_message(mode::kSettings);  // the screen's title has its mode's number
  bool summary_shown = false;
  for (;;) {
    // The summary stays until the next key, which then runs as a command of its own.
    if (!summary_shown) ed.clear_rows(1, 20);
    ed.show_message(msg::kScreenMenu);
    const Key read =
        lp.pending_settings_key != 0 ? Key::character(lp.pending_settings_key) : ed.command_key();
    lp.pending_settings_key = 0;
    const int key = read.character();
    ed.show_message(msg::kScreenKeyRead);
    if (key == keys::kTab) lp.screen_mode = mode::kEdit;
    if (lp.screen_mode != mode::kSettings) break;
    if (read.is(KeyName::kF1)) {
      lp.help_request = 1;
      break;
    }
    const int command_key = fold_key(key);
    if (!command(ed, command_key)) break;
    summary_shown = command_key == ' ';
  }
  if (ed.settings.read_only != read_only_at_entry) {
    ed.show_message_format(msg::kDocumentName, {FmtArg::native(ed.base_name)});
    ed.show_message(ed.settings.read_only ? msg::kReadOnly : msg::kEditable);
  }
}

}  // namespace hapto

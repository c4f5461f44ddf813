/*
 * Drives the settings screen with scripted keys and checks the settings, the loop state and the
 * messages that result. A made-up catalogue turns each message into a numbered tag, so a test can
 * look for <M37 20> in the output whatever the real wording is. Single keys and typed lines wait
 * in separate queues of the fake keyboard, so a prompt's answer must be queued before the screen
 * runs. Leaving by Tab sets the mode to edit, and a test that enters the screen again first puts
 * the mode back.
 */
#include "screens/settings_screen.hh"

#include <gtest/gtest.h>

#include <string>

#include "support/editor_fixture.hh"

namespace hapto {
namespace {

// Every message names itself; those with arguments show them.
std::string naming_catalogue() {
  // The lines carry no index of their own: message n is the n-th line after this one, so the loop
  // must not leave out a number.
  std::string cat = "#99\n";
  for (int n = 1; n <= 161; ++n) {
    std::string args;
    // A test that looks for a value, such as <M37 20>, needs its message listed here; the others
    // print the bare tag.
    switch (n) {
      case 19:
      case 26:
      case 27:
      case 47:
        args = " %ld";
        break;
      case 29:
      case 36:
      case 37:
      case 38:
      case 39:
      case 48:
      case 138:
      case 139:
      case 140:
      case 143:
      case 152:
      case 153:
        args = " %d";
        break;
      case 59:
        args = " %d %d";
        break;
      case 60:
      case 80:
      case 147:
        args = " %s";
        break;
      case 141:
      case 142:
        args = " %d %s";
        break;
    }
    cat += "<M" + std::to_string(n) + args + ">\n";
  }
  return cat;
}

class SettingsScreen : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    tmp.write("naming.msg", naming_catalogue());
    ASSERT_TRUE(ed->msg.open(tmp.path("naming.msg")));
    ed->loop.screen_mode = mode::kSettings;
    ed->base_name = "doc.bse";
  }
  // Runs the screen on the keys (Tab at the end goes back to the edit screen).
  std::string run(const std::string& keys) {
    // The Tab is queued behind the given keys and behind any a test pushed earlier, so those run
    // first.
    kbd.push(keys + "\t");
    // Drops output from earlier runs, so the result holds this run's text alone.
    con.take();
    settings_screen(*ed);
    return con.take();
  }
  static bool has(const std::string& text, const std::string& what) {
    // The closing bracket in the wanted text matters: <M3> does not match <M30>, but an open <M3
    // would.
    return text.find(what) != std::string::npos;
  }
};

TEST_F(SettingsScreen, NumberPromptsKeepOrTakeValues) {
  struct Case {
    const char* name;
    const char* key;
    const char* line;
    int16_t Settings::*field;
    int16_t before, after;
    const char* shown;
  };
  // An empty line and a line without digits differ: from 32, "" leaves 32 while "abc" stores 0.
  // Restriction 7 starts from 1, so the 0 afterwards shows that the value was replaced and not
  // kept.
  const Case cases[] = {
      {"lines per page", "P", "20", &Settings::lines_per_page, 18, 20, "<M37 20>"},
      {"lower case too", "p", "25", &Settings::lines_per_page, 18, 25, "<M37 25>"},
      {"empty line keeps", "L", "", &Settings::line_width, 32, 32, "<M39 32>"},
      {"no digits gives 0", "l", "abc", &Settings::line_width, 32, 0, "<M39 0>"},
      {"indent", "I", "2", &Settings::indent, 0, 2, "<M139 2>"},
      {"restriction 7 becomes 0", "K", "7", &Settings::search_restriction, 1, 0, "<M153 0>"},
      {"restriction 2", "k", "2", &Settings::search_restriction, 0, 2, "<M153 2>"},
      {"auto-advance", "X", "3", &Settings::auto_advance_interval, 0, 3, "<M29 3>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one editor, so each sets its own starting value.
    ed->settings.*c.field = c.before;
    ed->loop.screen_mode = mode::kSettings;
    kbd.push_line(c.line);
    const std::string out = run(c.key);
    EXPECT_EQ(ed->settings.*c.field, c.after);
    EXPECT_TRUE(has(out, c.shown)) << out;
    EXPECT_EQ(ed->loop.screen_mode, mode::kEdit);
  }
}

TEST_F(SettingsScreen, FlagsAndTheirCaseSensitiveKeys) {
  // Capitals switch these two flags on, which gives the lower-case run below something to switch
  // off.
  run("BD0");
  EXPECT_TRUE(ed->settings.backup_on_save);
  EXPECT_TRUE(ed->settings.announce_deletions);
  EXPECT_EQ(ed->settings.key_entry_mode, 0);
  ed->loop.screen_mode = mode::kSettings;
  const std::string out = run("bd2");
  EXPECT_FALSE(ed->settings.backup_on_save);
  EXPECT_FALSE(ed->settings.announce_deletions);
  EXPECT_EQ(ed->settings.key_entry_mode, 2);
  EXPECT_TRUE(has(out, "<M30>") && has(out, "<M32>") && has(out, "<M25>")) << out;
}

TEST_F(SettingsScreen, ReadOnlyChangesAreAnnouncedOnLeaving) {
  std::string out = run("w");
  EXPECT_TRUE(ed->settings.read_only);
  EXPECT_TRUE(has(out, "<M159>"));
  EXPECT_TRUE(has(out, "<M80 doc.bse><M82>")) << out;

  ed->loop.screen_mode = mode::kSettings;
  // Read-only works the other way round from B and D: W clears it and w sets it. It is on at entry
  // from the first run, goes off and on again, and so ends as it began.
  out = run("Ww");  // back and forth: nothing changed at the end
  EXPECT_TRUE(ed->settings.read_only);
  EXPECT_FALSE(has(out, "<M80")) << out;
}

TEST_F(SettingsScreen, TimeoutTypedInDisplayUnits) {
  ed->settings.timeout_divisor = 100;
  // The typed 3 is multiplied by the divisor 100 and stored as 300; messages divide it again and
  // show 3.
  kbd.push_line("3");
  const std::string out = run("A");
  EXPECT_EQ(ed->settings.chord_timeout, 300);
  EXPECT_TRUE(has(out, "<M26 0>")) << out;
  EXPECT_TRUE(has(out, "<M19 3>")) << out;

  ed->loop.screen_mode = mode::kSettings;
  kbd.push_line("");  // an empty line keeps the time-out
  const std::string kept = run("a");
  EXPECT_EQ(ed->settings.chord_timeout, 300);
  EXPECT_TRUE(has(kept, "<M27 3>")) << kept;
}

TEST_F(SettingsScreen, TimeoutMeasuredBetweenEnterAndTheNextKey) {
  // Enter starts the count; the next key is waiting at once, so the count is 0 polls, and the
  // key that ended it is dropped.
  kbd.push("\rk");
  timeout_entry(*ed, ".");
  EXPECT_EQ(ed->settings.chord_timeout, 0);
  EXPECT_TRUE(kbd.keys.empty());

  // Another first key gives no time-out at all.
  ed->settings.chord_timeout = 55;
  kbd.push("x");
  timeout_entry(*ed, ".");
  EXPECT_EQ(ed->settings.chord_timeout, 0);

  // A pending settings key runs first: S measures at once.
  ed->loop.pending_settings_key = 'S';
  // With the Tab from run the queue is Enter, k, Tab: the measurement takes the first two and the
  // Tab leaves the screen.
  kbd.push("\rk");
  const std::string out = run("");
  EXPECT_TRUE(has(out, "<M16><M17>")) << out;
  EXPECT_EQ(ed->loop.pending_settings_key, 0);
}

TEST_F(SettingsScreen, SummaryListsEverySetting) {
  ed->settings.indent = 2;
  ed->settings.chord_timeout = 500;
  ed->settings.timeout_divisor = 100;
  ed->settings.read_only = true;
  const std::string out = run(" ");
  // The time-out appears in display units: 500 over the divisor 100 gives <M47 5>.
  for (const char* want :
       {"<M40>", "<M41>", "<M47 5>", "<M48 0>", "<M49>", "<M52>", "<M53>", "<M55>", "<M57>",
        "<M140 2>", "<M59 18 32>", "<M155>", "<M60 doc.bse>"}) {
    EXPECT_TRUE(has(out, want)) << want << " in " << out;
  }
  // The screen-only edition shows nothing of a display.
  EXPECT_FALSE(has(out, "<M67>"));
}

TEST_F(SettingsScreen, FunctionKeysAndHelpLeave) {
  // The length is given because the string starts with a zero byte and would otherwise end up
  // empty. The screen is called directly, without the Tab that run adds, which would set the edit
  // mode too.
  kbd.push(std::string("\0\x3c", 2));  // F2
  settings_screen(*ed);
  EXPECT_EQ(ed->loop.screen_mode, mode::kEdit);
  ed->loop.screen_mode = mode::kSettings;
  kbd.push("h");
  settings_screen(*ed);
  // Help is passed on as a request and the mode stays on settings, unlike F2, which changes it to
  // edit.
  EXPECT_EQ(ed->loop.help_request, 1);
  EXPECT_EQ(ed->loop.screen_mode, mode::kSettings);
}

}  // namespace
}  // namespace hapto

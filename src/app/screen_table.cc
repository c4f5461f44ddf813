/*
 * Ties screen modes to the functions that run them. run_screen_pass walks the table once and
 * compares each row with the live ed.loop.screen_mode, so a screen chooses what follows by
 * changing that field. Small adapters give the screens one common signature.
 */
#include "app/screen_table.hh"

#include <array>

#include "app/program.hh"
#include "context/editor.hh"
#include "screens/edit_screen.hh"
#include "screens/file_screen.hh"
#include "screens/line_editor.hh"
#include "screens/output_screen.hh"
#include "screens/search.hh"
#include "screens/settings_screen.hh"

namespace hapto {
namespace {

using Screen = ScreenPass (*)(Editor&);

// The screen is a template argument, so each instance is a plain function that fits the Screen
// pointer.
template <void (*F)(Editor&)>
ScreenPass done_after(Editor& ed) {
  F(ed);
  return ScreenPass::kDone;
}

// A document that fails its checks ends the run: there is nothing left to save.
ScreenPass file_screen_pass(Editor& ed) {
  if (file_screen(ed) < 0) return ScreenPass::kStop;
  ed.loop.previous_mode = -1;
  ed.loop.screen_mode = mode::kEdit;
  return ScreenPass::kDone;
}

ScreenPass save_now_screen(Editor& ed) {
  save_now(ed);
  ed.loop.previous_mode = -1;
  ed.loop.screen_mode = mode::kEdit;
  return ScreenPass::kDone;
}

struct Entry {
  int16_t mode;
  Screen run;
};

// Row order matters: a switch back to an earlier row, such as kFile to kEdit, waits for the next
// pass.
constexpr std::array<Entry, 7> kScreens{{
    {mode::kEdit, done_after<edit_screen>},
    {mode::kLineEditor, done_after<line_editor>},
    {mode::kSearch, search_screen},
    {mode::kSettings, done_after<settings_screen>},
    {mode::kOutput, done_after<output_screen>},
    {mode::kFile, file_screen_pass},
    {mode::kSaveNow, save_now_screen},
}};

}  // namespace

ScreenPass run_screen_pass(Editor& ed) {
  for (const Entry& e : kScreens) {
    if (ed.loop.screen_mode != e.mode) continue;
    if (const ScreenPass pass = e.run(ed); pass != ScreenPass::kDone) return pass;
  }
  return ScreenPass::kDone;
}

}  // namespace hapto

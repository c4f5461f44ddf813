#include "app/screen_table.hh"

#include <array>

#include "app/editor.hh"
#include "app/program.hh"
#include "screens/edit_screen.hh"
#include "screens/line_editor.hh"
#include "screens/output_screen.hh"
#include "screens/search.hh"

namespace hapto {
namespace {

using Screen = ScreenPass (*)(Editor&);

template <void (*F)(Editor&)>
ScreenPass done_after(Editor& ed) {
  F(ed);
  return ScreenPass::kDone;
}

// Screens that this build does not have yet send the user back to the edit screen.
ScreenPass unavailable_screen(Editor& ed) {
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

constexpr std::array<Entry, 7> kScreens{{
    {mode::kEdit, done_after<edit_screen>},
    {mode::kLineEditor, done_after<line_editor>},
    {mode::kSearch, search_screen},
    {mode::kSettings, unavailable_screen},
    {mode::kOutput, done_after<output_screen>},
    {mode::kFile, unavailable_screen},
    {mode::kSaveNow, save_now_screen},
}};

}  // namespace

ScreenPass run_screen_pass(Editor& ed) {
  for (const Entry& e : kScreens) {
    if (ed.loop.screen_mode != e.mode) continue;
    if (e.run(ed) == ScreenPass::kAgain) return ScreenPass::kAgain;
  }
  return ScreenPass::kDone;
}

}  // namespace hapto

// Random sessions through the screen-mode loop with the history on: taking every step back
// walks the document back through states it really had, in reverse order, to the original;
// doing them all again walks forward through the same states to the final document.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/program.hh"
#include "support/editor_fixture.hh"

namespace hapto {
namespace {

// A script keyboard that lets the test look at the document before each key is read.
class WatchedKeyboard : public test::ScriptKeyboard {
 public:
  int read_byte() override {
    if (before_key && !keys.empty() && keys.front() != 0) before_key();
    return ScriptKeyboard::read_byte();
  }
  std::function<void()> before_key;
};

struct Key {
  bool ext;
  int code;
};

// Without Ctrl+PgUp and Ctrl+PgDn, which in the line editor open the settings screen, whose
// time-out measurement would take the keys that follow.
std::vector<Key> change_keys() {
  std::vector<Key> keys;
  for (const char* s = "ABC Z#;-8'.+/*()_Mm\r\n\t\t\t"; *s; ++s) keys.push_back({false, *s});
  for (int i = 0; i < 3; ++i) {
    keys.push_back({false, 0x1A});  // Ctrl+Z
  }
  keys.push_back({false, 0x19});  // Ctrl+Y
  keys.push_back({false, 0x08});
  for (int code :
       {scan::kUp, scan::kDown, scan::kLeft, scan::kRight, scan::kHome, scan::kEnd, scan::kPgUp,
        scan::kPgDn, scan::kDel, scan::kDel, scan::kIns, scan::kCtrlDel, scan::kF2, scan::kF3}) {
    keys.push_back({true, code});
  }
  return keys;
}

class UndoSession : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    ed = std::make_unique<Editor>(Edition::kLite, kbd, con, clock);
    ed->prefix = tmp.dir() + "/HAPTO.";
    std::string main;
    for (int p = 0; p < 64; ++p) {
      const char code = static_cast<char>(0x20 + p);
      main += static_cast<char>(p);
      main += std::string(3, code);
    }
    load_dictionaries(ed->dict, main, std::string(), std::string(2, '\0'));
  }
  void TearDown() override { ed.reset(); }

  void open_document(const std::string& body) {
    ASSERT_TRUE(
        test::write_file(ed->prefix + "tnj", std::string(504, ' ') + "00013218\r\n" + body));
    ASSERT_TRUE(ed->doc.work.open(ed->prefix + "tnj", "r+b"));
    ASSERT_TRUE(ed->doc.scratch.open(ed->prefix + "tmp", "w+b"));
    ASSERT_TRUE(ed->journal.start(ed->prefix + "jnl", ed->prefix + "jnl.bad", 64 << 20));
    ed->doc.work.seek(kBodyStart);
  }

  // The whole text as it stands: inside the line editor the lines it finished and the current
  // line are held in memory, in place of the work file's bytes from the first changed line to
  // the rest.
  std::string document() {
    Document& d = ed->doc;
    d.work.flush();
    std::string work = test::read_file(ed->prefix + "tnj");
    if (!ed->journal.recording() || d.rest_at < 0 || !d.held.changed) return work;
    return work.substr(0, static_cast<size_t>(d.held.from)) + d.held.done +
           std::string(d.cur.line_buffer, strnlen(d.cur.line_buffer, kLineBufferSize)) +
           work.substr(static_cast<size_t>(d.rest_at));
  }

  // Runs the loop over the keys, keeping each new state seen before a key.
  std::vector<std::string> run(const std::vector<Key>& keys) {
    std::vector<std::string> seen;
    kbd.before_key = [&] {
      std::string now = document();
      if (seen.empty() || seen.back() != now) seen.push_back(std::move(now));
    };
    for (const Key& k : keys) {
      if (k.ext) {
        kbd.push_ext(k.code);
      } else {
        kbd.push(std::string(1, static_cast<char>(k.code)));
      }
    }
    kbd.end_is_waiting = true;
    ed->loop.screen_mode = mode::kEdit;
    screen_mode_loop(*ed);
    kbd.before_key = nullptr;
    kbd.end_is_waiting = false;
    std::string last = document();
    if (seen.empty() || seen.back() != last) seen.push_back(std::move(last));
    return seen;
  }

  test::TempDir tmp{"hapto-undo-"};
  WatchedKeyboard kbd;
  test::RecordingConsole con;
  test::SteppingClock clock;
  std::unique_ptr<Editor> ed;
};

// True when every state of part appears in whole in the same order.
bool in_order(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  size_t at = 0;
  for (const std::string& s : part) {
    while (at < whole.size() && whole[at] != s) ++at;
    if (at == whole.size()) return false;
  }
  return true;
}

TEST_P(UndoSession, EveryUndoGoesBackToAStateTheDocumentHad) {
  std::mt19937 rng(static_cast<unsigned>(GetParam()));
  std::string body;
  for (int i = 0; i < 30; ++i) {
    body += std::string(1 + rng() % 10, static_cast<char>('A' + rng() % 20)) + "\r\n";
  }
  body += "\fLAST";
  open_document(body);
  ed->settings.lines_per_page = static_cast<int16_t>(rng() % 2 ? 4 : 18);
  ed->settings.indent = static_cast<int16_t>(rng() % 3);
  ed->settings.insert_mode = static_cast<int16_t>(rng() % 2);

  const std::vector<Key> set = change_keys();
  std::vector<Key> keys;
  for (int i = 0; i < 400; ++i) keys.push_back(set[rng() % set.size()]);
  const std::vector<std::string> history = run(keys);
  ASSERT_GT(history.size(), 20u) << "seed " << GetParam() << " keys left " << kbd.keys.size()
                                 << " mode " << ed->loop.screen_mode;

  const std::vector<std::string> undone = run(std::vector<Key>(600, Key{false, 0x1A}));
  std::vector<std::string> backwards(history.rbegin(), history.rend());
  EXPECT_TRUE(in_order(undone, backwards)) << "seed " << GetParam();
  EXPECT_EQ(undone.front(), history.back()) << "seed " << GetParam();
  EXPECT_EQ(undone.back(), history.front()) << "seed " << GetParam();
  EXPECT_FALSE(ed->journal.can_undo());

  // Redo walks the same states forward, and on through any steps the session itself had
  // taken back at its end.
  const std::vector<std::string> redone = run(std::vector<Key>(600, Key{false, 0x19}));
  ASSERT_GE(redone.size(), undone.size()) << "seed " << GetParam();
  EXPECT_TRUE(std::equal(undone.rbegin(), undone.rend(), redone.begin())) << "seed " << GetParam();
  EXPECT_TRUE(in_order(redone, history)) << "seed " << GetParam();
  EXPECT_FALSE(ed->journal.can_redo());
  EXPECT_EQ(ed->doc.scratch.length(), 0);
}

class TabOut : public UndoSession {};

// Tab from the line editor answers first, the move after the frame: by the next key the
// work file holds the change (never the document before it again), the record of the move
// says none, and the stay is one step.
TEST_F(TabOut, TheMoveIsDoneBeforeTheNextKeyAsOneStep) {
  const std::string body = "AB\r\nCD\r\nEF\r\n";
  open_document(body);
  ASSERT_TRUE(ed->doc.role.open(ed->prefix + "tmp.role"));
  ed->settings.insert_mode = 1;
  const std::string before = document();
  const std::vector<std::string> seen =
      run({{false, '\t'}, {false, 'C'}, {false, '\t'}, {true, scan::kDown}, {true, scan::kUp}});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], before);
  EXPECT_EQ(seen[1].substr(kBodyStart), "C" + body);
  EXPECT_FALSE(ScratchRole::read(ed->prefix + "tmp.role").moving);
  EXPECT_EQ(ed->doc.scratch.length(), 0);
  EXPECT_FALSE(ed->loop.way_out_pending);
  const std::vector<std::string> undone = run({{false, 0x1A}});
  EXPECT_EQ(undone.back(), before);
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoSession, ::testing::Range(1, 21),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace hapto

// Long random key sessions through the screen-mode loop: whatever the keys, the editor neither
// hangs nor corrupts the document, and the scratch file is empty again when the loop ends.
#include <gtest/gtest.h>

#include <random>

#include "app/program.hh"
#include "support/editor_fixture.hh"
#include "translate/test_dictionaries.hh"

namespace hapto {
namespace {

using test::EditorFixture;

struct Key {
  bool ext;
  int code;
};

// The keys of the edit screen and the line editor, without the ones that end the run.
std::vector<Key> key_set() {
  std::vector<Key> keys;
  // No help key: the end of a help page drops every key typed ahead, which would end the script.
  for (const char* s = "ABC Z#,;-80'1.+/*()_XxMm\r\n\tfdsjklfdsjkl"; *s; ++s) {
    keys.push_back({false, *s});
  }
  keys.push_back({false, 0x08});
  for (int code :
       {scan::kUp,       scan::kDown,      scan::kLeft,     scan::kRight,   scan::kHome,
        scan::kEnd,      scan::kPgUp,      scan::kPgDn,     scan::kDel,     scan::kIns,
        scan::kCtrlLeft, scan::kCtrlRight, scan::kCtrlHome, scan::kCtrlEnd, scan::kCtrlPgUp,
        scan::kCtrlPgDn, scan::kCtrlUp,    scan::kCtrlDown, scan::kCtrlDel, scan::kF2,
        scan::kF3,       scan::kF4,        scan::kF5,       scan::kF9,      scan::kF10}) {
    keys.push_back({true, code});
  }
  return keys;
}

bool well_formed(const std::string& body) {
  for (size_t i = 0; i < body.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    if (c == '\r') {
      if (i + 1 >= body.size() || body[i + 1] != '\n') return false;
    } else if (c == '\n') {
      if (i == 0 || body[i - 1] != '\r') return false;
    } else if (c != '\f' && (c < 0x20 || c > 0x5F)) {
      return false;
    }
  }
  return true;
}

class RandomSession : public EditorFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RandomSession, KeepsTheDocumentWellFormed) {
  std::mt19937 rng(static_cast<unsigned>(GetParam()));
  std::string body;
  // Every third seed mixes in lines at and past the size of the line buffer.
  const bool long_lines = GetParam() % 3 == 0;
  for (int i = 0; i < 40; ++i) {
    size_t n = long_lines && rng() % 4 == 0 ? 1015 + rng() % 20 : 1 + rng() % 12;
    body += std::string(n, static_cast<char>('A' + rng() % 20)) + "\r\n";
  }
  body += "\fLAST";
  open_document(body);
  ed->settings.lines_per_page = static_cast<int16_t>(rng() % 2 ? 4 : 18);
  ed->settings.indent = static_cast<int16_t>(rng() % 3);
  ed->settings.announce_deletions = rng() % 2;
  ed->settings.insert_mode = static_cast<int16_t>(rng() % 2);
  const bool read_only = rng() % 5 == 0;
  ed->settings.read_only = read_only;
  // Half the sessions write with six-key chords, with or without a chord time-out.
  if (rng() % 2) {
    using test::key_record;
    std::string main;
    for (int p = 0; p < 64; ++p) {
      main += static_cast<char>(p);
      main += static_cast<char>(0x20 + p);
      main += "XX";
    }
    load_dictionaries(ed->dict, main, std::string(),
                      test::key_dictionary({key_record('f', 0x20, 1), key_record('d', 0x10, 1),
                                            key_record('s', 0x08, 1), key_record('j', 0x04, 1),
                                            key_record('k', 0x02, 1), key_record('l', 0x01, 1),
                                            key_record('C', 0x1C, 0)},
                                           {}));
    ed->settings.key_entry_mode = 1;
    ed->settings.chord_timeout = rng() % 2 ? 0 : 40;
  }
  const std::vector<Key> keys = key_set();
  for (int i = 0; i < 3000; ++i) {
    const Key& k = keys[rng() % keys.size()];
    if (k.ext) {
      kbd.push_ext(k.code);
    } else {
      kbd.push(std::string(1, static_cast<char>(k.code)));
    }
  }
  // The script ends with ESC, which ends the loop, also inside a chord.
  kbd.end_is_waiting = true;
  screen_mode_loop(*ed);
  EXPECT_EQ(kbd.exhausted, 1);
  EXPECT_TRUE(well_formed(this->body())) << "seed " << GetParam();
  if (read_only) {
    EXPECT_EQ(this->body(), body) << "seed " << GetParam();
  }
  EXPECT_EQ(ed->doc.scratch.length(), 0);
  EXPECT_GE(ed->doc.work.tell(), kBodyStart);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSession, ::testing::Range(1, 41),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace hapto

#pragma once
// An editor on a real work file and scratch file in a temporary directory, with a message
// catalogue whose message n reads "<Mn>" and a small main dictionary, for the line editor and
// search tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/constants.hh"
#include "context/editor.hh"
#include "document/document.hh"
#include "support/fakes.hh"
#include "support/temp_dir.hh"
#include "translate/dictionary.hh"

namespace hapto::test::line_editing {

// Main dictionary: 64 records in pattern order. The letters A-E have their usual patterns;
// every other code takes a free slot. Each reading is "r" plus the code itself.
inline std::string small_main_dictionary() {
  uint8_t code_of[64] = {};
  code_of[0x00] = ' ';
  code_of[0x20] = 'A';  // dot 1
  code_of[0x30] = 'B';  // dots 1-2
  code_of[0x24] = 'C';  // dots 1-4
  code_of[0x26] = 'D';  // dots 1-4-5
  code_of[0x22] = 'E';  // dots 1-5
  bool used[256] = {};
  for (uint8_t c : code_of) used[c] = true;
  used[0] = false;
  int next = 0x21;
  for (int p = 1; p < 64; ++p) {
    if (code_of[p] != 0) continue;
    while (used[next]) ++next;
    code_of[p] = static_cast<uint8_t>(next);
    used[next] = true;
  }
  std::string bytes;
  for (int p = 0; p < 64; ++p) {
    bytes += static_cast<char>(p);
    bytes += static_cast<char>(code_of[p]);
    bytes += 'r';
    bytes += static_cast<char>(code_of[p]);
  }
  return bytes;
}

// Key dictionary: section 1 makes f d s j k l the dot keys 1 to 6; section 2 is empty.
inline std::string dot_key_dictionary() {
  const char keys[] = "fdsjkl";
  std::string bytes;
  bytes += static_cast<char>(6);
  bytes += static_cast<char>(0);
  for (int i = 0; i < 6; ++i) {
    bytes += keys[i];
    bytes += static_cast<char>(0x20 >> i);
    bytes += static_cast<char>(1);
  }
  bytes += static_cast<char>(0);
  return bytes;
}

class LineEditorFixture : public ::testing::Test {
 protected:
  LineEditorFixture() : ed(Edition::kLite, kbd, con, clock) {}

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    // The editor's own files (the owner record, the history) go here, never into the folder
    // the tests run in.
    ed.program_dir = ed.state_dir = tmp.dir() + "/";
    ed.prefix = ed.state_dir + "HAPTO.";
    std::string msg = "; test catalogue\n#2\nhelp\n#99\n";
    for (int n = 1; n <= 161; ++n) {
      if (n == 125 || n == 137) {
        msg += "<M" + std::to_string(n) + ":%s>\n";
      } else {
        msg += "<M" + std::to_string(n) + ">\n";
      }
    }
    tmp.write("HAPTO.msg", msg);
    ASSERT_TRUE(ed.msg.open(tmp.path("HAPTO.msg")));
    load_dictionaries(ed.dict, small_main_dictionary(), "", dot_key_dictionary());
    ASSERT_TRUE(ed.doc.scratch.open(tmp.path("HAPTO.tmp"), "w+b"));
    ed.loop.screen_mode = 3;
    ed.loop.previous_mode = 3;
  }

  void TearDown() override {
    ed.doc.work.close();
    ed.doc.scratch.close();
    ed.msg.close();
  }

  // A fresh work file with the given body; the cursor on the first line.
  void load(const std::string& body) {
    std::string header(512, ' ');
    header += "\r\n";
    tmp.write("HAPTO.tnj", header + body);
    ASSERT_TRUE(ed.doc.work.open(tmp.path("HAPTO.tnj"), "r+b"));
    place(kBodyStart, 0);
  }

  // As the edit screen leaves it: the work file at the line start, the column set.
  void place(int32_t line_start, int16_t column) {
    ed.doc.work.seek(line_start);
    locate_position(ed.doc, ed.rules(), line_start);
    ed.doc.cur.line_start = line_start;
    ed.doc.cur.column = column;
    ed.doc.work.seek(line_start);
  }

  std::string body() {
    ed.doc.work.flush();
    return tmp.read("HAPTO.tnj").substr(kBodyStart);
  }

  int64_t scratch_length() {
    ed.doc.scratch.flush();
    return static_cast<int64_t>(tmp.read("HAPTO.tmp").size());
  }

  // As the line editor holds a line it took up after "P": the work file holds "P", the line
  // and rest; the line is in the line buffer, and the rest goes on in the work file after it.
  void hold(const std::string& text, const std::string& rest, int16_t column) {
    load("P\r\n" + text + rest);
    place(kBodyStart + 3, column);
    ed.doc.held = HeldLines{};
    ed.doc.held.from = kBodyStart + 3;
    ed.doc.rest_at = kBodyStart + 3 + static_cast<int64_t>(text.size());
    ed.doc.held.taken = ed.doc.rest_at;
    ed.doc.held.recorded.pos = kBodyStart + 3;
    set_line(text, column);
  }

  // The body as the line editor holds it: the work file up to the held lines, the lines the
  // stay finished, the line buffer, and the work file's rest.
  std::string held_body() {
    const std::string work = tmp.read("HAPTO.tnj");
    const HeldLines& h = ed.doc.held;
    return work.substr(kBodyStart, static_cast<size_t>(h.from - kBodyStart)) + h.done + line() +
           work.substr(static_cast<size_t>(ed.doc.rest_at));
  }

  // The scratch file holds exactly these bytes, read from its start.
  void fill_scratch(const std::string& bytes) {
    ed.doc.scratch.set_length(0);
    ed.doc.scratch.write(bytes);
    ed.doc.scratch.flush();
    ed.doc.scratch.seek(0);
  }

  void set_line(const std::string& text, int16_t column) {
    ASSERT_LT(text.size(), static_cast<size_t>(kLineBufferSize));
    std::memcpy(ed.doc.cur.line_buffer, text.data(), text.size());
    ed.doc.cur.line_buffer[text.size()] = 0;
    ed.doc.cur.cell_count = cell_count(ed.doc.cur.line_buffer);
    ed.doc.cur.column = column;
  }

  std::string line() const { return std::string(ed.doc.cur.line_buffer); }
  std::string pattern() const { return std::string(ed.search_pattern.data()); }
  void set_pattern(const std::string& p) {
    std::memset(ed.search_pattern.data(), 0, ed.search_pattern.size());
    std::memcpy(ed.search_pattern.data(), p.data(), p.size());
  }

  bool shown(int n) const {
    return con.text.find("<M" + std::to_string(n) + ">") != std::string::npos;
  }

  TempDir tmp{"hapto-le-"};  // first, so it goes after the editor has closed its files
  ScriptKeyboard kbd;
  RecordingConsole con;
  SteppingClock clock;
  Editor ed;
};

}  // namespace hapto::test::line_editing

#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "context/editor.hh"
#include "support/fakes.hh"
#include "support/temp_dir.hh"

namespace hapto::test {

// An editor on a scratch directory, with a work file and a scratch file of its own and a
// small main dictionary in which every code reads as itself twice ("A" reads "AA").
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    ed = std::make_unique<Editor>(Edition::kLite, kbd, con, clock);
    ed->program_dir = tmp.dir() + "/";
    ed->state_dir = ed->program_dir;
    ed->prefix = ed->state_dir + "HAPTO.";
    std::string main;
    for (int p = 0; p < 64; ++p) {
      char code = static_cast<char>(0x20 + p);
      main += static_cast<char>(p);
      main += code;
      main += code;
      main += code;
    }
    load_dictionaries(ed->dict, main, std::string(), std::string(2, '\0'));
  }
  void TearDown() override { ed.reset(); }

  // Opens the work file with a fresh header and the given body, and the scratch file.
  void open_document(const std::string& body) {
    std::string header(504, ' ');
    header += "00013218\r\n";
    ASSERT_TRUE(write_file(ed->prefix + "tnj", header + body));
    ASSERT_TRUE(ed->doc.work.open(ed->prefix + "tnj", "r+b"));
    ASSERT_TRUE(ed->doc.scratch.open(ed->prefix + "tmp", "w+b"));
    ed->doc.work.seek(kBodyStart);
  }

  std::string work_bytes() {
    ed->doc.work.flush();
    return read_file(ed->prefix + "tnj");
  }
  std::string body() { return work_bytes().substr(kBodyStart); }

  TempDir tmp{"hapto-unit-"};  // first, so it goes after the editor has closed its files
  ScriptKeyboard kbd;
  RecordingConsole con;
  SteppingClock clock;
  std::unique_ptr<Editor> ed;
};

}  // namespace hapto::test

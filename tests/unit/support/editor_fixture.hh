#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "frame/editor.hh"
#include "support/fakes.hh"

namespace hapto::test {

// An editor on a scratch directory, with a work file and a scratch file of its own and a
// small main dictionary in which every code reads as itself twice ("A" reads "AA").
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("hapto-unit-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ed = std::make_unique<Editor>(Edition::kLite, kbd, con, clock);
    ed->program_dir = dir.string() + "/";
    ed->prefix = ed->program_dir + "HAPTO.";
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
  void TearDown() override {
    ed.reset();
    std::filesystem::remove_all(dir);
  }

  // Opens the work file with a fresh header and the given body, and the scratch file.
  void open_document(const std::string& body) {
    std::string header(504, ' ');
    header += "00013218\r\n";
    std::ofstream(ed->prefix + "tnj", std::ios::binary) << header << body;
    ASSERT_TRUE(ed->doc.work.open(ed->prefix + "tnj", "r+b"));
    ASSERT_TRUE(ed->doc.scratch.open(ed->prefix + "tmp", "w+b"));
    ed->doc.work.seek(kBodyStart);
  }

  std::string work_bytes() {
    ed->doc.work.flush();
    std::ifstream in(ed->prefix + "tnj", std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return s;
  }
  std::string body() { return work_bytes().substr(kBodyStart); }

  std::filesystem::path dir;
  ScriptKeyboard kbd;
  RecordingConsole con;
  SteppingClock clock;
  std::unique_ptr<Editor> ed;
};

}  // namespace hapto::test

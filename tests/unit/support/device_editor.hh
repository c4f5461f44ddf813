#pragma once
#include <gtest/gtest.h>

#include <string>

#include "context/editor.hh"
#include "support/fakes.hh"
#include "support/recording_display.hh"
#include "support/temp_dir.hh"

namespace hapto::test {

// A device-edition editor on a scratch directory, for tests of what the display is told: a
// guide catalogue of its own (guides: the lines after the header), the display open, and a
// work file with body and a scratch file, the work file at the body's start.
struct DeviceEditor {
  DeviceEditor(const std::string& guides, const std::string& body) {
    const std::string header = std::string(504, ' ') + "00013218\r\n";
    EXPECT_TRUE(tmp.ok());
    // The editor's own files (the owner record, the history) go here, never into the folder
    // the tests run in.
    ed.program_dir = ed.state_dir = tmp.dir() + "/";
    ed.prefix = ed.state_dir + "HAPTO.";
    EXPECT_TRUE(write_file(tmp.path("HAPTO.gdc"), header + guides));
    EXPECT_TRUE(ed.gdc.open(tmp.path("HAPTO.gdc")));
    EXPECT_EQ(display.open(), 0);
    EXPECT_TRUE(write_file(tmp.path("HAPTO.tnj"), header + body));
    EXPECT_TRUE(ed.doc.work.open(tmp.path("HAPTO.tnj"), "r+b"));
    EXPECT_TRUE(ed.doc.scratch.open(tmp.path("HAPTO.tmp"), "w+b"));
    ed.doc.work.seek(kBodyStart);
  }
  ~DeviceEditor() {
    ed.doc.work.close();
    ed.doc.scratch.close();
  }

  TempDir tmp;  // first, so it goes after the editor has closed its files
  ScriptKeyboard kbd;
  RecordingConsole con;
  SteppingClock clock;
  RecordingDisplay display;
  Editor ed{Edition::kDevice, kbd, con, clock, display};
};

}  // namespace hapto::test

#include "platform/command_runner.hh"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fakes.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

// A keyboard that records the mode switches around a command.
class ModeKeyboard : public test::ScriptKeyboard {
 public:
  void suspend() override { log += "S"; }
  void resume() override { log += "R"; }
  std::string log;
};

TEST(CommandRunner, QuotingKeepsANameOneWord) {
  EXPECT_EQ(shell_quote("a b"), "'a b'");
  EXPECT_EQ(shell_quote("it's;x"), "'it'\\''s;x'");
  EXPECT_EQ(shell_quote(""), "''");
}

TEST(CommandRunner, CopyAndListCommands) {
  struct Case {
    const char* destination;
    const char* command;
  };
  const Case cases[] = {
      {"PRN", "lp -o raw -- 'my doc.bse'"},
      {" lpt2 ", "lp -o raw -- 'my doc.bse'"},
      {"LPT4", "cp -- 'my doc.bse' LPT4"},
      {"/tmp/x y", "cp -- 'my doc.bse' /tmp/x y"},  // what the user typed stays as typed
  };
  for (const Case& c : cases) EXPECT_EQ(copy_command("my doc.bse", c.destination), c.command);
  EXPECT_EQ(list_command("a;b.bse"), "ls -l -- 'a;b.bse'");
}

TEST(CommandRunner, RunsThroughTheShellInNormalMode) {
  test::TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  ModeKeyboard kbd;
  ShellCommandRunner runner(kbd);
  // Names that would run a second command, or break the line, if they were not quoted.
  for (const char* base : {"a b; touch pwned", "it's.bse", "$(touch pwned)", "-n"}) {
    SCOPED_TRACE(base);
    ASSERT_TRUE(test::write_file(tmp.path(base), base));
    const std::string cmd =
        "cd " + shell_quote(tmp.dir()) + " && " + copy_command(base, "copy.bse");
    EXPECT_EQ(runner.run(cmd), 0);
    EXPECT_EQ(tmp.read("copy.bse"), base);
    EXPECT_FALSE(std::filesystem::exists(tmp.path("pwned")));
  }
  EXPECT_EQ(kbd.log, "SRSRSRSR");
  EXPECT_EQ(runner.run("exit 3"), 3);
  // With a console, the command's lines wrap and the editor's stop at the margin again.
  test::RecordingConsole con;
  ShellCommandRunner wrapping(kbd, &con);
  EXPECT_EQ(wrapping.run("true"), 0);
  EXPECT_EQ(con.text, "\x1b[?7h\x1b[?7l");
}

}  // namespace
}  // namespace hapto

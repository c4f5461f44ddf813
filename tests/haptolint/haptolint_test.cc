// Golden tests of the braille checker: each runs the built program in a temporary directory and
// checks its exit status and the exact bytes it printed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

class HaptolintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "haptolint-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
    dir_ = top_ / "work";
    fs::create_directory(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(top_, ec);
  }

  void write(const std::string& name, const std::string& content) {
    std::ofstream f(dir_ / name, std::ios::binary);
    f << content;
    ASSERT_TRUE(f.good());
  }
  std::string read(const std::string& name) { return read_file(dir_ / name); }
  std::set<std::string> names() {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(dir_)) s.insert(e.path().filename().string());
    return s;
  }

  // Runs program (the built one unless given) in the work directory; what it prints goes to
  // files beside that directory, so the directory holds only what the program wrote.
  Outcome run(const std::vector<std::string>& args,
              const std::string& program = HAPTOLINT_PROGRAM) {
    const std::string out_path = (top_ / "stdout").string(), err_path = (top_ / "stderr").string();
    std::vector<std::string> words{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\" >\"$OUT\" 2>\"$ERR\"",
                                   dir_.string(), program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_words{"OUT=" + out_path, "ERR=" + err_path};
    for (char** e = environ; *e; ++e) env_words.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& w : env_words) envp.push_back(w.data());
    envp.push_back(nullptr);

    Outcome o;
    pid_t pid;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), envp.data()) != 0) {
      ADD_FAILURE() << "cannot start " << program;
      return o;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = read_file(out_path);
    o.err = read_file(err_path);
    return o;
  }

  fs::path top_, dir_;
};

std::string header(const char* format = "3218") {
  return std::string(504, ' ') + "0001" + format + "\r\n";
}

// Slips of several rules on one page: the unclosed parenthesis of line 1 is known only at the
// paragraph's end but comes first, in the order of the document.
const std::string kSlips = header() + "  7KK#AB-*\r\n** \r\nK,*  *\r\n**#\r\nAB\r\n";

TEST_F(HaptolintTest, PrintsOneFindingALineInOrderWithASummary) {
  write("doc.bse", kSlips);
  const Outcome o = run({"doc.bse"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "doc.bse:P1-L1-C3: warning: the parenthesis (dots 2-3-5-6) opened and not closed in "
            "the paragraph [unclosed-bracket]\n"
            "doc.bse:P1-L1-C9: warning: connector (dots 3-6) after a number before a kana that "
            "cannot be read as a digit [needless-connector]\n"
            "doc.bse:P1-L2-C3: warning: 1 blank at the end of the line [trailing-blank]\n"
            "doc.bse:P1-L3-C2: warning: the semi-voiced sign (dot 6) before a cell that cannot "
            "take it [prefix-no-kana]\n"
            "doc.bse:P1-L3-C4: warning: 2 blanks inside the line [double-blank]\n"
            "doc.bse:P1-L4-C3: warning: the number sign (dots 3-4-5-6) at the end of the line, "
            "cut from its digit on the next line [cut-at-line-end]\n"
            "doc.bse: 6 warnings\n");
}

TEST_F(HaptolintTest, JsonLinesAndRulesLeftOut) {
  write("doc.bse", kSlips);
  const Outcome o = run({"--format", "json", "--no-unclosed-bracket", "--no-double-blank",
                         "--no-needless-connector", "--no-cut-at-line-end", "doc.bse"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "{\"file\":\"doc.bse\",\"page\":1,\"line\":2,\"cell\":3,\"severity\":\"warning\","
            "\"rule\":\"trailing-blank\",\"message\":\"1 blank at the end of the line\"}\n"
            "{\"file\":\"doc.bse\",\"page\":1,\"line\":3,\"cell\":2,\"severity\":\"warning\","
            "\"rule\":\"prefix-no-kana\",\"message\":\"the semi-voiced sign (dot 6) before a "
            "cell that cannot take it\"}\n");
  // Every rule off: nothing found, exit status 0.
  std::vector<std::string> all{"--no-trailing-blank",
                               "--no-prefix-no-kana",
                               "--no-unclosed-bracket",
                               "--no-double-blank",
                               "--no-needless-connector",
                               "--no-cut-at-line-end",
                               "doc.bse"};
  const Outcome none = run(all);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "doc.bse: no warnings\n");
}

TEST_F(HaptolintTest, TheSampleDocumentIsCleanAndLimitsCanBeSet) {
  write("sample.bse", read_file(std::string(HAPTO_SOURCE_DIR) + "/data/sample.bse"));
  const Outcome clean = run({"sample.bse"});
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, "sample.bse: no warnings\n");
  // Two lines of five cells checked against four cells and one line a page.
  write("wide.bse", header() + "AAAAA\r\nAAAAA\r\n");
  const Outcome wide = run({"--page-format=0401", "wide.bse"});
  EXPECT_EQ(wide.status, 1);
  EXPECT_EQ(wide.out,
            "wide.bse:P1-L1-C5: warning: the line has 5 cells, more than the line width 4 "
            "[line-too-long]\n"
            "wide.bse:P1-L2-C1: warning: the page has more lines than the 1 lines per page "
            "[page-too-long]\n"
            "wide.bse:P1-L2-C5: warning: the line has 5 cells, more than the line width 4 "
            "[line-too-long]\n"
            "wide.bse: 3 warnings\n");
}

TEST_F(HaptolintTest, TroubleIsExitStatusTwo) {
  write("bad.bse", header() +
                       "AB\r\nA\x01"
                       "B\r\n");
  write("short.bse", "not a header\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  const Case cases[] = {
      {{"bad.bse"},
       "",
       "haptolint: bad.bse: page 1, line 2: the byte 0x01 is no braille cell (cell 2)\n"},
      {{"short.bse"},
       "",
       "haptolint: short.bse: the header line is not 512 characters ending in the format "
       "digits\n"},
      {{"none.bse"}, "", "haptolint: none.bse: No such file or directory\n"},
      {{"--no-such-rule", "bad.bse"},
       "",
       "haptolint: no rule is called such-rule (haptolint --rules lists them) (haptolint --help "
       "lists the options)\n"},
      {{"--format", "xml", "bad.bse"},
       "",
       "haptolint: --format takes json or text (haptolint --help lists the options)\n"},
      {{}, "", "haptolint: give a document to check (haptolint --help lists the options)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
  }
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: haptolint"), std::string::npos);
  const Outcome rules = run({"--rules"});
  EXPECT_EQ(rules.status, 0);
  EXPECT_NE(rules.out.find("capital-no-letter"), std::string::npos);
}

}  // namespace

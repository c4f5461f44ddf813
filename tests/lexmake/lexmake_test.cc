// Golden tests: the real lexmake runs in a temporary directory on small sources; every output is
// compared byte for byte, with the report on standard output and the exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace hapto {
namespace {

namespace fs = std::filesystem;

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

const std::string kBanner = "LEXMAKE Version 1.10\n";

// "LEXMAKE [1/2/3]\n1:HAPTO.DIC\n2:HAPTOZEN.DIC\n3:HAPTOKEY.DIC\n0:全て.\n" in Shift-JIS.
const std::string kUsage =
    "LEXMAKE [1/2/3]\n1:HAPTO.DIC\n2:HAPTOZEN.DIC\n3:HAPTOKEY.DIC\n0:"
    "\x91\x53\x82\xc4"
    ".\n";

// "ファイル %s がオープンできません。\n" in Shift-JIS, with the name filled in.
std::string cannot_open(const std::string& name) {
  return "\x83\x74\x83\x40\x83\x43\x83\x8b " + name +
         " \x82\xaa\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42"
         "\n";
}

struct RunResult {
  int status = -1;
  std::string out;
};

class LexmakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "lexmake-test-XXXXXX").string();
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    dir_ = buffer.data();
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void write(const std::string& name, const std::string& content) {
    std::ofstream file(dir_ / name, std::ios::binary);
    file << content;
  }

  std::string read(const std::string& name) {
    std::ifstream file(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  bool exists(const std::string& name) { return fs::exists(dir_ / name); }

  // Runs lexmake with the given arguments in the test directory (no shell in between, so "/?"
  // arrives as it is).
  RunResult run(const std::vector<std::string>& args) {
    RunResult result;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(pipe_ends[1], STDOUT_FILENO);
      close(pipe_ends[0]);
      close(pipe_ends[1]);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(LEXMAKE_PATH));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(LEXMAKE_PATH, argv.data());
      _exit(127);
    }
    close(pipe_ends[1]);
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0) result.out.append(chunk, got);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  fs::path dir_;
};

TEST_F(LexmakeTest, MainSourceKeepsOnlyNineByteDotLines) {
  write("hapto.dat",
        "# the dots of A, then its code and reading\n"
        "100000A\x82\xa0\n"         // 9 bytes: a record
        "100000A\x82\n"             // 8 bytes: skipped
        "100000A\x82\xa0x\n"        // 10 bytes: skipped
        "102000A\x82\xa0\n"         // a 2 among the dots: skipped
        "000000 \x81\xa1\n"         // the blank cell: pattern byte 0
        "110000B\x82\xa2\r\n"       // CR LF ending
        "010000\"\x81\x45\rjunk\n"  // cut at the CR: 9 bytes
        "\n"
        "111111=ab");  // half-width reading, no line ending
  const RunResult r = run({"1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "hapto.dat -> hapto.dic 5\nEnd.\n");
  EXPECT_EQ(read("hapto.dic"), bytes({0x20, 'A',  0x82, 0xA0, 0x00, ' ',  0x81, 0xA1, 0x30, 'B',
                                      0x82, 0xA2, 0x10, '"',  0x81, 0x45, 0x3F, '=',  'a',  'b'}));
  EXPECT_FALSE(exists("haptozen.dic"));
  EXPECT_FALSE(exists("haptokey.dic"));
}

TEST_F(LexmakeTest, MainDictionaryKeepsSixtyFourRecordsButCountsAll) {
  std::string source;
  std::string expected;
  for (int i = 0; i < 70; ++i) {
    const int pattern = i % 64;
    for (int bit = 5; bit >= 0; --bit) source.push_back((pattern >> bit) & 1 ? '1' : '0');
    source.push_back(static_cast<char>(0x20 + pattern));
    source += i < 64 ? "ab\n" : "zz\n";
    if (i < 64) expected += bytes({pattern, 0x20 + pattern, 'a', 'b'});
  }
  write("hapto.dat", source);
  const RunResult r = run({"1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "hapto.dat -> hapto.dic 70\nEnd.\n");
  EXPECT_EQ(read("hapto.dic"), expected);
}

TEST_F(LexmakeTest, FullWidthSourceNeedsSpaceOrCommaAsFifthByte) {
  write("haptozen.dat",
        "\x82\x60\x82\x61 \x82\x62\x82\x63\n"  // ＡＢ ＣＤ, space separator
        "xy  ,z   \n"                          // comma separator, padded texts
        "ABCD\tEFGH\n"                         // tab: skipped
        "ABCDEFGHI\n"                          // no separator: skipped
        "ABCD EFG\n"                           // 8 bytes: skipped
        "ABCD EFGHI\n"                         // 10 bytes: skipped
        "PQRS,TUVW\r\n");
  const RunResult r = run({"2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "haptozen.dat -> haptozen.dic 3\nEnd.\n");
  EXPECT_EQ(read("haptozen.dic"),
            "\x82\x60\x82\x61\x82\x62\x82\x63"
            "xy  z   PQRSTUVW");
}

TEST_F(LexmakeTest, KeySourceWritesBothSectionsAndTheCount) {
  write("haptokey.dat",
        "k100000\n"  // before any section: skipped
        "ab\n"       // skipped as well
        "{1}\n"
        "F100000\n"   // 7 bytes: dot key, dot 1
        "ab\n"        // 2 bytes: a stands for b
        "eX1C\n"      // 4 bytes, hexadecimal value
        "cxff\n"      // lower-case x and digits
        "wXG1\n"      // G is no digit and counts as 0
        "zY12\n"      // 4 bytes without X: skipped
        "1\n"         // 1 byte: dot key without dots
        "211\n"       // 3 bytes: dots 1 and 2
        "31a1b\n"     // 5 bytes: only the 1s raise dots
        "400001\n"    // 6 bytes: dot 5
        "5111111\n"   // 7 bytes: all six dots
        "L0000011\n"  // 8 bytes: skipped
        "{2}\n"
        "J000100\n"
        "xX41\r\n");
  const RunResult r = run({"3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "haptokey.dat -> haptokey.dic 1:10 2:2\nEnd.\n");
  EXPECT_EQ(read("haptokey.dic"),
            bytes({10,  0,    'F',  0x20, 1,    'a', 'b',  0,   'e',  0x1C, 0,   'c',  0xFF,
                   0,   'w',  0x01, 0,    '1',  0,   1,    '2', 0x30, 1,    '3', 0x28, 1,
                   '4', 0x02, 1,    '5',  0x3F, 1,   0x00, 'J', 0x04, 1,    'x', 0x41, 0}));
}

struct KeyCase {
  const char* name;
  const char* source;
  const char* report;
  std::string dictionary;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class KeySectionsTest : public LexmakeTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeySectionsTest, WritesSectionsAsMarked) {
  write("haptokey.dat", GetParam().source);
  const RunResult r = run({"3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "haptokey.dat -> haptokey.dic" + GetParam().report + "\nEnd.\n");
  EXPECT_EQ(read("haptokey.dic"), GetParam().dictionary);
}

INSTANTIATE_TEST_SUITE_P(
    Lexmake, KeySectionsTest,
    ::testing::Values(
        // No {2}: the count stays 0 and no end byte follows section 1.
        KeyCase{"NoSecondSection", "{1}\nF100000\nab\n", " 1:2",
                bytes({0, 0, 'F', 0x20, 1, 'a', 'b', 0})},
        // {2} without {1}: lines before it are skipped, the end byte is still written.
        KeyCase{"SecondWithoutFirst", "F100000\n{2}\nab\n", " 0:0 2:1",
                bytes({0, 0, 0, 'a', 'b', 0})},
        KeyCase{"EmptySource", "", " 0:0", bytes({0, 0})}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The sources are read through a 1024-byte buffer: a longer line comes in pieces of 1023 bytes,
// each taken as a line of its own.
TEST_F(LexmakeTest, LongLinesAreReadInPiecesOf1023Bytes) {
  write("haptokey.dat", "{1}\n" + std::string(1016, 'x') + "a100000\n" +  // 1023 bytes: one piece
                            std::string(1017, 'x') + "b100000\n" +        // leaves "0" over
                            std::string(2046, 'y') + "c100000\n");        // two pieces, then a line
  write("hapto.dat", std::string(1023, 'x') + "100000A\x82\xa0\n");
  const RunResult r = run({});
  EXPECT_EQ(r.status, 1);  // no haptozen.dat
  EXPECT_EQ(r.out, kBanner + "hapto.dat -> hapto.dic 1\n" + cannot_open("haptozen.dat"));
  EXPECT_EQ(read("hapto.dic"), bytes({0x20, 'A', 0x82, 0xA0}));

  write("haptozen.dat", "");
  const RunResult all = run({});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out, kBanner + "hapto.dat -> hapto.dic 1\nhaptozen.dat -> haptozen.dic 0\n" +
                         "haptokey.dat -> haptokey.dic 1:2\nEnd.\n");
  EXPECT_EQ(read("haptokey.dic"), bytes({0, 0, '0', 0, 1, 'c', 0x20, 1}));
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  bool main;
  bool fullwidth;
  bool keys;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
  *os << c.name;
}

class ArgumentTest : public LexmakeTest, public ::testing::WithParamInterface<ArgumentCase> {
 protected:
  void write_sources() {
    write("hapto.dat", "100000A\x82\xa0\n");
    write("haptozen.dat", "ABCD EFGH\n");
    write("haptokey.dat", "{1}\nab\n{2}\ncd\n");
  }
};

TEST_P(ArgumentTest, BuildsTheChosenDictionaries) {
  write_sources();
  const ArgumentCase& c = GetParam();
  const RunResult r = run(c.args);
  std::string expected = kBanner;
  if (c.main) expected += "hapto.dat -> hapto.dic 1\n";
  if (c.fullwidth) expected += "haptozen.dat -> haptozen.dic 1\n";
  if (c.keys) expected += "haptokey.dat -> haptokey.dic 1:1 2:1\n";
  expected += "End.\n";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(exists("hapto.dic"), c.main);
  EXPECT_EQ(exists("haptozen.dic"), c.fullwidth);
  EXPECT_EQ(exists("haptokey.dic"), c.keys);
  if (c.keys) {
    EXPECT_EQ(read("haptokey.dic"), bytes({1, 0, 'a', 'b', 0, 0, 'c', 'd', 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lexmake, ArgumentTest,
    ::testing::Values(ArgumentCase{"None", {}, true, true, true},
                      ArgumentCase{"Zero", {"0"}, true, true, true},
                      ArgumentCase{"Four", {"4"}, true, true, true},
                      ArgumentCase{"Text", {"abc"}, true, true, true},
                      ArgumentCase{"Signed", {"-1"}, true, true, true},
                      ArgumentCase{"One", {"1"}, true, false, false},
                      ArgumentCase{"TwoWithLetters", {"2abc"}, false, true, false},
                      ArgumentCase{"LeadingZero", {"03"}, false, false, true},
                      ArgumentCase{"OnlyFirstArgument", {"3", "1"}, false, false, true}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(LexmakeTest, UsageWritesNoFile) {
  write("hapto.dat", "100000A\x82\xa0\n");
  write("haptozen.dat", "ABCD EFGH\n");
  write("haptokey.dat", "{1}\nab\n");
  const RunResult r = run({"/?"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + kUsage);
  EXPECT_FALSE(exists("hapto.dic"));
  EXPECT_FALSE(exists("haptozen.dic"));
  EXPECT_FALSE(exists("haptokey.dic"));
}

TEST_F(LexmakeTest, MissingSourceStopsTheRunAndLeavesItsOutputAlone) {
  write("hapto.dat", "100000A\x82\xa0\n");
  write("haptozen.dic", "old");
  write("haptokey.dat", "{1}\nab\n");
  const RunResult r = run({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "hapto.dat -> hapto.dic 1\n" + cannot_open("haptozen.dat"));
  EXPECT_EQ(read("hapto.dic"), bytes({0x20, 'A', 0x82, 0xA0}));
  EXPECT_EQ(read("haptozen.dic"), "old");
  EXPECT_FALSE(exists("haptokey.dic"));
}

TEST_F(LexmakeTest, UnreadableSourceLeavesItsOutputAlone) {
  fs::create_directory(dir_ / "hapto.dat");
  write("hapto.dic", "old");
  const RunResult r = run({"1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + cannot_open("hapto.dat"));
  EXPECT_EQ(read("hapto.dic"), "old");
}

TEST_F(LexmakeTest, OutputThatCannotBeCreatedIsNamed) {
  write("haptokey.dat", "{1}\nab\n");
  fs::create_directory(dir_ / "haptokey.dic");
  const RunResult r = run({"3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + cannot_open("haptokey.dic"));
}

}  // namespace
}  // namespace hapto

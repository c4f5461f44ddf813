// Golden tests of the BASE file checker: each runs the built program on files made in a
// temporary directory and compares its standard output, exit status and output file exactly.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Expected output is put together from the message constants and the start_text and copy_text
// builders, in the order the program prints its lines, and compared as one Shift-JIS string, so a
// missing, extra or reordered line fails. The fixture's check and copy write in.bse and go through
// run to run_checker, which starts the program by way of /bin/sh and drains a pipe before it asks
// for the exit status. SetUp gives each test a fresh directory, but files stay between the runs
// inside one test, so loops there rewrite in.bse where the content changes. Check mode judges the
// header and copy mode does not, and many tests turn on that difference.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The program prints Shift-JIS; the expectations are written in UTF-8 here and converted, so
// the program's byte escapes are checked against an independent conversion.
std::string sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  // iconv_open reports failure as the value -1 cast to its handle type, not as a null handle.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "no CP932 conversion available";
    return {};
  }
  std::string in = utf8;
  // A character takes at most two bytes in CP932 and at least one in UTF-8, so twice the input
  // always suffices; 終, for one, goes from three bytes to two.
  std::string out(in.size() * 2 + 16, '\0');
  char* src = in.data();
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  // iconv moves src and dst forward and counts the two sizes down as it converts; a result of -1
  // means that it stopped early.
  size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  EXPECT_NE(r, static_cast<size_t>(-1)) << "cannot convert: " << utf8;
  // What is left of dst_left is unused space, so the difference is the number of bytes written.
  out.resize(out.size() - dst_left);
  return out;
}

// These constants are built before main by calling sjis, and within one file that happens in the
// order of definition.
const std::string kFinished = sjis("終了しました.\n");
const std::string kBadCodesFound = sjis("未対応の点字コードがありました.\n");
const std::string kBadCodesReplaced = sjis("それを半角スペースに変換して保存しました.\n");
const std::string kHeaderRefused = sjis("未対応のヘッダーです.\n");
const std::string kSameFile = sjis("出力ファイルが入力ファイルと同じです.\n");
const std::string kWriteFailed = sjis("出力ファイルに書き込めませんでした.\n");
// The whole answer when no input can be opened, also when no argument is given; it goes with exit
// status 1.
const std::string kUsage = sjis(
    "HAPTOCHK <入力ファイル> [<出力ファイル>]\n"
    "入力ファイルの中の点字コードをチェックします.\n"
    "出力ファイル名を指定したときは、未対応の点字コードを\n"
    "半角スペースに変換した内容を保存します.\n");

// The name is joined on after the conversion, because the program prints its bytes as they were
// given; only the fixed text is Shift-JIS.
std::string start_text(const std::string& input) {
  return input + sjis("のヘッダーと点字コードをチェックします.\n");
}
// The text on either side of the name is converted by itself, so that the name's own bytes stay
// untouched.
std::string copy_text(const std::string& output) {
  return sjis("BASE形式の点字データを") + output + sjis("へ保存します.\n");
}

// 504 free characters, then page count, line width and lines per page.
std::string header_text(const std::string& last_eight = "00053218") {
  // The default reads 0005, 32, 18: five pages of 18 lines with 32 cells each. 504 and 8 make the
  // 512 characters a header must have.
  return std::string(504, ' ') + last_eight;
}
// With CR LF the line is 514 bytes long, so the body starts at file offset 514.
std::string header_line(const std::string& last_eight = "00053218") {
  return header_text(last_eight) + "\r\n";
}

// Takes numbers rather than a string literal, so that 0x00 does not end the text and a hex escape
// cannot swallow a following letter such as the C after 0x7E.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// The status stays -1 when the program could not be started or was ended by a signal, which
// matches neither of the statuses 0 and 1 the tests expect.
struct Outcome {
  int status = -1;
  std::string out;
};

// Runs the checker with the given arguments in dir, collecting everything it prints.
Outcome run_checker(const std::vector<std::string>& args, const fs::path& dir) {
  Outcome result;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "pipe";
    return result;
  }
  // The shell changes directory before it starts the program, so HAPTOCHK_PROGRAM has to be a path
  // that still resolves from there.
  std::vector<std::string> words{HAPTOCHK_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The child changes into dir before it runs, so relative names resolve there.
  std::string script = "cd \"$0\" && exec \"$@\"";
  // With sh -c the word after the script becomes $0 and the others become "$@". The directory and
  // the arguments thus reach the program without being parsed by the shell, and an empty name or
  // one with %s in it arrives unchanged.
  std::vector<std::string> shell_words{"/bin/sh", "-c", script, dir.string()};
  shell_words.insert(shell_words.end(), words.begin(), words.end());
  std::vector<char*> shell_argv;
  // These pointers lead into the strings of shell_words, which must not be changed or moved until
  // the spawn call is done.
  for (auto& w : shell_words) shell_argv.push_back(w.data());
  shell_argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: the pipe's write end has to become standard output
  // before both original descriptors are closed. Standard error is left alone and is not
  // collected.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  pid_t pid;
  int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, shell_argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write end too, or the read loop below would wait forever for an
  // end of file.
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    ADD_FAILURE() << "cannot start " << HAPTOCHK_PROGRAM;
    return result;
  }
  char buffer[4096];
  // Reading comes before waitpid on purpose: a child that fills the pipe blocks until someone
  // reads, and a parent already waiting for its exit would hang with it.
  for (;;) {
    ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    // Zero is the end of the output and a negative count a read error; both end the collection.
    if (n <= 0) break;
    result.out.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Gives each test a directory of its own and short ways to fill it, run the checker in it and look
// at the result.
class HaptochkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "haptochk-XXXXXX").string();
    // mkdtemp replaces the X letters in place, which is why it gets the string's writable buffer
    // and dir_ is taken from the string afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code does not throw, so trouble while cleaning up cannot end the
    // test run.
    fs::remove_all(dir_, ec);
  }

  // Binary mode keeps CR, LF and 0x1A as given. A failed assertion here leaves only this helper;
  // the calling test goes on.
  void write_file(const std::string& name, const std::string& content) {
    std::ofstream f(dir_ / name, std::ios::binary);
    f << content;
    ASSERT_TRUE(f.good());
  }
  // A file that cannot be opened gives an empty string, the same as an empty file, so exists is
  // the way to tell the two apart.
  std::string read_file(const std::string& name) {
    std::ifstream f(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // symlink_status looks at the name itself, so a link whose target is gone still counts as
  // existing.
  bool exists(const std::string& name) { return fs::exists(fs::symlink_status(dir_ / name)); }
  Outcome run(const std::vector<std::string>& args) { return run_checker(args, dir_); }

  // Runs a check of in.bse and a copy into out.bse.
  Outcome check(const std::string& content) {
    write_file("in.bse", content);
    return run({"in.bse"});
  }
  Outcome copy(const std::string& content) {
    write_file("in.bse", content);
    return run({"in.bse", "out.bse"});
  }

  fs::path dir_;
};

// Check mode on good and bad headers: the body is clean, so the header decides alone.
TEST_F(HaptochkTest, HeaderCheck) {
  struct Case {
    std::string what;
    std::string content;
    bool accepted;
  };
  // The refused cases each break one condition: the length is off by one either way, a CR comes
  // too early, or a 0x00 takes the place of one space with the length kept. In the overlong line
  // the digits do stand at offset 504, so right digits alone are not enough.
  std::vector<Case> cases = {
      {"512 characters with CR LF", header_line() + "AB\r\n", true},
      {"512 characters ended by LF alone", header_text() + "\nAB\r\n", true},
      {"512 characters without line end at the end of file", header_text(), true},
      {"other digits", header_line("99999999"), true},
      {"513 characters", std::string(505, ' ') + "00053218\r\nAB\r\n", false},
      {"511 characters without line end", std::string(503, ' ') + "00053218", false},
      {"cut by a CR at offset 300", std::string(300, ' ') + "\r" + header_line(), false},
      {"only 100 characters", std::string(100, ' ') + "\r\n", false},
      {"empty file", "", false},
      {"first line longer than 514 characters", header_text() + "   00053218\r\n", false},
      {"0x00 inside the header text", std::string(100, ' ') + '\0' + header_line().substr(101),
       false},
  };
  // Puts a letter in each of the eight digit places in turn, offsets 504 to 511, so a check that
  // skips one of them is caught.
  for (int at = 0; at < 8; ++at) {
    std::string last_eight = "00053218";
    last_eight[at] = 'A';
    cases.push_back(
        {"letter at offset " + std::to_string(504 + at), header_line(last_eight) + "AB", false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome r = check(c.content);
    if (c.accepted) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, start_text("in.bse") + kFinished);
    } else {
      // A refusal prints one line in place of the finishing line and gives status 1.
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, start_text("in.bse") + kHeaderRefused);
    }
  }
}

TEST_F(HaptochkTest, RefusedHeaderStopsBeforeTheBody) {
  // The body holds two bad codes, so a run that went on past the header would print 1:7e and 2:80.
  Outcome r = check(header_line("0005321x") + bytes({0x7E, 0x80}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, start_text("in.bse") + kHeaderRefused);
}

TEST_F(HaptochkTest, BadCodesInCheckMode) {
  Outcome r = check(header_line() + "AB" + bytes({0x7E}) + "C" + bytes({0x80}) + "\r\n");
  EXPECT_EQ(r.status, 0);
  // A report is a running number, a colon and the byte as two lowercase hex digits. Bad codes are
  // a finding and not a failure, so the status stays 0 and the finishing line still comes.
  EXPECT_EQ(r.out, start_text("in.bse") + "1:7e\n2:80\n" + kBadCodesFound + kFinished);
  EXPECT_FALSE(exists("out.bse"));
}

TEST_F(HaptochkTest, BadCodesInCopyMode) {
  Outcome r = copy(header_line() + "AB" + bytes({0x7E}) + "C" + bytes({0x80}) + "\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, start_text("in.bse") + copy_text("out.bse") + "1:7e\n2:80\n" + kBadCodesFound +
                       kBadCodesReplaced + kFinished);
  // Each bad byte becomes exactly one space, so the copy keeps its length and the cells after it
  // keep their columns.
  EXPECT_EQ(read_file("out.bse"), header_line() + "AB C \r\n");
}

// Every byte value once: cell codes, CR, LF and FF pass, 0x1A would end the body (so it comes
// last), everything else is reported in order and becomes a space in the copy.
TEST_F(HaptochkTest, EveryByteValue) {
  std::string body, cleaned, reports;
  int count = 0;
  for (int v = 0; v < 256; ++v) {
    if (v == 0x1A) continue;
    body.push_back(static_cast<char>(v));
    // 64 cell codes and three control bytes pass, which leaves 188 of the 255 bytes to report:
    // from 1:00 to 188:ff.
    bool accepted = v == 0x0D || v == 0x0A || v == 0x0C || (v >= 0x20 && v <= 0x5F);
    cleaned.push_back(accepted ? static_cast<char>(v) : ' ');
    if (!accepted) {
      char line[16];
      std::snprintf(line, sizeof line, "%d:%02x\n", ++count, v);
      reports += line;
    }
  }
  // A program that read past the 0x1A would report the 0x80 as number 189.
  body += bytes({0x1A, 0x80});

  Outcome checked = check(header_line() + body);
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, start_text("in.bse") + reports + kBadCodesFound + kFinished);

  Outcome copied = copy(header_line() + body);
  EXPECT_EQ(copied.status, 0);
  EXPECT_EQ(copied.out, start_text("in.bse") + copy_text("out.bse") + reports + kBadCodesFound +
                            kBadCodesReplaced + kFinished);
  // The copy stops before the 0x1A; neither that byte nor what follows it is written.
  EXPECT_EQ(read_file("out.bse"), header_line() + cleaned);
}

TEST_F(HaptochkTest, EndOfDataByteEndsTheBody) {
  // The 0x7E after the end byte is a bad code, so its missing report shows that reading stopped.
  const std::string content = header_line() + "AB" + bytes({0x1A, 0x7E}) + "C";
  Outcome checked = check(content);
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, start_text("in.bse") + kFinished);

  Outcome copied = copy(content);
  EXPECT_EQ(copied.status, 0);
  EXPECT_EQ(copied.out, start_text("in.bse") + copy_text("out.bse") + kFinished);
  EXPECT_EQ(read_file("out.bse"), header_line() + "AB");
}

// Copy mode does not judge the header: the first line goes through as it stands (up to 514
// bytes, after its LF), and only what follows is cleaned.
TEST_F(HaptochkTest, CopyTakesTheFirstLineAsItStands) {
  struct Case {
    std::string what;
    std::string first_line;
    std::string rest;
    std::string copied_rest;
    std::string reports;
  };
  // 3 + 2 + 95 make 100 characters. The 0x80 goes unreported and the 0x1A does not end the data,
  // as both stand in the first line.
  const std::string broken = "abc" + bytes({0x80, 0x1A}) + std::string(95, 'x') + "\r\n";
  // The 0x00 lies at offset 100, well inside the first 514 bytes. The line runs on to 522 bytes,
  // but the bytes past 514 are digits and CR LF, which cleaning leaves alone.
  const std::string with_nul =
      std::string(100, ' ') + bytes({0x00}) + "tail" + std::string(407, ' ') + "00053218\r\n";
  // In the second case no LF comes within 514 bytes, so the first line is cut there and the three
  // letters after it are cleaned as body: three reports and three spaces.
  std::vector<Case> cases = {
      {"broken header of 100 characters", broken, "A" + bytes({0x7E}) + "\r\n", "A \r\n", "1:7e\n"},
      {"first line longer than 514 characters", std::string(514, 'a'), std::string(3, 'a') + "\r\n",
       "   \r\n", "1:61\n2:61\n3:61\n"},
      {"0x00 inside the first line", with_nul, "AB\r\n", "AB\r\n", ""},
      {"first line ended by LF alone", "abc\n", "\n", "\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome r = copy(c.first_line + c.rest);
    // The two lines about bad codes are printed only when there was something to report.
    std::string tail =
        c.reports.empty() ? kFinished : c.reports + kBadCodesFound + kBadCodesReplaced + kFinished;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, start_text("in.bse") + copy_text("out.bse") + tail);
    EXPECT_EQ(read_file("out.bse"), c.first_line + c.copied_rest);
  }
}

TEST_F(HaptochkTest, CopyOfAnEmptyFile) {
  // Check mode refuses an empty file for its header; copy mode does not look at the header and
  // succeeds.
  Outcome r = copy("");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, start_text("in.bse") + copy_text("out.bse") + kFinished);
  EXPECT_EQ(read_file("out.bse"), "");
}

TEST_F(HaptochkTest, CopyReplacesAnExistingOutput) {
  // 5000 old bytes against 518 new ones: without truncation the tail of Z would show in the
  // comparison.
  write_file("out.bse", std::string(5000, 'Z'));
  Outcome r = copy(header_line() + "AB\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file("out.bse"), header_line() + "AB\r\n");
}

// A body spread over several read blocks, with bad codes at and around block edges.
TEST_F(HaptochkTest, LargeBody) {
  // The header takes 514 bytes, so body offset 7677 is file offset 8191, the last of a first
  // 8192-byte block, and 7678 opens the next one. Offsets 8191, 16383 and 16384 are such edges
  // counted from the start of the body.
  std::string body(3 * 8192 + 100, 'A');
  for (size_t at : {size_t{0}, size_t{7677}, size_t{7678}, size_t{8191}, size_t{16383},
                    size_t{16384}, body.size() - 1}) {
    body[at] = 'a';
  }
  std::string cleaned = body;
  std::string reports;
  int count = 0;
  for (char& c : cleaned) {
    if (c == 'a') {
      c = ' ';
      reports += std::to_string(++count) + ":61\n";
    }
  }
  Outcome checked = check(header_line() + body);
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, start_text("in.bse") + reports + kBadCodesFound + kFinished);

  // The lowercase letters after the 0x1A would turn into extra spaces at the end of the copy if
  // they were read.
  Outcome copied = copy(header_line() + body + bytes({0x1A}) + "trailing");
  EXPECT_EQ(copied.status, 0);
  EXPECT_EQ(read_file("out.bse"), header_line() + cleaned);
}

// An output that cannot be created turns the run into a check, without a word about it.
TEST_F(HaptochkTest, UncreatableOutputRunsACheck) {
  fs::create_directory(dir_ / "existing-dir");
  const std::string content = header_line() + bytes({0x7E});
  const std::string checked = start_text("in.bse") + "1:7e\n" + kBadCodesFound + kFinished;
  // Three ways to fail: the parent directory is missing, the name is a directory, and the name is
  // empty.
  for (const std::string& output :
       {std::string("missing-dir/out.bse"), std::string("existing-dir"), std::string("")}) {
    SCOPED_TRACE("output '" + output + "'");
    write_file("in.bse", content);
    Outcome r = run({"in.bse", output});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, checked);
  }
  EXPECT_FALSE(exists("missing-dir"));
  // A refused header then ends the run as in any check.
  write_file("in.bse", "short\r\n");
  // Copy mode would have let this short first line through with status 0, so the refusal proves
  // that the run really became a check.
  Outcome r = run({"in.bse", "missing-dir/out.bse"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, start_text("in.bse") + kHeaderRefused);
}

TEST_F(HaptochkTest, FurtherArgumentsAreIgnored) {
  write_file("in.bse", header_line() + "AB");
  Outcome r = run({"in.bse", "out.bse", "third", "fourth"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, start_text("in.bse") + copy_text("out.bse") + kFinished);
  EXPECT_FALSE(exists("third"));
}

// The output named as the input, by any way of naming it, is refused before anything is cut.
TEST_F(HaptochkTest, OutputThatIsTheInputIsRefused) {
  const std::string content = header_line() + "AB" + bytes({0x7E}) + "\r\n";
  write_file("in.bse", content);
  fs::create_directory(dir_ / "sub");
  // A hard link shares no part of its path with the input, so comparing names or resolving links
  // would miss it.
  fs::create_hard_link(dir_ / "in.bse", dir_ / "hard.bse");
  fs::create_symlink("in.bse", dir_ / "soft.bse");
  for (const std::string& output :
       {std::string("in.bse"), std::string("./in.bse"), std::string("sub/../in.bse"),
        (dir_ / "in.bse").string(), std::string("hard.bse"), std::string("soft.bse")}) {
    SCOPED_TRACE("output " + output);
    Outcome r = run({"in.bse", output});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kSameFile);
    // Opening the output for writing first would already have emptied the input, whatever was
    // printed afterwards.
    EXPECT_EQ(read_file("in.bse"), content);
  }
  // The input given through the link, the output as the file itself.
  Outcome r = run({"soft.bse", "in.bse"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kSameFile);
  EXPECT_EQ(read_file("in.bse"), content);
}

TEST_F(HaptochkTest, UsageWhenTheInputCannotBeOpened) {
  fs::create_directory(dir_ / "a-dir");
  // No argument, a missing file, an empty name and a directory all get the same answer, and a
  // given output name is not created.
  const std::vector<std::vector<std::string>> calls = {
      {}, {"missing.bse"}, {"missing.bse", "out.bse"}, {""}, {"a-dir", "out.bse"}};
  for (const auto& args : calls) {
    SCOPED_TRACE(testing::PrintToString(args));
    Outcome r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_FALSE(exists("out.bse"));
  }
}

// Names are printed as given, whatever their length.
TEST_F(HaptochkTest, LongNames) {
  const std::string in_name = std::string(150, 'i') + ".bse";
  // If a name were used as a format string, %s and %d would be expanded; they have to come out
  // literally.
  const std::string out_name = std::string(150, 'o') + "%s%d.bse";
  write_file(in_name, header_line() + "AB");
  Outcome checked = run({in_name});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, start_text(in_name) + kFinished);

  Outcome copied = run({in_name, out_name});
  EXPECT_EQ(copied.status, 0);
  EXPECT_EQ(copied.out, start_text(in_name) + copy_text(out_name) + kFinished);
  EXPECT_EQ(read_file(out_name), header_line() + "AB");
}

// A copy that cannot be written must not claim it was saved.
TEST_F(HaptochkTest, WriteFailureIsReported) {
  // Writes to /dev/full fail for lack of space although opening it works, so the failure comes
  // only after the copy line and the reports are printed.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  write_file("in.bse", header_line() + "AB" + bytes({0x7E}));
  Outcome r = run({"in.bse", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, start_text("in.bse") + copy_text("/dev/full") + "1:7e\n" + kWriteFailed);
}

}  // namespace

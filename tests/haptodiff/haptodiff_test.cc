// Golden tests of the document comparison: each runs the built program in a temporary directory and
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

class HaptodiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "haptodiff-XXXXXX").string();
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
              const std::string& program = HAPTODIFF_PROGRAM) {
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

// TESTS

}  // namespace

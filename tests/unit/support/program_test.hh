#pragma once
// A fixture for golden tests of the command-line tools: each test runs the built program in a
// temporary work directory of its own, with what it prints kept in files beside that directory,
// so the directory holds only what the program wrote.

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

namespace hapto::test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

class ProgramTest : public ::testing::Test {
 protected:
  // prefix names the temporary directory; program is the one run() starts.
  ProgramTest(std::string prefix, std::string program)
      : prefix_(std::move(prefix)), program_(std::move(program)) {}

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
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
  bool exists(const std::string& name) { return fs::exists(dir_ / name); }
  std::set<std::string> names() {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(dir_)) s.insert(e.path().filename().string());
    return s;
  }

  Outcome run(const std::vector<std::string>& args) { return run_program(program_, args); }

  // Runs program in the work directory with args, standard input from stdin_name (a name in
  // the work directory, or a path).
  Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& stdin_name = "/dev/null") {
    const std::string out_path = (top_ / "stdout").string(), err_path = (top_ / "stderr").string();
    std::vector<std::string> words{"/bin/sh", "-c",
                                   "cd \"$0\" && exec \"$@\" <\"$IN\" >\"$OUT\" 2>\"$ERR\"",
                                   dir_.string(), program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_words{"OUT=" + out_path, "ERR=" + err_path, "IN=" + stdin_name};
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

  std::string prefix_, program_;
  fs::path top_, dir_;
};

}  // namespace hapto::test

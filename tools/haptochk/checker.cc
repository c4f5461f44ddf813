#include "checker.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "block_reader.hh"
#include "block_writer.hh"
#include "document/base_header.hh"
#include "texts.hh"

namespace hapto::chk {

namespace {

// The header line is 512 characters plus CR LF; reading at most this much of the first line
// keeps an overlong first line from swallowing the body.
constexpr std::size_t kFirstLineMax = 514;

constexpr int kEndOfData = 0x1A;

bool is_body_byte(int c) {
  return c == '\r' || c == '\n' || c == '\f' || (c >= 0x20 && c <= 0x5F);
}

void report_bad_code(BlockWriter& console, std::uint64_t count, int c) {
  char line[40];
  int n = std::snprintf(line, sizeof line, "%llu:%02x\n", static_cast<unsigned long long>(count),
                        static_cast<unsigned>(c));
  console.write(std::string_view(line, static_cast<std::size_t>(n)));
}

// Walks the body up to the end of the input or a 0x1A byte, reporting every byte that is not
// a cell code or a line or page end. With a copy, accepted bytes go into it as they stand and
// every other byte as a space. Returns the number of bad codes.
std::uint64_t scan_body(BlockReader& in, BlockWriter* copy, BlockWriter& console) {
  std::uint64_t count = 0;
  for (int c = in.next_byte(); c >= 0 && c != kEndOfData; c = in.next_byte()) {
    if (is_body_byte(c)) {
      if (copy) copy->put(static_cast<unsigned char>(c));
      continue;
    }
    ++count;
    report_bad_code(console, count, c);
    if (copy) copy->put(' ');
  }
  return count;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// -1 when the input cannot be read as a file (missing, unreadable, a directory).
int open_input(const std::string& name, struct stat* st) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || S_ISDIR(st->st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

enum class OutputOpen { kCreated, kNotCreated, kSameAsInput };

// Creates the output, but only truncates it once it is known not to be the input under another
// name (hard link, symbolic link, other path). The early stat also catches an input that could
// not be opened for writing, so the user always hears why nothing was written.
OutputOpen open_output(const std::string& name, const struct stat& input, int* fd) {
  struct stat st;
  if (!name.empty() && ::stat(name.c_str(), &st) == 0 && same_file(st, input)) {
    return OutputOpen::kSameAsInput;
  }
  int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (out < 0) return OutputOpen::kNotCreated;
  if (::fstat(out, &st) != 0) {
    ::close(out);
    return OutputOpen::kNotCreated;
  }
  if (same_file(st, input)) {
    ::close(out);
    return OutputOpen::kSameAsInput;
  }
  if (S_ISREG(st.st_mode) && ::ftruncate(out, 0) != 0) {
    ::close(out);
    return OutputOpen::kNotCreated;
  }
  *fd = out;
  return OutputOpen::kCreated;
}

int finish(BlockWriter& console, int status) {
  console.flush();
  return status;
}

}  // namespace

bool header_accepted(std::string_view first_line) {
  // The checker asks for all eight digits, the page count included.
  return header_text_length(first_line) == kHeaderTextLength &&
         all_digits(first_line, kPageCountAt, kHeaderTextLength);
}

int run(int argc, char** argv) {
  BlockWriter console(STDOUT_FILENO);
  const std::string input_name = argc > 1 ? argv[1] : "";
  const std::string output_name = argc > 2 ? argv[2] : "";

  struct stat input_stat;
  int in_fd = open_input(input_name, &input_stat);
  if (in_fd < 0) {
    console.write(text::kUsage);
    return finish(console, 1);
  }

  int out_fd = -1;
  OutputOpen opened = open_output(output_name, input_stat, &out_fd);
  if (opened == OutputOpen::kSameAsInput) {
    ::close(in_fd);
    console.write(text::kSameFile);
    return finish(console, 1);
  }
  const bool copy_mode = opened == OutputOpen::kCreated;

  console.write(input_name);
  console.write(text::kStartAfterName);
  BlockReader in(in_fd);
  std::uint64_t count = 0;
  bool write_failed = false;
  if (copy_mode) {
    console.write(text::kCopyBeforeName);
    console.write(output_name);
    console.write(text::kCopyAfterName);
    console.flush();
    BlockWriter out(out_fd);
    // The first line goes through whole, whatever it holds, header or not.
    out.write(in.read_line(kFirstLineMax));
    count = scan_body(in, &out, console);
    write_failed = out.flush() != 0;
    if (::close(out_fd) != 0) write_failed = true;
  } else {
    console.flush();
    std::string first_line = in.read_line(kFirstLineMax);
    if (!in.failed() && !header_accepted(first_line)) {
      ::close(in_fd);
      console.write(text::kHeaderRefused);
      return finish(console, 1);
    }
    // The header line is already behind us; the body follows it directly.
    if (!in.failed()) count = scan_body(in, nullptr, console);
  }
  const bool read_failed = in.failed();
  ::close(in_fd);

  if (read_failed) console.write(text::kReadFailed);
  if (write_failed) console.write(text::kWriteFailed);
  if (read_failed || write_failed) return finish(console, 1);

  if (count != 0) {
    console.write(text::kBadCodesFound);
    if (copy_mode) console.write(text::kBadCodesReplaced);
  }
  console.write(text::kFinished);
  return finish(console, 0);
}

}  // namespace hapto::chk

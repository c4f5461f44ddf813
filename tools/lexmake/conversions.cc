#include "conversions.hh"

#include <cstdio>
#include <cstring>

#include "source_lines.hh"

namespace hapto {
namespace {

// "ファイル %s がオープンできません。\n" in Shift-JIS.
constexpr char kCannotOpen[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b"
    " %s "
    "\x82\xaa\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42"
    "\n";

// The editor's main table has room for 64 records; more would only be cut off there.
constexpr long kMainRecordLimit = 64;

void report_cannot_open(const char* name) {
  std::printf(kCannotOpen, name);
}

// The pair of open files of one conversion.
struct Conversion {
  std::FILE* source = nullptr;
  std::FILE* output = nullptr;
};

// Opens the source, then creates (or empties) the output, and prints the report head. On failure
// prints the message with the name that failed; the output is not touched when the source failed.
int open_conversion(const char* source_name, const char* output_name, Conversion& files) {
  files.source = std::fopen(source_name, "rb");
  // A directory opens but cannot be read: find that out before the output is emptied.
  const int first = files.source != nullptr ? std::getc(files.source) : EOF;
  if (files.source == nullptr || std::ferror(files.source)) {
    if (files.source != nullptr) std::fclose(files.source);
    report_cannot_open(source_name);
    return 1;
  }
  if (first != EOF) std::ungetc(first, files.source);
  files.output = std::fopen(output_name, "wb");
  if (files.output == nullptr) {
    std::fclose(files.source);
    report_cannot_open(output_name);
    return 1;
  }
  std::printf("%s -> %s", source_name, output_name);
  return 0;
}

// Closes both files. A write that did not reach the disk counts as a failed output: the
// dictionary would be silently short otherwise.
int close_conversion(const char* output_name, Conversion& files) {
  std::fclose(files.source);
  const bool write_failed = std::ferror(files.output) != 0;
  const bool close_failed = std::fclose(files.output) != 0;
  if (write_failed || close_failed) {
    report_cannot_open(output_name);
    return 1;
  }
  return 0;
}

bool is_dot_digit(unsigned char c) {
  return c == '0' || c == '1';
}

unsigned char ascii_upper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// "0"-"9" and "A"-"F" are digits; any other byte counts as 0.
int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Six-dot pattern of up to six "0"/"1" bytes, dot 1 first; only "1" raises a dot.
unsigned char pattern_of(const unsigned char* dots, int count) {
  unsigned char pattern = 0;
  for (int i = 0; i < 6; ++i) {
    if (i < count && dots[i] == '1') pattern |= static_cast<unsigned char>(1u << (5 - i));
  }
  return pattern;
}

bool is_marker(const SourceLine& line, const char* marker) {
  return line.length == 3 && std::memcmp(line.bytes, marker, 3) == 0;
}

}  // namespace

int convert_main_dictionary(const char* source_name, const char* output_name) {
  Conversion files;
  if (open_conversion(source_name, output_name, files) != 0) return 1;
  long records = 0;
  SourceLine line;
  while (read_source_line(files.source, line) == 0) {
    if (line.length != 9) continue;
    bool dots_ok = true;
    for (int i = 0; i < 6; ++i) dots_ok = dots_ok && is_dot_digit(line.bytes[i]);
    if (!dots_ok) continue;
    // Lines past the limit are counted but not written, which leaves the same 256 bytes that
    // cutting a longer file would.
    if (records < kMainRecordLimit) {
      const unsigned char record[4] = {pattern_of(line.bytes, 6), line.bytes[6], line.bytes[7],
                                       line.bytes[8]};
      std::fwrite(record, 1, sizeof record, files.output);
    }
    ++records;
  }
  std::printf(" %ld\n", records);
  return close_conversion(output_name, files);
}

int convert_fullwidth_dictionary(const char* source_name, const char* output_name) {
  Conversion files;
  if (open_conversion(source_name, output_name, files) != 0) return 1;
  long records = 0;
  SourceLine line;
  while (read_source_line(files.source, line) == 0) {
    if (line.length != 9 || (line.bytes[4] != ' ' && line.bytes[4] != ',')) continue;
    std::fwrite(line.bytes, 1, 4, files.output);
    std::fwrite(line.bytes + 5, 1, 4, files.output);
    ++records;
  }
  std::printf(" %ld\n", records);
  return close_conversion(output_name, files);
}

int convert_key_dictionary(const char* source_name, const char* output_name) {
  Conversion files;
  if (open_conversion(source_name, output_name, files) != 0) return 1;
  // Placeholder for the section-1 count, filled in at the end.
  const unsigned char no_count[2] = {0, 0};
  std::fwrite(no_count, 1, sizeof no_count, files.output);

  int section = 0;  // 0 until the first marker: record lines there are skipped
  long records = 0;
  long section1_count = 0;
  SourceLine line;
  while (read_source_line(files.source, line) == 0) {
    const int n = line.length;
    if (n < 1 || n > 7) continue;
    const unsigned char* b = line.bytes;
    if (is_marker(line, "{1}")) {
      section = 1;
      continue;
    }
    if (is_marker(line, "{2}")) {
      std::fputc(0, files.output);
      std::printf(" %d:%ld", section, records);
      section1_count = records;
      records = 0;
      section = 2;
      continue;
    }
    if (section == 0) continue;
    unsigned char record[3] = {b[0], 0, 0};
    if (n == 2) {
      record[1] = b[1];
    } else if (n == 4) {
      if (ascii_upper(b[1]) != 'X') continue;
      record[1] = static_cast<unsigned char>(hex_digit(ascii_upper(b[2])) * 16 +
                                             hex_digit(ascii_upper(b[3])));
    } else {
      record[1] = pattern_of(b + 1, n - 1);
      record[2] = 1;
    }
    std::fwrite(record, 1, sizeof record, files.output);
    ++records;
  }
  std::printf(" %d:%ld\n", section, records);

  // The count is 16 bits, little-endian, in front of section 1.
  const unsigned char count[2] = {static_cast<unsigned char>(section1_count & 0xFF),
                                  static_cast<unsigned char>((section1_count >> 8) & 0xFF)};
  std::fflush(files.output);
  const bool count_written = std::fseek(files.output, 0, SEEK_SET) == 0 &&
                             std::fwrite(count, 1, sizeof count, files.output) == sizeof count;
  if (close_conversion(output_name, files) != 0) return 1;
  if (!count_written) {
    report_cannot_open(output_name);
    return 1;
  }
  return 0;
}

}  // namespace hapto

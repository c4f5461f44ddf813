#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>

namespace hapto {

// The message catalogue: help sections by screen mode, then after "#99" the numbered messages.
// The file stays open; every lookup reads it again from the remembered section start.
class MessageCatalogue {
 public:
  MessageCatalogue() = default;
  ~MessageCatalogue();
  MessageCatalogue(const MessageCatalogue&) = delete;
  MessageCatalogue& operator=(const MessageCatalogue&) = delete;

  bool open(const std::string& path);
  void close();
  bool is_open() const { return file_ != nullptr; }

  // The processed text of message n (".CR" and "$_" handled), or nothing.
  std::optional<std::string> message_text(int n);

  // Help of screen mode m: start_help finds the section (false when there is none);
  // next_help_line gives its lines one by one as they stand, line ends included, comments
  // skipped, until the next "#" line or the end of the file.
  bool start_help(int mode);
  bool next_help_line(std::string& line);

 private:
  std::optional<std::string> look_up(int n);

  std::FILE* file_ = nullptr;
  long section_pos_ = 0;
  bool in_help_ = false;  // next_help_line still has lines of the section to give
  // Messages already looked up, found or not: nearly every key shows one, and the file does
  // not change while it is open. Bounded by kMostKept.
  std::unordered_map<int, std::optional<std::string>> kept_;
};

// The guide catalogue of the device edition: a 514-byte header, device help sections "-#m",
// then after "-#99" the numbered guides (lines of braille cell codes).
class GuideCatalogue {
 public:
  GuideCatalogue() = default;
  ~GuideCatalogue();
  GuideCatalogue(const GuideCatalogue&) = delete;
  GuideCatalogue& operator=(const GuideCatalogue&) = delete;

  bool open(const std::string& path);
  void close();
  bool is_open() const { return file_ != nullptr; }

  // Reads guide n into line_buffer (cut at its line end), appends the suffix and empties it.
  // Returns line_buffer. A missing guide leaves it empty (plus the suffix).
  const std::string& guide_text(int n);

  // Device help of screen mode m: finds the section "-#m" after the header and makes it the
  // guide position (false, and nothing moves, when there is none).
  bool device_help_start(int mode);
  // The section's next line into line_buffer, comments skipped; the closing "1111111111" line
  // is given too, and the line after it is the section's first again. False at the end of the
  // file or without a section.
  bool device_help_line();
  // The next line given is the section's first.
  void device_help_rewind() { help_next_ = help_start_; }

  std::string line_buffer;  // the guide line buffer (also filled by device help)
  std::string suffix;       // the guide suffix, at most 127 bytes
  long position = 514;      // where guide lookups start searching

  std::FILE* file() { return file_; }

 private:
  std::FILE* file_ = nullptr;
  long help_start_ = -1;  // the device help section's first line; -1 without a section
  long help_next_ = -1;   // where the next device help line starts
};

// After the first "#", digits 1-9 become A-I and 0 becomes J, so numbers read as braille digits.
void braille_digits(std::string& text);

}  // namespace hapto

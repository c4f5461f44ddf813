#include "context/catalogue.hh"

#include <cstring>

namespace hapto {
namespace {

// Message lines are read into 512 bytes, guide lines with a bound of 128: at most bound - 1
// characters, the line end included.
constexpr int kMessageLineBound = 512;
constexpr int kGuideLineBound = 128;
constexpr size_t kSuffixMax = 127;
constexpr long kGuideHeaderSize = 514;

// One bounded text-mode line read: stops after an LF or after bound - 1 characters, so a longer
// line comes in pieces. A CR right before an LF is dropped, so that CR LF files read like LF
// files; a lone CR stays. Returns false when nothing was left to read.
bool read_line(std::FILE* f, std::string& out, int bound) {
  out.clear();
  while (static_cast<int>(out.size()) < bound - 1) {
    int c = std::getc(f);
    if (c == EOF) break;
    if (c == '\r') {
      int next = std::getc(f);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        std::ungetc(next, f);
      }
    }
    out.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !out.empty();
}

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// A signed decimal number as the C library reads one: blanks and tabs skipped, optional sign,
// digits up to the first other character; 0 when no digit follows. Digits beyond nine stop
// counting, so an absurd number in a catalogue cannot overflow.
long leading_number(const std::string& s, size_t from) {
  size_t i = from;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000000) {
    v = v * 10 + (s[i] - '0');
    ++i;
  }
  return negative ? -v : v;
}

// Counts one line of a numbered section. Numbering lines ("$$n") may only move the count
// forward; every other line is the next entry. Returns true when this line is entry n.
bool counts_as(const std::string& line, long& counter, int n) {
  if (starts_with(line, "$$")) {
    long v = leading_number(line, 2);
    if (counter < v) counter = v - 1;
    return false;
  }
  ++counter;
  return counter == n;
}

void cut_at(std::string& s, char c) {
  size_t p = s.find(c);
  if (p != std::string::npos) s.resize(p);
}

// ".CR" ends the message with a full stop and a line feed; "$_" stands for ESC "[".
std::string process_message(std::string line) {
  cut_at(line, '\r');
  cut_at(line, '\n');
  size_t cr = line.find(".CR");
  if (cr != std::string::npos) line.replace(cr, std::string::npos, ".\n");
  for (size_t p = line.find("$_"); p != std::string::npos; p = line.find("$_", p + 2)) {
    line[p] = '\x1b';
    line[p + 1] = '[';
  }
  return line;
}

}  // namespace

// ---- message catalogue ----

MessageCatalogue::~MessageCatalogue() {
  close();
}

bool MessageCatalogue::open(const std::string& path) {
  close();
  kept_.clear();
  file_ = std::fopen(path.c_str(), "r");
  section_pos_ = 0;
  in_help_ = false;
  return file_ != nullptr;
}

void MessageCatalogue::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  in_help_ = false;
  kept_.clear();
}

std::optional<std::string> MessageCatalogue::message_text(int n) {
  // More than the catalogue's messages: a caller asking for ever new numbers reads the file.
  constexpr size_t kMostKept = 4096;
  if (file_ == nullptr) return std::nullopt;
  in_help_ = false;
  if (const auto at = kept_.find(n); at != kept_.end()) return at->second;
  std::optional<std::string> text = look_up(n);
  if (kept_.size() < kMostKept && (text || !std::ferror(file_))) kept_.emplace(n, text);
  return text;
}

std::optional<std::string> MessageCatalogue::look_up(int n) {
  std::clearerr(file_);
  if (std::fseek(file_, section_pos_, SEEK_SET) != 0) return std::nullopt;
  std::string line;
  // Find the section marker and remember where it stands, so later lookups start there.
  for (;;) {
    long at = std::ftell(file_);
    if (!read_line(file_, line, kMessageLineBound)) {
      section_pos_ = at;  // no marker: every later lookup starts (and ends) at the end
      return std::nullopt;
    }
    if (starts_with(line, "#99")) {
      section_pos_ = at;
      break;
    }
  }
  long counter = 0;
  while (read_line(file_, line, kMessageLineBound)) {
    if (line[0] == ';') continue;
    if (counts_as(line, counter, n)) return process_message(line);
  }
  return std::nullopt;
}

bool MessageCatalogue::start_help(int mode) {
  in_help_ = false;
  if (file_ == nullptr) return false;
  std::clearerr(file_);
  std::rewind(file_);
  std::string line;
  while (read_line(file_, line, kMessageLineBound)) {
    if (line[0] == '#' && leading_number(line, 1) == mode) {
      in_help_ = true;
      return true;
    }
  }
  return false;
}

bool MessageCatalogue::next_help_line(std::string& line) {
  while (in_help_ && file_ != nullptr) {
    if (!read_line(file_, line, kMessageLineBound) || line[0] == '#') {
      in_help_ = false;
      break;
    }
    if (line[0] != ';') return true;
  }
  line.clear();
  return false;
}

// ---- guide catalogue ----

GuideCatalogue::~GuideCatalogue() {
  close();
}

bool GuideCatalogue::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "r");
  position = kGuideHeaderSize;
  return file_ != nullptr;
}

void GuideCatalogue::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

const std::string& GuideCatalogue::guide_text(int n) {
  if (file_ == nullptr) return line_buffer;
  line_buffer.clear();
  std::clearerr(file_);
  // The header is a BASE header line, never a guide line.
  if (position < kGuideHeaderSize) position = kGuideHeaderSize;
  std::string line;
  bool found = false;
  if (std::fseek(file_, position, SEEK_SET) == 0) {
    bool in_section = false;
    for (;;) {
      long at = std::ftell(file_);
      if (!read_line(file_, line, kGuideLineBound)) {
        position = at;
        break;
      }
      if (starts_with(line, "-#99")) {
        position = at;
        in_section = true;
        break;
      }
    }
    long counter = 0;
    while (in_section && read_line(file_, line, kGuideLineBound)) {
      if (starts_with(line, "##") || static_cast<unsigned char>(line[0]) < 0x20) continue;
      if (counts_as(line, counter, n)) {
        found = true;
        break;
      }
    }
  }
  if (found) {
    if (line.find('\r') != std::string::npos) {
      cut_at(line, '\r');
    } else {
      cut_at(line, '\n');
    }
    line_buffer = line;
  }
  line_buffer.append(suffix, 0, kSuffixMax);
  suffix.clear();
  return line_buffer;
}

bool GuideCatalogue::device_help_start(int mode) {
  help_start_ = help_next_ = -1;
  if (file_ == nullptr) return false;
  std::clearerr(file_);
  if (std::fseek(file_, kGuideHeaderSize, SEEK_SET) != 0) return false;
  std::string line;
  while (read_line(file_, line, kGuideLineBound)) {
    if (starts_with(line, "-#") && leading_number(line, 2) == mode) {
      position = std::ftell(file_);
      help_start_ = help_next_ = position;
      return true;
    }
  }
  return false;
}

bool GuideCatalogue::device_help_line() {
  if (file_ == nullptr || help_next_ < 0) return false;
  std::clearerr(file_);
  if (std::fseek(file_, help_next_, SEEK_SET) != 0) return false;
  std::string line;
  do {
    if (!read_line(file_, line, kGuideLineBound)) return false;
  } while (starts_with(line, "##"));
  help_next_ = line.find("1111111111") != std::string::npos ? help_start_ : std::ftell(file_);
  cut_at(line, '\r');
  cut_at(line, '\n');
  line_buffer = line;
  return true;
}

// ---- braille digits ----

void braille_digits(std::string& text) {
  size_t i = text.find('#');
  if (i == std::string::npos) return;
  for (++i; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '1' && c <= '9') {
      text[i] = static_cast<char>(c + 0x10);
    } else if (c == '0') {
      text[i] = 'J';
    } else if (c != '-' && c != '#') {
      break;
    }
  }
}

}  // namespace hapto

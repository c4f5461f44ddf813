// Checks the catalogues shipped in the program directory: every message the editor uses is
// there with the arguments its caller passes, the help pages fit the work area, and the guide
// catalogue has its header, its device help sections and its guides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/message_ids.hh"
#include "context/catalogue.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

const std::string kBinDir = HAPTO_BIN_DIR;

// Argument kinds of each message the editor shows, in order: i = int, l = long, s = text.
// Numbers missing from this table are not used.
const std::map<int, std::string>& message_kinds() {
  static const std::map<int, std::string> kinds = [] {
    std::map<int, std::string> k;
    for (int n = 1; n <= 163; ++n) k[n] = "";
    for (int n : {18, 20, 34, 35, 44, 45, 154}) k.erase(n);
    for (int n : {15, 29, 36, 37, 38, 39, 48, 97, 118, 132, 138, 139, 140, 143, 152, 153})
      k[n] = "i";
    for (int n : {19, 26, 27, 47, 99, 105, 136}) k[n] = "l";
    for (int n : {60, 80, 103, 109, 113, 125, 137, 147}) k[n] = "s";
    for (int n : {59, 115, 116}) k[n] = "ii";
    for (int n : {129, 130, 133, 134}) k[n] = "iii";
    k[126] = "siii";
    k[141] = "is";
    k[142] = "is";
    // Undo and redo: their messages, and the names of the steps (190 + the kind).
    k[176] = k[177] = "sii";
    for (int n = 178; n <= 181; ++n) k[n] = "";
    for (int n = 190; n <= 202; ++n) k[n] = "";
    // Output screen K: the list of findings and what each finding says.
    k[260] = "l";
    k[261] = k[263] = k[264] = k[266] = k[279] = "";
    k[262] = "liiis";
    k[265] = k[276] = "ii";
    for (int n : {267, 268, 269, 270, 275, 278}) k[n] = "s";
    for (int n : {271, 272, 273, 274, 277}) k[n] = "i";
    return k;
  }();
  return kinds;
}

// The argument kinds a printf-style format asks for; "?" for a conversion of no known kind.
std::string directive_kinds(const std::string& fmt) {
  std::string kinds;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') continue;
    size_t j = i + 1;
    while (j < fmt.size() && std::string("-+ #0").find(fmt[j]) != std::string::npos) ++j;
    while (j < fmt.size() && (isdigit(static_cast<unsigned char>(fmt[j])) || fmt[j] == '.')) ++j;
    bool is_long = false;
    while (j < fmt.size() && (fmt[j] == 'l' || fmt[j] == 'h')) is_long = fmt[j++] == 'l';
    if (j >= fmt.size()) {
      kinds += '?';
      break;
    }
    char conv = fmt[j];
    i = j;
    if (conv == '%') continue;
    if (std::string("diuxXoc").find(conv) != std::string::npos) {
      kinds += is_long ? 'l' : 'i';
    } else if (conv == 's') {
      kinds += 's';
    } else {
      kinds += '?';
    }
  }
  return kinds;
}

// The widest run of text a message prints between two cursor placements (CSI H, f, G, E, J),
// escape sequences themselves not counted. Shift-JIS bytes equal screen columns.
size_t widest_run(const std::string& text) {
  size_t widest = 0, run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      size_t j = i + 2;
      while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E)) ++j;
      if (j < text.size() && std::string("HfGEJ").find(text[j]) != std::string::npos) run = 0;
      i = j;
      continue;
    }
    if (text[i] == '\n') {
      run = 0;
      continue;
    }
    widest = std::max(widest, ++run);
  }
  return widest;
}

class ShippedMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = kBinDir + "/HAPTO.msg";
    if (!std::filesystem::exists(path_)) GTEST_SKIP() << path_ << " has not been built";
    ASSERT_TRUE(cat_.open(path_));
  }
  std::string path_;
  MessageCatalogue cat_;
};

TEST_F(ShippedMessages, EveryUsedMessageTakesItsArguments) {
  for (const auto& [n, kinds] : message_kinds()) {
    auto text = cat_.message_text(n);
    if (!text) {
      ADD_FAILURE() << "message " << n << " is missing";
      continue;
    }
    EXPECT_EQ(directive_kinds(*text), kinds) << "message " << n;
    if (kinds.empty()) {
      // Plain messages are printed as they stand: a percent sign would show as is.
      EXPECT_EQ(text->find('%'), std::string::npos) << "message " << n;
    }
    // 279 is a list of names, each shown inside another message, never printed whole.
    if (n != msg::kCheckSignNames) {
      EXPECT_LE(widest_run(*text), 78u) << "message " << n;
    }
  }
}

TEST_F(ShippedMessages, HelpPagesFitTheWorkArea) {
  for (int mode = 2; mode <= 8; ++mode) {
    ASSERT_TRUE(cat_.start_help(mode)) << "no help for screen mode " << mode;
    std::string line;
    int count = 0;
    while (cat_.next_help_line(line)) {
      ++count;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      EXPECT_LE(line.size(), 78u) << "help " << mode << " line " << count;
      EXPECT_EQ(line.find('\x1b'), std::string::npos) << "help " << mode << " line " << count;
    }
    EXPECT_GE(count, 1) << "help " << mode;
    EXPECT_LE(count, 18) << "help " << mode;
  }
}

class ShippedGuides : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = kBinDir + "/HAPTO.gdc";
    if (!std::filesystem::exists(path_)) GTEST_SKIP() << path_ << " has not been built";
    bytes_ = test::read_file(path_);
    std::istringstream lines(bytes_);
    for (std::string l; std::getline(lines, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines_.push_back(l);
    }
  }
  std::string path_, bytes_;
  std::vector<std::string> lines_;
};

TEST_F(ShippedGuides, HeaderLikeABaseFile) {
  ASSERT_GE(bytes_.size(), 514u);
  EXPECT_EQ(bytes_.find_first_not_of(' '), 504u);
  for (int i = 504; i < 512; ++i) EXPECT_TRUE(isdigit(static_cast<unsigned char>(bytes_[i])));
  EXPECT_EQ(bytes_.substr(512, 2), "\r\n");
  // Lines end with CR LF throughout, as in a BASE file.
  for (size_t p = bytes_.find('\n'); p != std::string::npos; p = bytes_.find('\n', p + 1)) {
    ASSERT_TRUE(p > 0 && bytes_[p - 1] == '\r') << "LF without CR at offset " << p;
  }
}

TEST_F(ShippedGuides, DeviceHelpSectionsAreClosedAndComeBeforeTheGuides) {
  int marker = -1;
  for (size_t i = 1; i < lines_.size(); ++i) {
    if (lines_[i].rfind("-#99", 0) == 0) marker = static_cast<int>(i);
  }
  ASSERT_GT(marker, 0) << "no -#99 line";
  for (int mode = 2; mode <= 8; ++mode) {
    std::string head = "-#" + std::to_string(mode);
    size_t i = 1;
    while (i < lines_.size() && lines_[i] != head) ++i;
    ASSERT_LT(static_cast<int>(i), marker) << head;
    bool closed = false;
    for (++i; static_cast<int>(i) < marker && lines_[i].rfind("-#", 0) != 0; ++i) {
      if (lines_[i].find("1111111111") != std::string::npos) closed = true;
    }
    EXPECT_TRUE(closed) << head << " has no closing line";
  }
}

TEST_F(ShippedGuides, EveryGuideIsThereInCellCodes) {
  GuideCatalogue gdc;
  ASSERT_TRUE(gdc.open(path_));
  std::vector<int> numbers;
  for (int n = 1; n <= 32; ++n) numbers.push_back(n);
  for (int n = 55; n <= 59; ++n) numbers.push_back(n);  // output screen K
  for (int n : numbers) {
    std::string text = gdc.guide_text(n);
    EXPECT_FALSE(text.empty()) << "guide " << n;
    EXPECT_LE(text.size(), 46u) << "guide " << n;
    if (n == 30) {
      EXPECT_EQ(directive_kinds(text), "l") << "guide 30 is the format of a long";
      continue;
    }
    for (unsigned char c : text) {
      EXPECT_TRUE(c >= 0x20 && c <= 0x5F) << "guide " << n << " holds byte " << int(c);
    }
  }
}

}  // namespace
}  // namespace hapto

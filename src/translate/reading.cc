#include "translate/reading.hh"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/constants.hh"
#include "platform/console.hh"

namespace hapto {

namespace {

// Shift-JIS characters the rules write or react to.
constexpr std::string_view kBlank = "\x81\xa1";     // ■
constexpr std::string_view kDiamond = "\x81\x9f";   // ◆
constexpr std::string_view kEllipsis = "\x81\x63";  // …
constexpr std::string_view kEllipsis2 = "\x81\x63\x81\x63";
constexpr std::string_view kNumberMark = "\x90\x94";   // 数
constexpr std::string_view kSixMark = "\x98\x5a";      // 六
constexpr std::string_view kComma = "\x81\x41";        // 、
constexpr std::string_view kOpenCorner = "\x81\x75";   // 「
constexpr std::string_view kCloseCorner = "\x81\x76";  // 」
constexpr std::string_view kOpenParen = "\x81\x69";    // （
constexpr std::string_view kCloseParen = "\x81\x6a";   // ）
constexpr std::string_view kWideSpace = "\x81\x40";    // 　
constexpr std::string_view kMiddleDot = "\x81\x45";    // ・
constexpr std::string_view kSpacesDiamond = "\x20\x20\x81\x9f";
constexpr std::string_view kWideComma = "\x81\x43";  // ，
constexpr std::string_view kWideSemi = "\x81\x47";   // ；
constexpr std::string_view kWideColon = "\x81\x46";  // ：
constexpr std::string_view kWideStop = "\x81\x44";   // ．
constexpr std::string_view kWideApos = "\x81\x66";   // ’
constexpr std::string_view kWideMinus = "\x81\x7c";  // −
constexpr std::string_view kWideBrace = "\x81\x70";  // ｝
constexpr std::string_view kWideZero = "\x82\x4f";   // ０
constexpr std::string_view kConnector = "\x81\x5d";  // ‐
constexpr std::string_view kWe = "\x82\xef";         // ゑ
// Two half-width spaces: a place the clean-up removes (the padding of the full-width rule).
constexpr std::string_view kPadding = "  ";

uint8_t byte_at(const std::string& s, size_t i) {
  return i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

bool is_letter_code(uint8_t c) {
  return c >= 'A' && c <= 'Z';
}

// Writes a full-width character into the 2-byte place of cell i, when that place is still
// part of the reading.
void put_cell(std::string& r, size_t cell, std::string_view wide) {
  const size_t pos = 2 * cell;
  if (pos + 2 <= r.size()) r.replace(pos, 2, wide);
}

bool at(const std::string& r, size_t pos, std::string_view what) {
  return pos <= r.size() && r.size() - pos >= what.size() && r.compare(pos, what.size(), what) == 0;
}

bool wide_letter_at(const std::string& r, size_t pos) {
  if (byte_at(r, pos) != 0x82 || pos + 1 >= r.size()) return false;
  const uint8_t b = byte_at(r, pos + 1);
  return (b >= 0x60 && b <= 0x79) || (b >= 0x81 && b <= 0x9A);
}

// Clean-up mode reads letters in lower case unless capital signs stand before them: one sign
// makes the next letter a capital, two every letter to the end of the run. The raw reading
// keeps every letter a capital, its signs showing beside them.
class LetterCase {
 public:
  explicit LetterCase(bool cleanup) : cleanup_(cleanup) {}
  void capital_sign() {
    if (++signs_ >= 2) whole_run_ = true;
  }
  std::string letter(uint8_t code) {
    const bool capital = !cleanup_ || whole_run_ || signs_ == 1;
    signs_ = 0;
    return std::string{'\x82', static_cast<char>(code + (capital ? 0x1F : 0x40))};
  }
  void end_run() {
    signs_ = 0;
    whole_run_ = false;
  }

 private:
  bool cleanup_;
  int signs_ = 0;
  bool whole_run_ = false;
};

// After the foreign-letter sign the letters are Latin; the capital sign keeps the run going.
// Records in run_ends the cell that ended each run of at least one letter.
void foreign_letter_rule(std::string& r, const uint8_t* cells, size_t n, bool cleanup,
                         std::vector<size_t>& run_ends) {
  size_t i = 0;
  while (i < n) {
    if (cells[i] != ';') {
      ++i;
      continue;
    }
    LetterCase letters(cleanup);
    bool any = false;
    size_t j = i + 1;
    while (j < n && (is_letter_code(cells[j]) || cells[j] == ',')) {
      if (cells[j] == ',') {
        letters.capital_sign();
      } else {
        put_cell(r, j, letters.letter(cells[j]));
        any = true;
      }
      ++j;
    }
    if (any) run_ends.push_back(j);
    i = j;
  }
}

// Inside a foreign-language quotation letters and punctuation read as Latin text. An open
// quotation stays open into the next line. In clean-up mode the two quotation marks have no
// print form (their places are padding, which the clean-up removes).
void quotation_rule(std::string& r, const uint8_t* cells, size_t n, bool& open, bool cleanup) {
  size_t i = 0;
  for (;;) {
    if (!open) {
      while (i < n && cells[i] != '8') ++i;
      if (i >= n) return;
      if (cleanup) put_cell(r, i, kPadding);
      open = true;
      ++i;
    }
    LetterCase letters(cleanup);
    for (; i < n; ++i) {
      const uint8_t c = cells[i];
      if (is_letter_code(c)) {
        put_cell(r, i, letters.letter(c));
        continue;
      }
      if (c == ',') {
        letters.capital_sign();
        continue;
      }
      letters.end_run();
      if (c == '1') {
        put_cell(r, i, kWideComma);
      } else if (c == '2') {
        put_cell(r, i, kWideSemi);
      } else if (c == '3') {
        put_cell(r, i, kWideColon);
      } else if (c == '4') {
        put_cell(r, i, kWideStop);
      } else if (c == '\'') {
        put_cell(r, i, kWideApos);
      } else if (c == '-') {
        put_cell(r, i, kWideMinus);
      } else if (c == '0') {
        put_cell(r, i, cleanup ? kPadding : kWideBrace);
        open = false;
        ++i;
        break;
      }
    }
    if (open) return;  // end of the line inside the quotation
  }
}

bool is_digit_code(uint8_t c) {
  return c >= 'A' && c <= 'J';
}

// After a number sign the letter cells a-j are digits. Between two digits, dot 3 is the
// thousands separator and dot 2 the decimal point; anywhere else they end the number, as
// every other cell does. Records in run_ends the cell that ended each number with a digit.
void number_rule(std::string& r, const uint8_t* cells, size_t n, std::vector<size_t>& run_ends) {
  size_t i = 0;
  while (i < n) {
    if (cells[i] != '#') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (j < n && cells[j] == '\'') ++j;
    bool digit_before = false;
    for (; j < n; ++j) {
      const uint8_t c = cells[j];
      if (c >= 'A' && c <= 'I') {
        put_cell(r, j, std::string{'\x82', static_cast<char>(c + 0x0F)});
      } else if (c == 'J') {
        put_cell(r, j, kWideZero);
      } else if ((c == '1' || c == '\'') && digit_before && j + 1 < n &&
                 is_digit_code(cells[j + 1])) {
        put_cell(r, j, c == '1' ? kWideStop : kWideComma);
        digit_before = false;
        continue;
      } else {
        break;
      }
      digit_before = true;
    }
    if (digit_before) run_ends.push_back(j);
    i = j;
  }
}

bool kana_at(const std::string& r, size_t cell) {
  const size_t pos = 2 * cell;
  return byte_at(r, pos) == 0x82 && byte_at(r, pos + 1) >= 0x9F && byte_at(r, pos + 1) <= 0xF1;
}

// The cells that join the kana after them into one sound (voiced, semi-voiced, contracted and
// special sound signs).
bool is_sound_prefix(uint8_t c) {
  return c == '"' || c == ',' || c == '@' || c == '^' || c == '.' || c == '_' || c == '5' ||
         c == '4';
}

// Cell i begins a kana: a kana cell, or a sound prefix followed by one.
bool kana_starts(const std::string& r, const uint8_t* cells, size_t n, size_t i) {
  if (i >= n) return false;
  if (kana_at(r, i)) return true;
  return is_sound_prefix(cells[i]) && i + 1 < n && kana_at(r, i + 1);
}

// The connector (dots 3-6) between a number or a letter run and the kana after it only keeps
// the two apart: a neutral mark of its own in the raw reading, nothing after clean-up. It is
// never a corner bracket.
void connector_rule(std::string& r, const uint8_t* cells, size_t n,
                    const std::vector<size_t>& run_ends, bool cleanup) {
  for (size_t j : run_ends) {
    if (j < n && cells[j] == '-' && kana_starts(r, cells, n, j + 1)) {
      put_cell(r, j, cleanup ? kPadding : kConnector);
    }
  }
}

// Dots 2-3-5 inside a word of kana are the kana ゑ; elsewhere they stay the exclamation mark.
void we_rule(std::string& r, const uint8_t* cells, size_t n) {
  for (size_t j = 1; j + 1 < n; ++j) {
    if (cells[j] == '6' && kana_at(r, j - 1) && kana_starts(r, cells, n, j + 1)) {
      put_cell(r, j, kWe);
    }
  }
}

// The same cell opens and closes parentheses and corner brackets; context decides which.
void bracket_rule(std::string& r) {
  bool second = false;
  for (size_t p = r.find(kOpenParen); p != std::string::npos; p = r.find(kOpenParen, p + 2)) {
    if (second) r.replace(p, 2, kCloseParen);
    second = !second;
  }
  for (size_t p = r.find(kOpenCorner); p != std::string::npos; p = r.find(kOpenCorner, p + 2)) {
    if (at(r, p + 2, kBlank) || at(r, p + 2, kSpacesDiamond)) r.replace(p, 2, kCloseCorner);
  }
  size_t p = 0;
  for (;;) {
    const size_t q = r.find(kOpenCorner, p);
    if (q == std::string::npos) break;
    if (q == p) {
      p = q + 2;
      continue;
    }
    const bool after_break = q >= 2 && (at(r, q - 2, kBlank) || at(r, q - 2, kDiamond));
    if (!after_break) r.replace(q, 2, kCloseCorner);
    p = q;
  }
}

void cleanup_steps(std::string& r) {
  // 1. Half-width padding goes; blank marks become full-width spaces.
  for (size_t i = 0; i < r.size();) {
    if (r[i] == ' ') {
      r.erase(i, std::min<size_t>(2, r.size() - i));
      continue;
    }
    if (at(r, i, kBlank) || at(r, i, kDiamond)) r.replace(i, 2, kWideSpace);
    i += 2;
  }
  // 2. A run of ellipses shows as one.
  for (size_t p = r.find(kEllipsis2); p != std::string::npos; p = r.find(kEllipsis2)) {
    r.erase(p, kEllipsis.size());
  }
  // 3. The number mark between digits is a middle dot; anywhere else it goes.
  for (size_t p = r.find(kNumberMark); p != std::string::npos; p = r.find(kNumberMark, p)) {
    bool digit_before = false;
    if (p >= 2) {
      const unsigned before = byte_at(r, p - 2) << 8 | byte_at(r, p - 1);
      digit_before = before >= 0x824F && before <= 0x8258;  // "０" to "９"
    }
    if (digit_before) {
      r.replace(p, 2, kMiddleDot);
      p += 2;
    } else {
      r.erase(p, 2);
    }
  }
  // 4. A "六" before a full-width letter goes; each removal looks again from the start.
  for (size_t p = r.find(kSixMark); p != std::string::npos;) {
    if (wide_letter_at(r, p + 2)) {
      r.erase(p, 2);
      p = r.find(kSixMark);
    } else {
      p = r.find(kSixMark, p + 2);
    }
  }
  // 5. A "、" before a full-width letter goes; the search goes on after the letter.
  for (size_t p = r.find(kComma); p != std::string::npos; p = r.find(kComma, p + 2)) {
    if (wide_letter_at(r, p + 2)) r.erase(p, 2);
  }
}

bool is_lead_byte(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The start of the character that holds byte s, so a redraw never begins inside a character.
size_t character_start(const std::string& r, size_t s) {
  size_t pos = 0;
  while (pos < s && pos < r.size()) {
    const size_t len = is_lead_byte(static_cast<uint8_t>(r[pos])) && pos + 1 < r.size() ? 2 : 1;
    if (pos + len > s) return pos;
    pos += len;
  }
  return s;
}

// Whether a character of r starts at byte pos (or pos is its end).
bool is_boundary(const std::string& r, size_t pos) {
  return character_start(r, pos) == pos;
}

}  // namespace

std::string terminal_text(std::string_view reading) {
  std::string t(reading);
  size_t i = 0;
  while (i < t.size()) {
    if (at(t, i, kBlank) || at(t, i, kDiamond) || at(t, i, kSpacesDiamond)) {
      t.replace(i, 2, kWideSpace);  // the spaces of "  ◆" first; the ◆ on the next turn
      i += 2;
    } else {
      i += is_lead_byte(static_cast<uint8_t>(t[i])) && i + 1 < t.size() ? 2 : 1;
    }
  }
  return t;
}

void build_reading(ReadingState& st, const Dictionaries& d, const char* line) {
  std::string& r = st.buffer;
  r.clear();
  const uint8_t* cells = reinterpret_cast<const uint8_t*>(line);
  size_t n = 0;
  if (cells != nullptr) {
    while (n < static_cast<size_t>(kLineBufferSize) && cells[n] >= 0x20) ++n;
  }
  r.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const auto& one = d.cell_readings[cells[i]];
    r.append(reinterpret_cast<const char*>(one.data() + 1), one[0]);
    if (one[0] < 2) break;  // a cell without a full reading ends the reading there
  }
  if (!r.empty()) {
    std::vector<size_t> run_ends;  // cells right after a number or a letter run
    foreign_letter_rule(r, cells, n, st.cleanup, run_ends);
    quotation_rule(r, cells, n, st.foreign_quotation, st.cleanup);
    number_rule(r, cells, n, run_ends);
    connector_rule(r, cells, n, run_ends, st.cleanup);
    we_rule(r, cells, n);
    apply_fullwidth(d, r);
    bracket_rule(r);
  }
  if (st.cleanup) cleanup_steps(r);
}

void show_reading(ReadingState& st, const Dictionaries& d, Console& console, const char* line,
                  int row, int /*first_cell*/) {
  build_reading(st, d, line);
  // What the row shows is compared and written: a change of mark alone writes nothing.
  const std::string r = terminal_text(st.buffer);
  size_t s = 0;
  size_t e = std::string::npos;  // end of what is written; npos: to the end, erasing the rest
  if (st.shown_row == row) {
    const std::string p = terminal_text(st.previous);
    const size_t n = std::min(p.size(), r.size());
    size_t i = 0;
    while (i < n && p[i] == r[i]) ++i;
    if (i == n && p.size() == r.size()) {
      st.previous = st.buffer;
      return;  // the row already shows it
    }
    s = character_start(r, i);
    if (p.size() == r.size()) {
      // Same length (a cell overwritten): the part after the change stands where it was, so
      // only the changed characters go out. The end must lie between two characters in the
      // old text as well as in the new one, or half of a full-width character would be left.
      size_t j = r.size();
      while (j > i && p[j - 1] == r[j - 1]) --j;
      e = j;
      while (e < r.size() && !(is_boundary(r, e) && is_boundary(p, e))) ++e;
    }
  }
  console.move(row, static_cast<int>(s) + 1);
  if (e == std::string::npos) console.erase_to_end();
  console.save_cursor();
  if (s < r.size())
    console.write(std::string_view(r).substr(s, e == std::string::npos ? e : e - s));
  console.restore_cursor();
  st.previous = st.buffer;
  st.shown_row = row;
}

}  // namespace hapto

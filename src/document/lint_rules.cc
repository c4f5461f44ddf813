#include "document/lint_rules.hh"

#include <algorithm>
#include <cstring>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace hapto {

namespace {

constexpr std::string_view kRuleNames[kLintRuleCount] = {
    "needless-connector", "number-sign-no-digit", "prefix-no-kana",    "unclosed-bracket",
    "double-blank",       "trailing-blank",       "leading-blank",     "cut-at-line-end",
    "line-too-long",      "page-too-long",        "capital-no-letter",
};

// Cell codes (ASCII braille) of the signs the rules know.
constexpr char kBlank = ' ';
constexpr char kNumberSign = '#';
constexpr char kConnector = '-';  // also the corner bracket
constexpr char kParenthesis = '7';
constexpr char kQuotationOpen = '8';
constexpr char kQuotationClose = '0';  // also the kana ん
constexpr char kLetterSign = ';';      // also the comma 、
constexpr char kCapitalSign = ',';     // also the semi-voiced sign
constexpr char kVoiced = '"';          // also the middle dot
constexpr char kThousands = '\'';
constexpr char kDecimal = '1';

// The kana cells (the sounds of the table, without the punctuation that shares their cells).
constexpr std::string_view kKana = "ABCFI*<%$[:\\?]WORNQTKLMPSUVX&!Z(Y=)/+>EHDGJ'902";

// The prefix cells and the kana each of them can stand before.
struct Prefix {
  char code;
  std::string_view takes;
};
constexpr Prefix kPrefixes[] = {
    {'"', "*<%$[:\\?]WORNQTUVX&!C"},            // 濁音符
    {',', "UVX&!"},                             // 半濁音符
    {'@', "*%[:?WONTKMSUX!ZY)EDJ]QRF$P&=G\\"},  // 拗音符
    {'^', "*%[:?WONTUX!$]Q&R\\"},               // 拗濁音符
    {'.', "UX!&N+>"},                           // 拗半濁音符
    {'_', "N+>"},                               // 特殊音符 (dots 4-5-6)
};

const Prefix* prefix_of(char c) {
  for (const Prefix& p : kPrefixes) {
    if (p.code == c) return &p;
  }
  return nullptr;
}

bool is_kana(char c) {
  return kKana.find(c) != std::string_view::npos;
}
bool is_digit(char c) {
  return c >= 'A' && c <= 'J';
}
bool is_letter(char c) {
  return c >= 'A' && c <= 'Z';
}

bool takes(char prefix, char next) {
  const Prefix* p = prefix_of(prefix);
  return p != nullptr && p->takes.find(next) != std::string_view::npos;
}

// Cell i starts a kana: a kana cell, or a prefix cell before one it can take.
bool kana_starts(std::string_view c, size_t i) {
  if (i >= c.size()) return false;
  if (is_kana(c[i])) return true;
  return i + 1 < c.size() && takes(c[i], c[i + 1]);
}

// Two blanks are the gap between sentences after 。, ？ or ！ (a closing bracket between).
bool ends_sentence(std::string_view c, size_t blank) {
  if (blank == 0) return false;
  size_t k = blank - 1;
  if ((c[k] == kConnector || c[k] == kParenthesis) && k > 0) --k;
  return c[k] == '4' || c[k] == '5' || c[k] == '6';
}

// One table lookup a cell tells what a line holds, so that most lines are judged in one pass
// without a branch per cell: bit 0 a blank, bit 1 a sign that needs the full walk (number,
// letter and quotation signs, brackets), bits 2-4 the prefix (1-based in kPrefixes).
struct Survey {
  uint8_t cell[256] = {};
  uint8_t wrong_after[7][256] = {};  // prefix, next cell: the prefix cannot stand there
};

constexpr Survey make_survey() {
  Survey s;
  s.cell[static_cast<uint8_t>(kBlank)] = 1;
  for (const char c : {kNumberSign, kLetterSign, kQuotationOpen, kParenthesis, kConnector}) {
    s.cell[static_cast<uint8_t>(c)] |= 2;
  }
  for (int p = 0; p < 6; ++p) {
    s.cell[static_cast<uint8_t>(kPrefixes[p].code)] |= static_cast<uint8_t>((p + 1) << 2);
    for (int next = 0x20; next <= 0x5F; ++next) {
      const bool can =
          kPrefixes[p].code == kVoiced
              ? next != kBlank
              : kPrefixes[p].takes.find(static_cast<char>(next)) != std::string_view::npos;
      s.wrong_after[p + 1][next] = can ? 0 : 1;
    }
  }
  return s;
}

constexpr Survey kSurvey = make_survey();

// The same table for the prefixes other than the voiced sign as bits: a cell code 0x20-0x5F
// by its low six bits (a bijection), bit y of next[x] set when prefix x cannot stand before
// cell y.
struct WrongAfter {
  uint64_t next[64] = {};
};

constexpr WrongAfter make_wrong_after() {
  WrongAfter w;
  for (int p = 1; p < 6; ++p) {
    for (int y = 0x20; y <= 0x5F; ++y) {
      if (kSurvey.wrong_after[p + 1][y] != 0) {
        w.next[kPrefixes[p].code & 63] |= uint64_t{1} << (y & 63);
      }
    }
  }
  return w;
}

constexpr WrongAfter kWrongAfter = make_wrong_after();

}  // namespace

struct LineSurvey {
  size_t lead = 0;            // blanks at the start (the length for a line of blanks only)
  size_t last = 0;            // the last cell that is no blank (when lead is short of the end)
  bool blank_pair = false;    // two blanks side by side
  uint64_t pairs = 0;         // bit i: cells i and i + 1 are blanks (lines of up to 64 cells)
  bool signs = false;         // a cell that needs the full walk
  uint64_t sign_cells = 0;    // bit i: cell i is such a sign (lines of up to 64 cells)
  bool wrong_prefix = false;  // a prefix before a cell it cannot take
  bool last_prefix = false;   // the last cell is a prefix cell
  // From the masks of a line of up to 64 cells (masks true):
  bool masks = false;
  bool other_signs = false;    // a sign other than the number sign
  uint64_t no_digit = 0;       // bit i: a number sign at cell i that may lack its digit
  uint64_t double_blanks = 0;  // bit i: a run of blanks that is a slip starts at cell i
};

namespace {

// The blanks at the start and the last cell that is no blank, one by one.
void ends_of(std::string_view c, LineSurvey& seen) {
  const size_t n = c.size();
  while (seen.lead < n && c[seen.lead] == kBlank) ++seen.lead;
  if (seen.lead == n) return;
  seen.last = n - 1;
  while (c[seen.last] == kBlank) --seen.last;  // a cell that is no blank stands at lead
  seen.last_prefix = (kSurvey.cell[static_cast<uint8_t>(c[n - 1])] >> 2) != 0;
}

// After the last cell counts a 0 byte, which no table marks (a lent line goes on with its
// line end).
LineSurvey survey_each_cell(std::string_view c) {
  unsigned pair = 0, signs = 0, wrong = 0;
  uint64_t pairs = 0, sign_cells = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(c.data());
  const size_t n = c.size();
  for (size_t i = 0; i < n; ++i) {
    const uint8_t k = kSurvey.cell[p[i]];
    const uint8_t next = i + 1 < n ? p[i + 1] : 0;
    const unsigned both = k & kSurvey.cell[next] & 1u;
    pair |= both;
    pairs |= static_cast<uint64_t>(both) << (i & 63);
    signs |= k & 2u;
    sign_cells |= static_cast<uint64_t>((k >> 1) & 1u) << (i & 63);
    wrong |= kSurvey.wrong_after[k >> 2][next];
  }
  if (n > 64) pairs = sign_cells = 0;
  LineSurvey seen{0, 0, pair != 0, pairs, signs != 0, sign_cells, wrong != 0, false};
  ends_of(c, seen);
  return seen;
}

#if defined(__SSE2__)
// The codes compared against, each in all sixteen lanes (loaded from memory rather than built
// anew for every line): the blank, the five signs, the six prefixes, then the bounds of the
// digits (A-J) and of the sentence ends (4-6), and the thousands separator.
enum Lane {
  kBlankLane,
  kSignLane = 1,
  kPrefixLane = 6,
  kDigitLow = 12,
  kDigitHigh,
  kEndLow,
  kEndHigh,
  kThousandsLane,
  kLaneCount
};

struct Lanes {
  alignas(16) char code[kLaneCount][16] = {};
};

constexpr Lanes make_lanes() {
  Lanes l;
  const char codes[kLaneCount] = {kBlank,
                                  kNumberSign,
                                  kLetterSign,
                                  kQuotationOpen,
                                  kParenthesis,
                                  kConnector,
                                  kPrefixes[0].code,
                                  kPrefixes[1].code,
                                  kPrefixes[2].code,
                                  kPrefixes[3].code,
                                  kPrefixes[4].code,
                                  kPrefixes[5].code,
                                  'A' - 1,
                                  'J' + 1,
                                  '4' - 1,
                                  '6' + 1,
                                  kThousands};
  for (int k = 0; k < kLaneCount; ++k) {
    for (int i = 0; i < 16; ++i) l.code[k][i] = codes[k];
  }
  return l;
}

alignas(16) constexpr Lanes kLanes = make_lanes();

// Bit i of each mask stands for cell i of a line of up to 64 cells.
struct Masks {
  uint64_t blanks = 0, numbers = 0, signs = 0, corners = 0;  // corners: - and 7
  uint64_t voiced = 0, prefixes = 0, digits = 0, ends = 0, thousands = 0;
  uint64_t wrong = 0;  // a prefix other than the voiced sign before a cell it cannot take
};

__m128i lane(int code) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kLanes.code[code]));
}

// Adds the masks of the sixteen cells from v at cell `at`. Cells counted already may be
// counted again (the last sixteen of a line overlap the ones before): they set the same bits.
// Inlined: as a call its masks would go through memory three times a line.
[[gnu::always_inline]] inline void add_masks(Masks& m, __m128i v, size_t at) {
  auto is = [&](int code) { return _mm_cmpeq_epi8(v, lane(code)); };
  auto between = [&](int low, int high) {  // strictly, as signed bytes (cells are 0x20-0x5F)
    return _mm_and_si128(_mm_cmpgt_epi8(v, lane(low)), _mm_cmpgt_epi8(lane(high), v));
  };
  auto bits = [&](__m128i x) {
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(x))) << at;
  };
  const __m128i corners = _mm_or_si128(is(kSignLane + 3), is(kSignLane + 4));
  const __m128i signs = _mm_or_si128(_mm_or_si128(is(kSignLane + 1), is(kSignLane + 2)), corners);
  const __m128i prefixes =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(is(kPrefixLane + 1), is(kPrefixLane + 2)),
                                _mm_or_si128(is(kPrefixLane + 3), is(kPrefixLane + 4))),
                   is(kPrefixLane + 5));
  m.blanks |= bits(is(kBlankLane));
  m.numbers |= bits(is(kSignLane));
  m.signs |= bits(signs);
  m.corners |= bits(corners);
  m.voiced |= bits(is(kPrefixLane));
  m.prefixes |= bits(prefixes);
  m.digits |= bits(between(kDigitLow, kDigitHigh));
  m.ends |= bits(between(kEndLow, kEndHigh));
  m.thousands |= bits(is(kThousandsLane));
}

// The prefixes other than the voiced sign that cannot stand before a cell, as bits 0-4 of a
// byte for each cell code 0x20-0x5F: four rows of sixteen, one shuffle each.
struct CannotTake {
  alignas(16) uint8_t row[4][16] = {};
};

constexpr CannotTake make_cannot_take() {
  CannotTake t;
  for (int y = 0x20; y <= 0x5F; ++y) {
    for (int p = 1; p < 6; ++p) {
      if (kSurvey.wrong_after[p + 1][y] != 0) t.row[(y - 0x20) >> 4][y & 15] |= 1u << (p - 1);
    }
  }
  return t;
}

alignas(16) constexpr CannotTake kCannotTake = make_cannot_take();

// The classes of the cells for the shuffle: two tables of the low and two of the high half of a
// cell code, whose lookups ANDed give each cell its class bits (each class a set of cells that
// is all pairs of some high and some low halves). In the first byte the signs the masks take:
enum ClassBit : uint8_t {
  kBlankBit = 1,
  kNumberBit = 2,
  kDashBit = 4,   // the connector or corner bracket
  kSevenBit = 8,  // the parenthesis
  kOpenBit = 16,  // the letter sign and the opening quotation
  kVoicedBit = 32,
  kDigitBit = 64,
  kEndBit = 128,  // 。, ？ and ！
};
// In the second byte, bit p - 1 for prefix p of kPrefixes (p 1-5), as in kCannotTake.

struct ClassTables {
  alignas(16) uint8_t low[2][16] = {};
  alignas(16) uint8_t high[2][16] = {};
};

constexpr ClassTables make_class_tables() {
  ClassTables t;
  auto add = [&](int byte, uint8_t bit, std::string_view cells) {
    for (const char c : cells) {
      t.low[byte][c & 15] |= bit;
      t.high[byte][(c >> 4) & 15] |= bit;
    }
  };
  add(0, kBlankBit, " ");
  add(0, kNumberBit, "#");
  add(0, kDashBit, "-");
  add(0, kSevenBit, "7");
  add(0, kOpenBit, ";8");
  add(0, kVoicedBit, "\"");
  add(0, kDigitBit, "ABCDEFGHIJ");
  add(0, kEndBit, "456");
  for (int p = 1; p < 6; ++p) add(1, static_cast<uint8_t>(1u << (p - 1)), {&kPrefixes[p].code, 1});
  return t;
}

alignas(16) constexpr ClassTables kClassTables = make_class_tables();

// Adds the masks of the sixteen cells v from cell `at`, next being v moved on by one cell (a 0
// byte after a line's last cell: no class, and it takes any prefix, which is judged with the
// next line). The prefixes other than the voiced sign before a cell they cannot take go to
// m.wrong; the thousands separator and the prefixes as such are left out (the walk after the
// survey looks at them).
__attribute__((target("ssse3"))) inline void add_classes(Masks& m, __m128i v, __m128i next,
                                                         size_t at) {
  auto table = [](const uint8_t* t) { return _mm_load_si128(reinterpret_cast<const __m128i*>(t)); };
  const __m128i halves = _mm_set1_epi8(0x0F);
  const __m128i low = _mm_and_si128(v, halves);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), halves);
  const __m128i a = _mm_and_si128(_mm_shuffle_epi8(table(kClassTables.low[0]), low),
                                  _mm_shuffle_epi8(table(kClassTables.high[0]), high));
  const __m128i which = _mm_and_si128(_mm_shuffle_epi8(table(kClassTables.low[1]), low),
                                      _mm_shuffle_epi8(table(kClassTables.high[1]), high));
  auto bit = [&](int k) {  // the cells of class bit 1 << k
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(a, 7 - k))))
           << at;
  };
  auto any = [&](int bits) {  // the cells of any of the bits
    const __m128i x = _mm_adds_epu8(_mm_and_si128(a, _mm_set1_epi8(static_cast<char>(bits))),
                                    _mm_set1_epi8(0x7F));
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(x))) << at;
  };
  m.blanks |= bit(0);
  m.numbers |= bit(1);
  m.signs |= any(kDashBit | kSevenBit | kOpenBit);
  m.corners |= any(kDashBit | kSevenBit);
  m.voiced |= bit(5);
  m.digits |= bit(6);
  m.ends |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(a))) << at;
  const __m128i index = _mm_sub_epi8(next, _mm_set1_epi8(0x20));
  __m128i cannot = _mm_setzero_si128();
#pragma GCC unroll 4
  for (int row = 0; row < 4; ++row) {
    // Lanes of other rows get bit 7 set, which the shuffle turns into 0.
    const __m128i in_row = _mm_adds_epu8(
        _mm_xor_si128(index, _mm_set1_epi8(static_cast<char>(row << 4))), _mm_set1_epi8(0x70));
    cannot = _mm_or_si128(cannot, _mm_shuffle_epi8(table(kCannotTake.row[row]), in_row));
  }
  const __m128i right = _mm_cmpeq_epi8(_mm_and_si128(which, cannot), _mm_setzero_si128());
  m.wrong |= static_cast<uint64_t>(~static_cast<unsigned>(_mm_movemask_epi8(right)) & 0xFFFFu)
             << at;
}

// takes: the prefixes are judged sixteen cells at a time by the shuffle (SSSE3), else one by
// one from the bit table.
template <bool kTakes>
inline Masks masks_of(std::string_view c) {
  const size_t n = c.size();
  Masks m;
  if (n < 16) {
    alignas(16) char cells[16] = {};  // 0 bytes after the line: no mask takes them
    std::memcpy(cells, c.data(), n);
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(cells));
    if constexpr (kTakes) {
      add_classes(m, v, _mm_srli_si128(v, 1), 0);
    } else {
      add_masks(m, v, 0);
    }
    return m;
  }
  if constexpr (kTakes) {
    if (n > 16 && n <= 32) {
      // The common width in two chunks that overlap unless the line is 32 cells long, the
      // same steps for every length, so that none of them turns on it (the first chunk's next
      // cells end at cell 16, within the line).
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.data()));
      const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.data() + n - 16));
      add_classes(m, v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.data() + 1)), 0);
      add_classes(m, v2, _mm_srli_si128(v2, 1), n - 16);
      return m;
    }
  }
  size_t at = 0;
  for (; at + 16 <= n; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.data() + at));
    if constexpr (kTakes) {
      // Read no further than the line's last cell.
      const __m128i next =
          at + 16 < n ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.data() + at + 1))
                      : _mm_srli_si128(v, 1);
      add_classes(m, v, next, at);
    } else {
      add_masks(m, v, at);
    }
  }
  // The last sixteen cells of the line.
  if (at < n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.data() + n - 16));
    if constexpr (kTakes) {
      add_classes(m, v, _mm_srli_si128(v, 1), n - 16);
    } else {
      add_masks(m, v, n - 16);
    }
  }
  return m;
}

// Whether a prefix of the bits stands before a cell it cannot take, by the table. The first
// four go without a branch (a line holds about that many), so that how many there are does not
// decide the way the walk goes on: a missing one looks at a cell of no prefix.
unsigned wrong_prefixes(std::string_view c, uint64_t bits) {
  static constexpr uint8_t kNone[2] = {kBlank, kBlank};  // no prefix: nothing is wrong
  const auto* p = reinterpret_cast<const uint8_t*>(c.data());
  const size_t n = c.size();
  uint64_t wrong = 0;
  auto one = [&](uint64_t b) {
    const auto i = static_cast<size_t>(__builtin_ctzll(b | (uint64_t{1} << 63)));
    // A prefix in the last cell is judged with the next line, not here.
    const uint8_t* at = b != 0 && i + 1 < n ? p + i : kNone;
    wrong |= kWrongAfter.next[at[0] & 63] >> (at[1] & 63);
  };
  for (int k = 0; k < 4; ++k) {
    one(bits);
    bits &= bits - 1;
  }
  for (; bits != 0; bits &= bits - 1) one(bits);
  return static_cast<unsigned>(wrong & 1u);
}

// The same survey sixteen cells at a time, for lines of up to 64 cells (nearly all), as
// masks: the rules that most lines pass are then decided by a few operations on them, without
// a branch per cell. Only the prefixes other than the voiced sign go through the table.
template <bool kTakes>
inline LineSurvey survey(std::string_view c) {
  const size_t n = c.size();
  if (n > 64) return survey_each_cell(c);
  const Masks m = masks_of<kTakes>(c);
  uint64_t wrong = 0;
  if constexpr (kTakes) {
    wrong = m.wrong;
  } else {
    wrong = wrong_prefixes(c, m.prefixes);
  }
  const uint64_t pairs = m.blanks & (m.blanks >> 1);
  // The voiced sign is wrong only before a blank.
  const bool wrong_prefix = wrong != 0 || (m.voiced & (m.blanks >> 1)) != 0;
  const uint64_t all_signs = m.numbers | m.signs;
  LineSurvey seen{0, 0, pairs != 0, pairs, all_signs != 0, all_signs, wrong_prefix, false};
  seen.masks = true;
  seen.other_signs = m.signs != 0;
  const uint64_t cells = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  const uint64_t others = ~m.blanks & cells;  // the cells that are no blanks
  if (others == 0) {
    seen.lead = n;
    return seen;
  }
  seen.lead = static_cast<size_t>(__builtin_ctzll(others));
  seen.last = static_cast<size_t>(63 - __builtin_clzll(others));
  seen.last_prefix = (kSurvey.cell[static_cast<uint8_t>(c[n - 1])] >> 2) != 0;
  // Number signs with no digit after them (nor the thousands separator and a digit; without
  // the thousands mask, those with it too, which the walk of the number then passes).
  seen.no_digit = m.numbers & ~(m.digits >> 1) & ~((m.thousands >> 1) & (m.digits >> 2));
  // Runs of two or more blanks inside the line, less those of two after a sentence's end
  // (。, ？ or ！, a closing bracket between).
  const uint64_t inside = ~((uint64_t{1} << seen.lead) - 1) & ((uint64_t{1} << seen.last) - 1);
  const uint64_t starts = pairs & ~(m.blanks << 1) & inside;
  const uint64_t two = starts & ~(m.blanks >> 2);
  const uint64_t after_end = (m.ends << 1) | ((m.corners << 1) & (m.ends << 2));
  seen.double_blanks = starts & ~(two & after_end);
  return seen;
}

// The survey with the prefixes judged by the shuffle, everything it calls taken into it (so
// that it is compiled for SSSE3 as a whole).
__attribute__((target("ssse3"), flatten)) LineSurvey survey_shuffled(std::string_view c) {
  return survey<true>(c);
}

bool can_shuffle() {
  return __builtin_cpu_supports("ssse3");
}

#else
template <bool kTakes>
LineSurvey survey(std::string_view c) {
  return survey_each_cell(c);
}
LineSurvey survey_shuffled(std::string_view c) {
  return survey_each_cell(c);
}
bool can_shuffle() {
  return false;
}
#endif

}  // namespace

std::string_view lint_rule_name(LintRule rule) {
  return kRuleNames[static_cast<int>(rule)];
}

std::optional<LintRule> lint_rule_named(std::string_view name) {
  for (int i = 0; i < kLintRuleCount; ++i) {
    if (kRuleNames[i] == name) return static_cast<LintRule>(i);
  }
  return std::nullopt;
}

bool operator<(const LintFinding& a, const LintFinding& b) {
  return std::tie(a.page, a.line, a.cell, a.rule) < std::tie(b.page, b.line, b.cell, b.rule);
}

bool operator==(const LintFinding& a, const LintFinding& b) {
  return std::tie(a.page, a.line, a.cell, a.rule, a.code, a.at_line_end, a.sign, a.count,
                  a.limit) ==
         std::tie(b.page, b.line, b.cell, b.rule, b.code, b.at_line_end, b.sign, b.count, b.limit);
}

Linter::Linter(const LintOptions& options, bool simply, bool shuffle)
    : options_(options),
      // A length nothing reaches stands for no limit, so the line's test is one comparison.
      line_width_(options.limits.line_width > 0 ? static_cast<size_t>(options.limits.line_width)
                                                : SIZE_MAX),
      page_lines_(options.limits.lines_per_page > 0 ? options.limits.lines_per_page + 1 : -1),
      simply_(simply),
      shuffle_(shuffle && can_shuffle()) {}

Linter::Place Linter::here(size_t cell) const {
  return Place{page_, line_, static_cast<int>(cell) + 1, true};
}

void Linter::report(int cell, LintRule rule, uint8_t code, int count, int limit) {
  if (!options_.enabled[static_cast<int>(rule)]) return;
  pending_.push_back(LintFinding{page_, line_, cell + 1, rule, code, false, rule, count, limit});
}

void Linter::report_at(const Place& at, LintRule rule, uint8_t code, bool at_line_end,
                       LintRule sign) {
  if (!options_.enabled[static_cast<int>(rule)]) return;
  if (rule != LintRule::kCutAtLineEnd) sign = rule;
  pending_.push_back(LintFinding{at.page, at.line, at.cell, rule, code, at_line_end, sign, 0, 0});
}

void Linter::add_line(const BodyLine& l) {
  add_line(LineView{l.cells, l.end, l.page, l.line});
}

void Linter::add_line(const LineView& l) {
  if (simply_) {
    add_line_simply(l);
    return;
  }
  line_ = l.line + 1;
  page_ = l.page + 1;
  const std::string_view c = l.cells;
  if (dangling_.set) settle_line_end(c, true);
  const LineSurvey seen = shuffle_ ? survey_shuffled(c) : survey<false>(c);
  const size_t n = c.size();
  const bool blank_line = seen.lead == n;
  // A paragraph ends at an empty line or a line of blanks, and before a line that starts with
  // a blank (the next paragraph's indent).
  if ((blank_line || previous_blank_ || seen.lead > 0) && paragraph_open()) close_paragraph();
  previous_blank_ = blank_line;
  if (n > line_width_ || line_ == page_lines_) check_lengths(c);
  if (n == 0) return;
  if (blank_line || (seen.lead & 1) != 0 || seen.lead > 6 || seen.last + 1 < n ||
      (seen.masks ? seen.double_blanks != 0 : seen.blank_pair)) {
    check_blanks(c, seen);
  }
  if (in_quotation_ || seen.wrong_prefix || (seen.masks ? seen.other_signs : seen.signs)) {
    check_cells(c, seen);
    return;
  }
  // Number signs alone: a number takes no cell that another rule judges, and without a
  // connector in the line it can only lack its digit.
  if (seen.no_digit != 0) numbers_without_digit(c, seen.no_digit);
  if (seen.last_prefix) prefix_at(c, n - 1);  // only its end can hold a slip
}

// The number signs of the bits, each without a digit after it.
void Linter::numbers_without_digit(std::string_view c, uint64_t bits) {
  for (; bits != 0; bits &= bits - 1) number_at(c, static_cast<size_t>(__builtin_ctzll(bits)));
}

// Every cell walked and every blank counted one by one, without the survey.
void Linter::add_line_simply(const LineView& l) {
  page_ = l.page + 1;
  line_ = l.line + 1;
  const std::string_view c = l.cells;
  settle_line_end(c, true);
  LineSurvey seen;
  ends_of(c, seen);
  const bool blank_line = seen.lead == c.size();
  if (blank_line || previous_blank_ || c[0] == kBlank) close_paragraph();
  check_lengths(c);
  if (!c.empty()) {
    seen.blank_pair = true;  // the blanks counted one by one
    check_blanks(c, seen);
  }
  walk_cells(c, 0, true);
  previous_blank_ = blank_line;
}

void Linter::finish() {
  settle_line_end({}, false);
  close_paragraph();
  finished_ = true;
}

// The cell left at the end of the previous line, judged by the start of the next one: its own
// cell there means the line was broken between them.
void Linter::settle_line_end(std::string_view next, bool more) {
  if (!dangling_.set) return;
  dangling_.set = false;
  bool cut = false;
  if (more && !next.empty()) {
    const char first = next[0];
    switch (dangling_rule_) {
      case LintRule::kNumberSignNoDigit:
        cut = is_digit(first) || (first == kThousands && next.size() > 1 && is_digit(next[1]));
        break;
      case LintRule::kCapitalNoLetter:
        cut = is_letter(first);
        break;
      default:
        cut = takes(static_cast<char>(dangling_code_), first);
    }
  }
  if (cut) {
    report_at(dangling_, LintRule::kCutAtLineEnd, dangling_code_, false, dangling_rule_);
  } else {
    report_at(dangling_, dangling_rule_, dangling_code_, true);
  }
}

void Linter::close_paragraph() {
  for (Place* open : {&quotation_, &parenthesis_, &corner_}) {
    if (!open->set) continue;
    const uint8_t code = open == &quotation_     ? kQuotationOpen
                         : open == &parenthesis_ ? kParenthesis
                                                 : kConnector;
    report_at(*open, LintRule::kUnclosedBracket, code);
    open->set = false;
  }
  in_quotation_ = false;
}

void Linter::check_lengths(std::string_view c) {
  const int width = options_.limits.line_width;
  if (width > 0 && c.size() > static_cast<size_t>(width) &&
      c.find_first_not_of(kBlank, static_cast<size_t>(width)) != std::string_view::npos) {
    report(width, LintRule::kLineTooLong, 0, static_cast<int>(c.size()), width);
  }
  const int lines = options_.limits.lines_per_page;
  if (lines > 0 && line_ == lines + 1) report(0, LintRule::kPageTooLong, 0, 0, lines);
}

void Linter::double_blank(std::string_view c, size_t at, size_t run) {
  if (!(run == 2 && ends_sentence(c, at))) {
    report(static_cast<int>(at), LintRule::kDoubleBlank, 0, static_cast<int>(run));
  }
}

void Linter::check_blanks(std::string_view c, const LineSurvey& seen) {
  const size_t n = c.size();
  const size_t lead = seen.lead;
  if (lead == n) {
    report(0, LintRule::kTrailingBlank, 0, static_cast<int>(n));
    return;
  }
  // Paragraphs start at cell 3, headings at cell 5 or 7.
  if (lead > 0 && lead != 2 && lead != 4 && lead != 6)
    report(0, LintRule::kLeadingBlank, 0, static_cast<int>(lead));
  const size_t last = seen.last;
  if (last + 1 < n)
    report(static_cast<int>(last + 1), LintRule::kTrailingBlank, 0, static_cast<int>(n - last - 1));
  if (seen.masks) {
    for (uint64_t bits = seen.double_blanks; bits != 0; bits &= bits - 1) {
      const auto start = static_cast<size_t>(__builtin_ctzll(bits));
      const auto run = static_cast<size_t>(__builtin_ctzll(~(seen.pairs >> start))) + 1;
      double_blank(c, start, run);
    }
    return;
  }
  if (!seen.blank_pair) return;
  if (n <= 64 && !simply_) {
    // Runs of two or more blanks from the pair bits, between the first and the last cell that
    // is no blank.
    uint64_t bits = seen.pairs & ~((uint64_t{1} << lead) - 1);
    if (last < 63) bits &= (uint64_t{1} << last) - 1;
    while (bits != 0) {
      const int start = __builtin_ctzll(bits);
      const uint64_t from = bits >> start;
      const int len = ~from == 0 ? 64 - start : __builtin_ctzll(~from);
      double_blank(c, static_cast<size_t>(start), static_cast<size_t>(len) + 1);
      bits &= len + start >= 64 ? 0 : ~uint64_t{0} << (start + len);
    }
    return;
  }
  for (size_t i = lead; i < last;) {
    if (c[i] != kBlank) {
      ++i;
      continue;
    }
    size_t j = i;
    while (c[j] == kBlank) ++j;
    if (j - i >= 2) double_blank(c, i, j - i);
    i = j;
  }
}

// Walks the cells for the signs that open runs and brackets, from one sign to the next as the
// survey found them. Prefix cells are judged on the way when the survey found one wrong, and
// inside a quotation every cell counts: then the walk goes cell by cell.
void Linter::check_cells(std::string_view c, const LineSurvey& seen) {
  const size_t n = c.size();
  if (seen.wrong_prefix || in_quotation_ || n > 64) {
    walk_cells(c, 0, seen.wrong_prefix);
    return;
  }
  size_t i = 0;
  for (;;) {
    const uint64_t ahead = i >= 64 ? 0 : seen.sign_cells >> i;
    if (ahead == 0) break;
    i = sign_at(c, i + static_cast<size_t>(__builtin_ctzll(ahead)));
    if (in_quotation_) {
      walk_cells(c, i, false);
      return;
    }
  }
  // Else only the last cell can be a prefix left at the end, unless a run took it.
  if (i < n && (kSurvey.cell[static_cast<uint8_t>(c[n - 1])] >> 2) != 0) prefix_at(c, n - 1);
}

// The sign at cell i; the index after what it took.
size_t Linter::sign_at(std::string_view c, size_t i) {
  switch (c[i]) {
    case kNumberSign:
      return number_at(c, i);
    case kLetterSign:
      return letters_at(c, i);
    case kQuotationOpen:
      in_quotation_ = true;
      quotation_ = here(i);
      return i + 1;
    case kParenthesis:
      if (parenthesis_.set) {
        parenthesis_.set = false;
      } else {
        parenthesis_ = here(i);
      }
      return i + 1;
    default:
      corner_at(c, i);
      return i + 1;
  }
}

// The walk cell by cell from cell i.
void Linter::walk_cells(std::string_view c, size_t i, bool prefixes) {
  const size_t n = c.size();
  bool last_free = false;  // the last cell stands on its own (no run took it)
  while (i < n) {
    const char x = c[i];
    if (in_quotation_) {
      if (x == kQuotationClose) {
        in_quotation_ = false;
        quotation_.set = false;
      }
      i = x == kCapitalSign ? capitals_at(c, i) : i + 1;
      continue;
    }
    const uint8_t k = kSurvey.cell[static_cast<uint8_t>(x)];
    if ((k & 2) != 0) {
      i = sign_at(c, i);
      continue;
    }
    if (prefixes && (k >> 2) != 0) prefix_at(c, i);
    last_free = i + 1 == n;
    ++i;
  }
  if (!prefixes && last_free && (kSurvey.cell[static_cast<uint8_t>(c[n - 1])] >> 2) != 0)
    prefix_at(c, n - 1);
}

// A number: the sign, one optional dot 3, digits with dot 3 or dot 2 between two of them; then
// the connector, which only a kana that looks like a digit needs. The index after it.
size_t Linter::number_at(std::string_view c, size_t i) {
  const size_t n = c.size();
  size_t j = i + 1;
  if (j < n && c[j] == kThousands) ++j;
  bool digits = false;
  while (j < n) {
    if (is_digit(c[j])) {
      digits = true;
      ++j;
    } else if ((c[j] == kThousands || c[j] == kDecimal) && digits && j + 1 < n &&
               is_digit(c[j + 1])) {
      ++j;
    } else {
      break;
    }
  }
  if (!digits) {
    if (j == n) {
      dangling_ = here(i);
      dangling_code_ = kNumberSign;
      dangling_rule_ = LintRule::kNumberSignNoDigit;
    } else {
      report(static_cast<int>(i), LintRule::kNumberSignNoDigit, kNumberSign);
    }
    return j;
  }
  if (j < n && c[j] == kConnector && kana_starts(c, j + 1)) {
    if (!is_digit(c[j + 1])) report(static_cast<int>(j), LintRule::kNeedlessConnector, kConnector);
    return j + 1;
  }
  return j;
}

// A letter run after the letter sign: letters and capital signs; every kana after it takes the
// connector. Without a letter or capital sign after it the cell is the comma.
size_t Linter::letters_at(std::string_view c, size_t i) {
  const size_t n = c.size();
  size_t j = i + 1;
  bool letters = false;
  while (j < n) {
    if (is_letter(c[j])) {
      letters = true;
      ++j;
    } else if (c[j] == kCapitalSign) {
      const size_t k = capitals_at(c, j);
      if (k >= n || !is_letter(c[k])) return k;
      j = k;
    } else {
      break;
    }
  }
  if (letters && j < n && c[j] == kConnector && kana_starts(c, j + 1)) return j + 1;
  return j;
}

// One or two capital signs, which a letter must follow. The index after them.
size_t Linter::capitals_at(std::string_view c, size_t i) {
  const size_t n = c.size();
  size_t k = i;
  while (k < n && c[k] == kCapitalSign) ++k;
  if (k == n) {
    dangling_ = here(i);
    dangling_code_ = kCapitalSign;
    dangling_rule_ = LintRule::kCapitalNoLetter;
  } else if (!is_letter(c[k])) {
    report(static_cast<int>(i), LintRule::kCapitalNoLetter, kCapitalSign);
  }
  return k;
}

// A prefix cell joins the kana after it. Dot 5 is also the middle dot, which stands before any
// word, so only a blank after it is wrong.
void Linter::prefix_at(std::string_view c, size_t i) {
  if (i + 1 == c.size()) {
    dangling_ = here(i);
    dangling_code_ = static_cast<uint8_t>(c[i]);
    dangling_rule_ = LintRule::kPrefixNoKana;
    return;
  }
  const char next = c[i + 1];
  const bool wrong = c[i] == kVoiced ? next == kBlank : !takes(c[i], next);
  if (wrong) report(static_cast<int>(i), LintRule::kPrefixNoKana, static_cast<uint8_t>(c[i]));
}

// The corner bracket: the same cell opens and closes. Before a blank it closes; at the start
// of a line or after a blank it opens; elsewhere it closes. An opening one while another is
// open leaves that one unclosed (a bracket inside it would be the other kind).
void Linter::corner_at(std::string_view c, size_t i) {
  const bool before_blank = i + 1 < c.size() && c[i + 1] == kBlank;
  const bool opens = !before_blank && (i == 0 || c[i - 1] == kBlank);
  if (!opens) {
    corner_.set = false;
    return;
  }
  if (corner_.set) report_at(corner_, LintRule::kUnclosedBracket, kConnector);
  corner_ = here(i);
}

void Linter::take_pending(std::vector<LintFinding>& out) {
  const auto middle = pending_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  std::sort(middle, pending_.end());
  // Most new findings come after the waiting ones: then the merge (which takes a buffer of
  // its own) has nothing to do.
  if (sorted_ > 0 && middle != pending_.end() && *middle < *(middle - 1)) {
    std::inplace_merge(pending_.begin(), middle, pending_.end());
  }
  size_t ready = pending_.size();
  if (!finished_) {
    // Nothing can come before the line being checked or a bracket still open.
    Place horizon{page_, line_, 0, true};
    auto earlier = [](const Place& a, const Place& b) {
      return std::tie(a.page, a.line, a.cell) < std::tie(b.page, b.line, b.cell);
    };
    for (const Place* open : {&quotation_, &parenthesis_, &corner_}) {
      if (open->set && earlier(*open, horizon)) horizon = *open;
    }
    ready = 0;
    while (ready < pending_.size() &&
           std::tie(pending_[ready].page, pending_[ready].line, pending_[ready].cell) <
               std::tie(horizon.page, horizon.line, horizon.cell)) {
      ++ready;
    }
  }
  if (ready == 0) {
    sorted_ = pending_.size();
    return;
  }
  out.insert(out.end(), pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(ready));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(ready));
  sorted_ = pending_.size();
}

std::vector<LintFinding> lint_lines(const std::vector<BodyLine>& lines, const LintOptions& options,
                                    bool simply, bool shuffle) {
  Linter linter(options, simply, shuffle);
  std::vector<LintFinding> out;
  for (const BodyLine& l : lines) {
    linter.add_line(l);
    linter.take_ready(out);
  }
  linter.finish();
  linter.take_ready(out);
  return out;
}

}  // namespace hapto

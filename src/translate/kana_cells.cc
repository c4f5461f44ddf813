#include "translate/kana_cells.hh"

#include <array>
#include <utility>

namespace hapto {

namespace {

// The cell of each plain hiragana from ぁ (U+3041) to ゖ (U+3096); 0 for none. Voiced and
// semi-voiced kana hold their sign and the plain kana's cell; small kana read as the big ones.
struct KanaCells {
  char sign;  // 0, '"' (voiced) or ',' (semi-voiced)
  char cell;
};

constexpr char kPlain[] =
    // ぁあぃいぅうぇえぉお
    "AABBCCFFII"
    // かがきぎくぐけげこご
    "**<<%%$$[["
    // さざしじすずせぜそぞ
    "::\\\\??]]WW"
    // ただちぢっつづてでとど
    "OORR1NNQQTT"
    // なにぬねの
    "KLMPS"
    // はばぱひびぴふぶぷへべぺほぼぽ
    "UUUVVVXXX&&&!!!"
    // まみむめも
    "Z(Y=)"
    // ゃやゅゆょよ
    "//++>>"
    // らりるれろ
    "EHDGJ"
    // ゎわゐゑをん
    "''2690"
    // ゔ
    "C";

constexpr std::u32string_view kVoiced = U"がぎぐげござじずぜぞだぢづでどばびぶべぼゔ";
constexpr std::u32string_view kSemiVoiced = U"ぱぴぷぺぽ";

// Two-kana sounds: the pair, the sign, the kana whose cell follows the sign.
struct Pair {
  char32_t first, second;
  char sign;
  char32_t base;
};

constexpr Pair kPairs[] = {
    // 拗音符 (dot 4)
    {U'き', U'ゃ', '@', U'か'},
    {U'き', U'ゅ', '@', U'く'},
    {U'き', U'ょ', '@', U'こ'},
    {U'し', U'ゃ', '@', U'さ'},
    {U'し', U'ゅ', '@', U'す'},
    {U'し', U'ょ', '@', U'そ'},
    {U'ち', U'ゃ', '@', U'た'},
    {U'ち', U'ゅ', '@', U'つ'},
    {U'ち', U'ょ', '@', U'と'},
    {U'に', U'ゃ', '@', U'な'},
    {U'に', U'ゅ', '@', U'ぬ'},
    {U'に', U'ょ', '@', U'の'},
    {U'ひ', U'ゃ', '@', U'は'},
    {U'ひ', U'ゅ', '@', U'ふ'},
    {U'ひ', U'ょ', '@', U'ほ'},
    {U'み', U'ゃ', '@', U'ま'},
    {U'み', U'ゅ', '@', U'む'},
    {U'み', U'ょ', '@', U'も'},
    {U'り', U'ゃ', '@', U'ら'},
    {U'り', U'ゅ', '@', U'る'},
    {U'り', U'ょ', '@', U'ろ'},
    {U'し', U'ぇ', '@', U'せ'},
    {U'ち', U'ぇ', '@', U'て'},
    {U'て', U'ぃ', '@', U'ち'},
    {U'い', U'ぇ', '@', U'え'},
    {U'き', U'ぇ', '@', U'け'},
    {U'に', U'ぇ', '@', U'ね'},
    {U'ひ', U'ぇ', '@', U'へ'},
    {U'み', U'ぇ', '@', U'め'},
    {U'り', U'ぇ', '@', U'れ'},
    {U'す', U'ぃ', '@', U'し'},
    // 拗濁音符 (dots 4-5)
    {U'ぎ', U'ゃ', '^', U'か'},
    {U'ぎ', U'ゅ', '^', U'く'},
    {U'ぎ', U'ょ', '^', U'こ'},
    {U'じ', U'ゃ', '^', U'さ'},
    {U'じ', U'ゅ', '^', U'す'},
    {U'じ', U'ょ', '^', U'そ'},
    {U'ぢ', U'ゃ', '^', U'た'},
    {U'ぢ', U'ゅ', '^', U'つ'},
    {U'ぢ', U'ょ', '^', U'と'},
    {U'び', U'ゃ', '^', U'は'},
    {U'び', U'ゅ', '^', U'ふ'},
    {U'び', U'ょ', '^', U'ほ'},
    {U'ぎ', U'ぇ', '^', U'け'},
    {U'じ', U'ぇ', '^', U'せ'},
    {U'ぢ', U'ぇ', '^', U'て'},
    {U'び', U'ぇ', '^', U'へ'},
    {U'で', U'ぃ', '^', U'ち'},
    {U'ず', U'ぃ', '^', U'し'},
    // 拗半濁音符 (dots 4-6)
    {U'ぴ', U'ゃ', '.', U'は'},
    {U'ぴ', U'ゅ', '.', U'ふ'},
    {U'ぴ', U'ょ', '.', U'ほ'},
    {U'ぴ', U'ぇ', '.', U'へ'},
    {U'て', U'ゅ', '.', U'つ'},
    {U'ふ', U'ゅ', '.', U'ゆ'},
    {U'ふ', U'ょ', '.', U'よ'},
    // 特殊音符 (dots 2-6)
    {U'う', U'ぁ', '5', U'あ'},
    {U'う', U'ぃ', '5', U'い'},
    {U'う', U'ぇ', '5', U'え'},
    {U'う', U'ぉ', '5', U'お'},
    {U'く', U'ぁ', '5', U'か'},
    {U'く', U'ぃ', '5', U'き'},
    {U'く', U'ぇ', '5', U'け'},
    {U'く', U'ぉ', '5', U'こ'},
    {U'つ', U'ぁ', '5', U'た'},
    {U'つ', U'ぃ', '5', U'ち'},
    {U'つ', U'ぇ', '5', U'て'},
    {U'つ', U'ぉ', '5', U'と'},
    {U'と', U'ぅ', '5', U'つ'},
    {U'ふ', U'ぁ', '5', U'は'},
    {U'ふ', U'ぃ', '5', U'ひ'},
    {U'ふ', U'ぇ', '5', U'へ'},
    {U'ふ', U'ぉ', '5', U'ほ'},
    // 特殊音符 (dots 2-5-6)
    {U'ぐ', U'ぁ', '4', U'か'},
    {U'ぐ', U'ぃ', '4', U'き'},
    {U'ぐ', U'ぇ', '4', U'け'},
    {U'ぐ', U'ぉ', '4', U'こ'},
    {U'ゔ', U'ぁ', '4', U'は'},
    {U'ゔ', U'ぃ', '4', U'ひ'},
    {U'ゔ', U'ぇ', '4', U'へ'},
    {U'ゔ', U'ぉ', '4', U'ほ'},
    {U'ど', U'ぅ', '4', U'つ'},
    // 特殊音符 (dots 4-5-6)
    {U'で', U'ゅ', '_', U'つ'},
    {U'ゔ', U'ゅ', '_', U'ゆ'},
    {U'ゔ', U'ょ', '_', U'よ'},
};

bool is_hiragana(char32_t c) {
  return c >= U'ぁ' && c <= U'ゔ';
}

// The sign of each hiragana, worked out once.
struct SignTable {
  std::array<char, U'ゔ' - U'ぁ' + 1> sign{};
  constexpr SignTable() {
    for (char32_t c : kVoiced) sign[c - U'ぁ'] = '"';
    for (char32_t c : kSemiVoiced) sign[c - U'ぁ'] = ',';
  }
};
constexpr SignTable kSigns;

KanaCells plain_cells(char32_t c) {
  if (!is_hiragana(c)) return {0, 0};
  return {kSigns.sign[c - U'ぁ'], kPlain[c - U'ぁ']};
}

// The cells of the sound at text[i] into out (room for two): how many characters it took (0
// for no kana with a braille form) and, in cells, how many cells it wrote.
inline size_t kana_sound(std::u32string_view text, size_t i, char* out, size_t& cells) {
  const char32_t c = to_hiragana(text[i]);
  if (c == U'ー') {
    out[0] = '3';
    cells = 1;
    return 1;
  }
  if (i + 1 < text.size() && is_small_kana(text[i + 1])) {
    const char32_t next = to_hiragana(text[i + 1]);
    for (const Pair& p : kPairs) {
      if (p.first == c && p.second == next) {
        out[0] = p.sign;
        out[1] = plain_cells(p.base).cell;
        cells = 2;
        return 2;
      }
    }
  }
  const KanaCells k = plain_cells(c);
  if (k.cell == 0) return 0;
  cells = 0;
  if (k.sign != 0) out[cells++] = k.sign;
  out[cells++] = k.cell;
  return 1;
}

}  // namespace

size_t append_kana_sound(std::u32string_view text, size_t i, std::string& cells) {
  char out[2];
  size_t n = 0;
  const size_t taken = kana_sound(text, i, out, n);
  cells.append(out, n);
  return taken;
}

size_t append_kana_run(std::u32string_view text, size_t i, std::string& cells,
                       std::string& breaks) {
  // Written a stretch at a time into room of its own, then appended at once.
  constexpr size_t kStretch = 32;  // characters
  char c[2 * kStretch];
  char b[2 * kStretch];
  while (i < text.size() && is_kana(text[i])) {
    size_t written = 0;
    size_t taken = 1;
    while (i < text.size() && written + 2 <= sizeof c && is_kana(text[i])) {
      size_t n = 0;
      taken = kana_sound(text, i, c + written, n);
      if (taken == 0) break;
      b[written] = '\1';
      if (n == 2) b[written + 1] = '\0';
      written += n;
      i += taken;
    }
    cells.append(c, written);
    breaks.append(b, written);
    if (taken == 0) break;
  }
  return i;
}

int mora_count(std::u32string_view kana) {
  int n = 0;
  for (char32_t c : kana) {
    if (is_kana(c) && !is_small_kana(c)) ++n;
  }
  return n;
}

bool is_a_or_ra_row(char32_t c) {
  c = to_hiragana(c);
  return c == U'あ' || c == U'い' || c == U'う' || c == U'え' || c == U'お' || c == U'ら' ||
         c == U'り' || c == U'る' || c == U'れ' || c == U'ろ';
}

}  // namespace hapto

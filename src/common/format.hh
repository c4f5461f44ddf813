#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace hapto {

// One argument of a catalogue format. Numbers fill %d/%ld/%x and friends; texts fill %s.
// A native text (a file name, a typed line) is in the terminal's encoding; a Shift-JIS text
// (a reading) is converted with the format itself.
struct FmtArg {
  enum class Kind { kInt, kSjis, kNative };
  Kind kind;
  long number = 0;
  std::string_view text;

  FmtArg(int v) : kind(Kind::kInt), number(v) {}
  FmtArg(long v) : kind(Kind::kInt), number(v) {}
  static FmtArg sjis(std::string_view t) { return FmtArg(Kind::kSjis, t); }
  static FmtArg native(std::string_view t) { return FmtArg(Kind::kNative, t); }

 private:
  FmtArg(Kind k, std::string_view t) : kind(k), text(t) {}
};

// Largest width or precision a directive may ask for; larger ones are taken as this. A number
// with its sign and prefix still fits the number buffer, and no row is wider.
inline constexpr std::size_t kMaxFieldWidth = 120;

// Formats fmt with args, printf style (flags, width, precision, d i u x X o c s ld %%), and
// hands out the result in pieces: Shift-JIS text (native false) and native texts as they stand.
// A directive without an argument gives nothing; a surplus argument is ignored.
void format_pieces(std::string_view fmt, std::initializer_list<FmtArg> args,
                   const std::function<void(std::string_view, bool)>& piece);

// The same into a Shift-JIS string; native texts are copied as they stand.
std::string format_text(std::string_view fmt, std::initializer_list<FmtArg> args);

}  // namespace hapto

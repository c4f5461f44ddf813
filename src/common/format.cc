#include "common/format.hh"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace hapto {
namespace {

// The digits at fmt[j] as a number no larger than kMaxFieldWidth; j moves past them all.
size_t bounded_number(std::string_view fmt, size_t& j) {
  size_t n = 0;
  for (; j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9'; ++j) {
    n = std::min(n * 10 + static_cast<size_t>(fmt[j] - '0'), kMaxFieldWidth);
  }
  return n;
}

// One argument by its conversion: numbers and characters into the literal text; a text of
// the terminal's own encoding ends the literal piece before it and goes out on its own.
template <typename Sjis, typename Native>
void put_argument(char conv, const std::string& directive, const FmtArg& a, std::string& literal,
                  Sjis& sjis, Native& native) {
  char buf[128];
  switch (conv) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
      std::string f = directive + "l" + conv;
      long v = a.kind == FmtArg::Kind::kInt ? a.number : 0;
      std::snprintf(buf, sizeof buf, f.c_str(), v);
      literal += buf;
      break;
    }
    case 'c': {
      literal += static_cast<char>(a.kind == FmtArg::Kind::kInt ? a.number : ' ');
      break;
    }
    case 's': {
      std::string text;
      if (a.kind == FmtArg::Kind::kInt) {
        text = std::to_string(a.number);
      } else {
        text = std::string(a.text);
      }
      // Width and precision, counted in bytes as the C library would.
      std::string f = directive + "s";
      std::vector<char> out(text.size() + kMaxFieldWidth + 1);
      std::snprintf(out.data(), out.size(), f.c_str(), text.c_str());
      std::string padded(out.data());
      if (a.kind == FmtArg::Kind::kNative) {
        sjis(literal);
        literal.clear();
        native(padded);
      } else {
        literal += padded;
      }
      break;
    }
    default:
      break;
  }
}

// Walks fmt, handing out literal Shift-JIS pieces and formatted arguments.
template <typename Sjis, typename Native>
void walk_format(std::string_view fmt, std::initializer_list<FmtArg> args, Sjis sjis,
                 Native native) {
  const FmtArg* arg = args.begin();
  std::string literal;
  size_t i = 0;
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c != '%') {
      literal += c;
      ++i;
      continue;
    }
    // Parse one directive: %[flags][width][.precision][length]conv. Width and precision are
    // rebuilt bounded, so a damaged catalogue cannot ask for gigabytes of padding.
    size_t j = i + 1;
    std::string directive = "%";
    while (j < fmt.size() && std::string_view("-+ #0").find(fmt[j]) != std::string_view::npos) {
      directive += fmt[j++];
    }
    if (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') {
      directive += std::to_string(bounded_number(fmt, j));
    }
    if (j < fmt.size() && fmt[j] == '.') {
      ++j;
      directive += '.';
      directive += std::to_string(bounded_number(fmt, j));
    }
    while (j < fmt.size() && (fmt[j] == 'l' || fmt[j] == 'h')) ++j;
    if (j >= fmt.size()) {
      literal.append(fmt.substr(i));
      break;
    }
    char conv = fmt[j];
    i = j + 1;
    if (conv == '%') {
      literal += '%';
      continue;
    }
    if (arg == args.end()) continue;  // nothing to fill it with
    put_argument(conv, directive, *arg++, literal, sjis, native);
  }
  sjis(literal);
}

}  // namespace

void format_pieces(std::string_view fmt, std::initializer_list<FmtArg> args,
                   const std::function<void(std::string_view, bool)>& piece) {
  walk_format(
      fmt, args,
      [&](std::string_view s) {
        if (!s.empty()) piece(s, false);
      },
      [&](std::string_view s) {
        if (!s.empty()) piece(s, true);
      });
}

std::string format_text(std::string_view fmt, std::initializer_list<FmtArg> args) {
  std::string out;
  walk_format(
      fmt, args, [&](std::string_view s) { out += s; }, [&](std::string_view s) { out += s; });
  return out;
}

}  // namespace hapto

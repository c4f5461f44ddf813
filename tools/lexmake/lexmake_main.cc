// LEXMAKE: converts the dictionary sources of the current directory into the binary
// dictionaries the editors load at start-up.

#include <cstdio>
#include <cstring>

#include "conversions.hh"

namespace hapto {
namespace {

constexpr char kBanner[] = "LEXMAKE Version 1.10\n";

// "LEXMAKE [1/2/3]\n1:HAPTO.DIC\n2:HAPTOZEN.DIC\n3:HAPTOKEY.DIC\n0:全て.\n", the last line in
// Shift-JIS.
constexpr char kUsage[] =
    "LEXMAKE [1/2/3]\n1:HAPTO.DIC\n2:HAPTOZEN.DIC\n3:HAPTOKEY.DIC\n0:"
    "\x91\x53\x82\xc4"
    ".\n";

// The argument as a decimal number from its leading digits; no digits count as 0. Large values
// stop growing: every number beyond 3 means the same (build everything).
int choice_of(const char* argument) {
  int value = 0;
  for (const char* p = argument; *p >= '0' && *p <= '9'; ++p) {
    if (value < 1000) value = value * 10 + (*p - '0');
  }
  return value;
}

int run(int argc, char** argv) {
  std::fputs(kBanner, stdout);
  const char* argument = argc > 1 ? argv[1] : "";
  if (std::strcmp(argument, "/?") == 0) {
    std::fputs(kUsage, stdout);
    return 1;
  }
  const int choice = choice_of(argument);
  const bool all = choice < 1 || choice > 3;
  if ((all || choice == 1) && convert_main_dictionary("hapto.dat", "hapto.dic") != 0) return 1;
  if ((all || choice == 2) && convert_fullwidth_dictionary("haptozen.dat", "haptozen.dic") != 0) {
    return 1;
  }
  if ((all || choice == 3) && convert_key_dictionary("haptokey.dat", "haptokey.dic") != 0) return 1;
  std::fputs("End.\n", stdout);
  return 0;
}

}  // namespace
}  // namespace hapto

int main(int argc, char** argv) {
  return hapto::run(argc, argv);
}

#ifndef HAPTO_TOOLS_HAPTOCHK_CHECKER_HH
#define HAPTO_TOOLS_HAPTOCHK_CHECKER_HH

#include <string_view>

namespace hapto::chk {

// True when the first line of a BASE file (as read, line end included) carries a header the
// checker accepts: 512 characters of text before the line end, the last eight of them digits.
bool header_accepted(std::string_view first_line);

// The whole checker run: "haptochk input [output]". Returns the exit status: 0 when the run
// reaches its end, 1 after the usage text, a refused header, or a refused or failed file.
int run(int argc, char** argv);

}  // namespace hapto::chk

#endif  // HAPTO_TOOLS_HAPTOCHK_CHECKER_HH

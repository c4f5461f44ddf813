#pragma once
#include <string_view>

namespace hapto {

struct Editor;

// Checks the header of the work file (positioned at its start) or writes a fresh one into an
// empty work file. Takes the line width and lines per page from it. 0 on success; 1 after
// message 14 (the screen mode is then 0 and the work file closed).
int check_or_create_header(Editor& ed);

// Writes the page count of the work file into its header, keeping the position.
void update_page_count(Editor& ed);

// "LLPP": four digits setting line width and lines per page; anything else changes nothing.
void set_format(Editor& ed, std::string_view text);

}  // namespace hapto

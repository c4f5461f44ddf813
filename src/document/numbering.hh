#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/document.hh"
#include "document/journal.hh"

namespace hapto {

// What the user asked for at the numbering prompt.
struct NumberingRequest {
  int number = 0;             // the first page's number; 0 or less removes the numbers
  bool print_digits = false;  // "Z" in the line: digits as they are, not braille digits
  bool from_current = false;  // an empty line: the number of the current page
};

// Reads the typed line: empty means the current page's number (current_page counted from 1).
NumberingRequest numbering_request(std::string_view typed, int current_page);

// "#" and the number, its digits as braille digits (1-9 as A-I, 0 as J) or as they are.
std::string page_number_text(int number, bool print_digits);
// The same, added to the end of out.
void append_page_number(std::string& out, int number, bool print_digits);

// What page numbering did.
struct Numbered {
  bool ran = false;  // false: there was no line at the cursor, nothing changed
  int first = 0;
  int last = 0;  // the last number written; 0 or less when numbers were removed
};

// Rewrites the first line of every page from the current one (the cursor at a page's first
// line, the work file at its start) to the end: its cells cut or padded to output_width - 1,
// then the page number (none for a number of 0 or less), then CR LF. The work file and the
// cursor come back to the current page's start. With a journal whose step is open, each first
// line that changed is recorded as an edit of its own, only the bytes that differ.
Numbered number_pages(Document& doc, const DocRules& rules, const NumberingRequest& request,
                      int output_width, Journal* journal = nullptr);

}  // namespace hapto

#pragma once
#include <string_view>

#include "document/document.hh"

namespace hapto {

// The page (0-based) that a typed page number asks for: its leading number, relative to the
// current page (counted from 1) when it is negative or starts with "+"; never below 0.
int page_target(std::string_view typed, int current_page);

// Moves the cursor to line 0, column 0 of page target (0-based), counted from the body start.
// False, with the cursor and the work file as they were, when the document ends first.
bool go_to_page(Document& doc, const DocRules& rules, int target);

}  // namespace hapto

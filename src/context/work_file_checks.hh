#pragma once

namespace hapto {

struct Editor;

// Checks of a work file before it may be edited, at start-up and when the file screen opens
// another document. 0 when it may be edited; 1 after the refusal's message, with the work file
// closed and the screen mode the end. The header's format becomes the settings'.
int check_header(Editor& ed);
int check_document_bytes(Editor& ed);

}  // namespace hapto

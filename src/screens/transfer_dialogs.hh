#pragma once

namespace hapto {

struct Editor;

// The four page transfers of the output screen: each asks for what it needs, runs the
// document operation and tells the user what happened. The editor's file operation result
// becomes -1 after a success and goes up by 1 after a failure; write block without a marked
// block leaves it alone.
void insert_pages_dialog(Editor& ed);
void write_pages_dialog(Editor& ed);
void write_block_dialog(Editor& ed);
void split_document_dialog(Editor& ed);

}  // namespace hapto

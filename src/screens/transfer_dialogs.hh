#pragma once

namespace hapto {

struct Editor;

// What a page transfer came to: the output screen's result step says "nothing" only when the
// dialog did not get as far as a success or a failure.
enum class TransferOutcome { kNothing, kDone, kFailed };

// The four page transfers of the output screen: each asks for what it needs, runs the
// document operation and tells the user what happened. Write block without a marked block
// does nothing.
TransferOutcome insert_pages_dialog(Editor& ed);
TransferOutcome write_pages_dialog(Editor& ed);
TransferOutcome write_block_dialog(Editor& ed);
TransferOutcome split_document_dialog(Editor& ed);

}  // namespace hapto

#pragma once

namespace hapto {

struct Editor;

// Output screen K: the braille checker's findings over the document as it stands (the work
// file, changes not yet saved included), one at a time on the notice row and, in the device
// edition, as a guide with the place in braille digits. The walk starts at the first finding
// at or after the cursor; Down and Up go to the next and the previous one, Enter puts the
// cursor on the finding, Esc leaves the list. True when the cursor was moved (the edit screen
// follows); false when the list was left otherwise, or there was nothing to list.
bool check_list(Editor& ed);

}  // namespace hapto

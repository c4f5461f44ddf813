#pragma once

namespace hapto {

// What a screen leaves the screen-mode loop to do.
enum class ScreenPass {
  kDone,   // go on with the pass: later screens of the pass, the help request
  kAgain,  // start the next pass at once (the search's pattern entry)
  kStop,   // leave the loop for the shutdown, without the save question
};

}  // namespace hapto

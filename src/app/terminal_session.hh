#pragma once
#include "common/constants.hh"

namespace hapto {

// The whole program around the editor: the terminal in raw mode, its keyboard and console.
int editor_main(Edition edition, int argc, char** argv);

}  // namespace hapto

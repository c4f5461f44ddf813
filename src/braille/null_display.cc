#include "braille/null_display.hh"

// The null display is all inline; this unit keeps the layer a library of its own.

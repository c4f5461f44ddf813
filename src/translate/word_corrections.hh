#pragma once
#include <cstddef>
#include <vector>

#include "translate/morpheme.hh"

namespace hapto {

// The analyser's words put right where its dictionary cuts or reads them in a way that the
// words around them show to be wrong, before the spacing:
// - 降り, which the dictionary reads as 降りる's おり, is 降る's ふり where rain or snow is
//   what comes down (雨が降りそうだ);
// - a loanword that is one word in the language it comes from (ティーカップ: teacup), which
//   the dictionary cuts in two, is one word again: braille writes such a word joined, where a
//   compound of two words there (コーヒーカップ: coffee cup) is split.
// Works on the first count morphemes in place: a word joined into the one before it is left
// with nothing in it, which the spacing passes over. The user dictionary's words stay as
// they are.
void correct_words(std::vector<Morpheme>& morphemes, size_t count);

}  // namespace hapto

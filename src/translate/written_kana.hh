#pragma once
#include <string>

#include "translate/morpheme.hh"

namespace hapto {

// The kana braille writes for a word of print: its reading in hiragana, the particles は and
// へ as わ and え, and an う that lengthens a vowel of the う or お row as ー (but a verb's own
// う stays, え-row vowels and おお stay as written). Digits, letters and punctuation stay as
// printed; a kanji without a reading stays too, for the caller to report. previous is the
// last kana written before the word (an auxiliary う lengthens it), 0 for none.
std::u32string written_kana(const Morpheme& m, char32_t previous);
// The same into out, whose room is reused: what runs for every word of a text.
void written_kana(const Morpheme& m, char32_t previous, std::u32string& out);

}  // namespace hapto

#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "translate/morpheme.hh"

namespace hapto {

// A written word and the blank cells before it.
struct SpacedWord {
  std::u32string text;
  int blanks_before = 0;
};

// Word spacing of analysed print (分かち書き): content words apart, particles, auxiliaries and
// suffixes joined to the word before, a prefix to the word after, a helping verb after て・で
// apart, formal nouns apart, a compound of nouns split where both parts have two or more
// morae, する joined to the noun it makes a verb of. Works on the analyser's words, not on its
// spacing.
std::vector<SpacedWord> spaced_words(std::vector<Morpheme> morphemes);
// The same into out, whose words keep their room from line to line; morphemes is changed
// (numbers cut by the analyser are joined).
void spaced_words(std::vector<Morpheme>& morphemes, std::vector<SpacedWord>& out);
// The same for the first count of morphemes, where the morphemes joined into a number are
// left in place with nothing in them (their room kept); the morphemes after count are not
// looked at. Returns how many words the line has: out's words after them are spare, kept
// with their room for the lines to come.
size_t spaced_words(std::vector<Morpheme>& morphemes, size_t count, std::vector<SpacedWord>& out);

// Kana already written as braille writes it: the words between blanks, every blank kept
// (blanks at the start of the line are left to the paragraph's indent).
std::vector<SpacedWord> kana_words(std::u32string_view line);

// The blanks punctuation asks for inside a line: at least one after 、 and two after a
// sentence's end (。？！) where a word follows, the word split there if it goes on.
void space_punctuation(std::vector<SpacedWord>& words);
// The same for the first count words (the others spare); returns how many words there are now.
size_t space_punctuation(std::vector<SpacedWord>& words, size_t count);

}  // namespace hapto

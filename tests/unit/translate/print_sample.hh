#pragma once
#include <cstddef>
#include <string>

namespace hapto {

// A print text for measuring and checking the translator: paragraphs of one to six sentences
// made from a few hundred words in varied sentence patterns, with numbers, dates, prices,
// katakana, Latin letters, quotes and brackets. The same bytes on every machine (its own
// random numbers), no paragraph an exact repeat of another, so the translator's memory of the
// words it met has to earn its keep as on a real book. At least size bytes, whole lines.
std::string sample_print_text(size_t size);

}  // namespace hapto

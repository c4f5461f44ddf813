#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hapto {

// What the word spacing needs to know of a word, whatever dictionary the analyser used.
enum class WordClass {
  kNoun,         // a content noun (also proper nouns, pronouns)
  kSahenNoun,    // a noun that takes する as its verb (べんきょー + する)
  kFormalNoun,   // こと, もの, とき, ところ, よう: written apart
  kNominaliser,  // の, ん standing for a noun: joined
  kNumber,       // digits
  kPrefix,       // お, ご, 第: joined to the word after
  kSuffix,       // さん, たち, 都, counters: joined to the word before
  kVerb,         // a content verb
  kHelperVerb,  // a verb that can help another (いる, しまう, おく, みる): apart after て
  kVerbSuffix,  // れる, せる, させる: joined
  kAdjective,   // a content adjective
  kHelperAdjective,  // ない, ほしい, やすい after a verb: joined, apart after て
  kParticle,
  kConjunctiveParticle,  // て, で, ば, ながら
  kAuxiliary,            // だ, です, ます, た, う
  kOther,                // adverbs, adnominals, conjunctions, interjections
  kSymbol,               // punctuation and signs
  kUnknown,              // the analyser does not know it (no reading)
};

// One word of the analysed text: its print form, its reading in katakana (empty when the
// analyser has none) and its class.
struct Morpheme {
  std::string surface;
  std::string reading;
  WordClass word_class = WordClass::kUnknown;
  // The reading as pronounced, where the dictionary gives it (は read ワ); empty otherwise.
  std::string pronunciation;
  // The dictionary form in print (する for し), empty when unknown.
  std::string base;
  // A blank stood before it in the print.
  bool blank_before = false;
  // The reading is already kana as braille writes it (from the user dictionary).
  bool as_written = false;
  // The reading in hiragana, as code points, where the reader has made it once for its
  // feature text; empty when it is to be made from reading.
  std::u32string kana;
};

// The morpheme's class and readings from the analyser's feature text (CSV). Knows the field
// layouts of IPADIC (9 fields, 7 for unknown words) and UniDic (29 fields, 6 for unknown words).
Morpheme morpheme_of(std::string_view surface, std::string_view feature);
// The same into m (every field set), whose strings keep their room.
void morpheme_of(std::string_view surface, std::string_view feature, Morpheme& m);

// Reads the analyser's words into Morphemes, keeping what it made of the feature texts met
// lately: a text uses few words many times, and a word met again is then neither split again
// nor looked at beyond one comparison of its feature text.
class MorphemeReader {
 public:
  MorphemeReader();
  // As morpheme_of, with kana made too; feature is the analyser's text, ended by a 0 byte.
  void read(std::string_view surface, const char* feature, Morpheme& m);
  // The same for a feature text that stays at its address, unchanged, for the reader's whole
  // life (the analyser's dictionary's own text): the address alone names it, so a word met
  // again is not compared at all.
  void read_lasting(std::string_view surface, const char* feature, Morpheme& m);

 private:
  // What a feature text gave, packed small: the table is read for every word, beside the
  // analyser's own tables in the processor's caches.
  struct Known {
    const char* address = nullptr;
    WordClass word_class = WordClass::kUnknown;
    uint32_t reading_size = 0;        // text holds the reading,
    uint32_t pronunciation_size = 0;  // the pronunciation and the base, one after another
    std::string text;
    std::u32string kana;
    std::string feature;  // the text itself, for one that may not last
  };
  Known& known(const char* feature, bool lasting);
  void fill(std::string_view surface, const Known& k, Morpheme& m);
  std::vector<Known> known_;
  Morpheme scratch_;
};

}  // namespace hapto

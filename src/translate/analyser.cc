/*
 * Turns lines of print into morphemes with MeCab, whose functions are looked up in its shared
 * library at run time. Analyser::load fetches that function table, builds a model from the
 * options, turns away a dictionary that is not in UTF-8, and hands model, tagger and lattice to a
 * MecabAnalyser, which then owns them. Its line methods all go through parse, which refills the
 * one lattice, so the nodes of one call do not outlast the next. In a build without
 * HAPTO_HAVE_MECAB, load only sets why and returns nullptr.
 */
#include "translate/analyser.hh"

#ifdef HAPTO_HAVE_MECAB
#include <dlfcn.h>
#include <mecab.h>
#endif

namespace hapto {

namespace {

constexpr const char* kInstall =
    "install the packages libmecab-dev and mecab-ipadic-utf8 (or another MeCab dictionary)";

#ifdef HAPTO_HAVE_MECAB
// MeCab's C functions, from its library opened at the first load: an editor that never
// translates print never maps the library, so its start-up and memory stay as they were.
struct Mecab {
  mecab_model_t* (*model_new)(int, char**);
  const char* (*strerror)(mecab_t*);
  const mecab_dictionary_info_t* (*dictionary_info)(const mecab_model_t*);
  mecab_t* (*new_tagger)(mecab_model_t*);
  mecab_lattice_t* (*new_lattice)(mecab_model_t*);
  void (*set_sentence)(mecab_lattice_t*, const char*, size_t);
  int (*parse_lattice)(mecab_t*, mecab_lattice_t*);
  const mecab_node_t* (*bos_node)(mecab_lattice_t*);
  const char* (*tostr)(mecab_lattice_t*);
  void (*lattice_destroy)(mecab_lattice_t*);
  void (*destroy)(mecab_t*);
  void (*model_destroy)(mecab_model_t*);
};

template <typename F>
bool symbol(void* lib, const char* name, F& f) {
  // The cast takes F from the member passed in and nothing checks it against the library, so each
  // member's type must match mecab.h exactly.
  f = reinterpret_cast<F>(::dlsym(lib, name));
  return f != nullptr;
}

// The library's functions, looked up once; nullptr (why set) when it cannot be opened.
const Mecab* mecab_library(std::string& why) {
  static Mecab m{};
  // Runs once and keeps its result, a failure too: a library installed later is found only after a
  // restart. The handle is never closed, because m's pointers lead into the library.
  static bool ok = [] {
    void* lib = ::dlopen(HAPTO_MECAB_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return false;
    return symbol(lib, "mecab_model_new", m.model_new) &&
           symbol(lib, "mecab_strerror", m.strerror) &&
           symbol(lib, "mecab_model_dictionary_info", m.dictionary_info) &&
           symbol(lib, "mecab_model_new_tagger", m.new_tagger) &&
           symbol(lib, "mecab_model_new_lattice", m.new_lattice) &&
           symbol(lib, "mecab_lattice_set_sentence2", m.set_sentence) &&
           symbol(lib, "mecab_parse_lattice", m.parse_lattice) &&
           symbol(lib, "mecab_lattice_get_bos_node", m.bos_node) &&
           symbol(lib, "mecab_lattice_tostr", m.tostr) &&
           symbol(lib, "mecab_lattice_destroy", m.lattice_destroy) &&
           symbol(lib, "mecab_destroy", m.destroy) &&
           symbol(lib, "mecab_model_destroy", m.model_destroy);
  }();
  // Outside the initializer, so every failing call sets why, not just the first.
  if (!ok) {
    why = std::string("the analyser MeCab's library ") + HAPTO_MECAB_SONAME +
          " cannot be opened: " + kInstall;
  }
  return ok ? &m : nullptr;
}

class MecabAnalyser : public Analyser {
 public:
  MecabAnalyser(const Mecab& m, mecab_model_t* model, mecab_t* tagger, mecab_lattice_t* lattice)
      : m_(m), model_(model), tagger_(tagger), lattice_(lattice) {}
  // The tagger and the lattice were made from the model, so the model goes last.
  ~MecabAnalyser() override {
    m_.lattice_destroy(lattice_);
    m_.destroy(tagger_);
    m_.model_destroy(model_);
  }

  // Fills out from index used and returns the new end; out is never shortened, so entries past the
  // result are left over from earlier calls. With 5 entries and used 3, a line of 4 morphemes
  // overwrites 3 and 4, appends two and returns 7. A failed parse returns used unchanged.
  size_t analyse(std::string_view line, std::vector<Morpheme>& out, size_t used) override {
    for (const mecab_node_t* n = parse(line); n != nullptr; n = n->next) {
      if (n->stat == MECAB_BOS_NODE || n->stat == MECAB_EOS_NODE) continue;
      // Filled where it stands: no Morpheme is made and then moved. A node's feature text is
      // the dictionary's own, mapped for the model's life (no constraint is ever given, so
      // none is made up in the lattice), so the reader may know it by its address alone.
      if (used == out.size()) out.emplace_back();
      Morpheme& m = out[used++];
      reader_.read_lasting(std::string_view(n->surface, n->length),
                           n->feature != nullptr ? n->feature : "", m);
      // rlength counts the white space before the word, length does not: 6 bytes after one space
      // give 7 and 6, so true.
      m.blank_before = n->rlength > n->length;
    }
    return used;
  }

  size_t count_words(std::string_view line) override {
    size_t count = 0;
    for (const mecab_node_t* n = parse(line); n != nullptr; n = n->next) {
      if (n->stat != MECAB_BOS_NODE && n->stat != MECAB_EOS_NODE) ++count;
    }
    return count;
  }

  std::string own_output(std::string_view line) override {
    if (parse(line) == nullptr) return std::string();
    const char* s = m_.tostr(lattice_);
    // The text belongs to the lattice, hence the copy.
    return s != nullptr ? std::string(s) : std::string();
  }

  std::string dictionary() const override {
    const mecab_dictionary_info_t* d = m_.dictionary_info(model_);
    if (d == nullptr) return std::string();
    return std::string(d->filename) + " (" + d->charset + ")";
  }

 private:
  // The nodes belong to the lattice and their surfaces may point into line, so line must stay
  // alive while they are read. On failure the nullptr makes the callers' loops run zero times.
  const mecab_node_t* parse(std::string_view line) {
    m_.set_sentence(lattice_, line.data(), line.size());
    if (m_.parse_lattice(tagger_, lattice_) == 0) return nullptr;
    return m_.bos_node(lattice_);
  }

  const Mecab& m_;
  mecab_model_t* model_;
  mecab_t* tagger_;
  mecab_lattice_t* lattice_;
  MorphemeReader reader_;
};
#endif

}  // namespace

// Tells only how the program was built; load can still fail for want of the library or a
// dictionary.
bool Analyser::built_in() {
#ifdef HAPTO_HAVE_MECAB
  return true;
#else
  return false;
#endif
}

std::unique_ptr<Analyser> Analyser::load(const std::vector<std::string>& options,
                                         std::string& why) {
#ifdef HAPTO_HAVE_MECAB
  // The options go to MeCab as words of their own, never through a split of one string.
  std::vector<std::string> words{"hapto"};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must not grow or change from here on.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const Mecab* m = mecab_library(why);
  if (m == nullptr) return nullptr;
  // The count leaves out the closing nullptr: two options give 3, with 4 entries in argv.
  mecab_model_t* model = m->model_new(static_cast<int>(words.size()), argv.data());
  if (model == nullptr) {
    const char* e = m->strerror(nullptr);
    why = std::string("the analyser MeCab cannot load its dictionary (") +
          (e != nullptr && *e != 0 ? e : "no reason given") + "): " + kInstall;
    return nullptr;
  }
  const mecab_dictionary_info_t* d = m->dictionary_info(model);
  if (d != nullptr && std::string_view(d->charset) != "utf8" &&
      std::string_view(d->charset) != "utf-8" && std::string_view(d->charset) != "UTF-8") {
    // Composed before the model is destroyed, since d is part of it.
    why = std::string("the MeCab dictionary ") + d->filename + " is in " + d->charset +
          ", not UTF-8: install mecab-ipadic-utf8 or name a UTF-8 dictionary";
    m->model_destroy(model);
    return nullptr;
  }
  mecab_t* tagger = m->new_tagger(model);
  mecab_lattice_t* lattice = m->new_lattice(model);
  // Either one may have been made without the other, so each is freed on its own.
  if (tagger == nullptr || lattice == nullptr) {
    why = "the analyser MeCab cannot start: " + std::string(kInstall);
    if (lattice != nullptr) m->lattice_destroy(lattice);
    if (tagger != nullptr) m->destroy(tagger);
    m->model_destroy(model);
    return nullptr;
  }
  return std::make_unique<MecabAnalyser>(*m, model, tagger, lattice);
#else
  (void)options;
  why = std::string(
            "this program was built without the analyser MeCab, so only text written "
            "as braille kana translates (--kana); to translate print, ") +
        kInstall + " and build again";
  return nullptr;
#endif
}

}  // namespace hapto

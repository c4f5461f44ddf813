#include "translate/analyser.hh"

#ifdef HAPTO_HAVE_MECAB
#include <mecab.h>
#endif

namespace hapto {

namespace {

constexpr const char* kInstall =
    "install the packages libmecab-dev and mecab-ipadic-utf8 (or another MeCab dictionary)";

#ifdef HAPTO_HAVE_MECAB
class MecabAnalyser : public Analyser {
 public:
  MecabAnalyser(MeCab::Model* model, MeCab::Tagger* tagger, MeCab::Lattice* lattice)
      : model_(model), tagger_(tagger), lattice_(lattice) {}
  ~MecabAnalyser() override {
    delete lattice_;
    delete tagger_;
    delete model_;
  }

  std::vector<Morpheme> analyse(std::string_view line) override {
    std::vector<Morpheme> out;
    out.reserve(line.size() / 4);
    for (const MeCab::Node* n = parse(line); n != nullptr; n = n->next) {
      if (n->stat == MECAB_BOS_NODE || n->stat == MECAB_EOS_NODE) continue;
      out.push_back(morpheme_of(std::string_view(n->surface, n->length),
                                n->feature != nullptr ? n->feature : ""));
      out.back().blank_before = n->rlength > n->length;
    }
    return out;
  }

  size_t count_words(std::string_view line) override {
    size_t count = 0;
    for (const MeCab::Node* n = parse(line); n != nullptr; n = n->next) {
      if (n->stat != MECAB_BOS_NODE && n->stat != MECAB_EOS_NODE) ++count;
    }
    return count;
  }

  std::string own_output(std::string_view line) override {
    if (parse(line) == nullptr) return std::string();
    const char* s = lattice_->toString();
    return s != nullptr ? std::string(s) : std::string();
  }

  std::string dictionary() const override {
    const MeCab::DictionaryInfo* d = model_->dictionary_info();
    if (d == nullptr) return std::string();
    return std::string(d->filename) + " (" + d->charset + ")";
  }

 private:
  const MeCab::Node* parse(std::string_view line) {
    lattice_->set_sentence(line.data(), line.size());
    if (!tagger_->parse(lattice_)) return nullptr;
    return lattice_->bos_node();
  }

  MeCab::Model* model_;
  MeCab::Tagger* tagger_;
  MeCab::Lattice* lattice_;
};
#endif

}  // namespace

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
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  MeCab::Model* model = MeCab::createModel(static_cast<int>(words.size()), argv.data());
  if (model == nullptr) {
    const char* e = MeCab::getLastError();
    why = std::string("the analyser MeCab cannot load its dictionary (") +
          (e != nullptr ? e : "no reason given") + "): " + kInstall;
    return nullptr;
  }
  const MeCab::DictionaryInfo* d = model->dictionary_info();
  if (d != nullptr && std::string_view(d->charset) != "utf8" &&
      std::string_view(d->charset) != "utf-8" && std::string_view(d->charset) != "UTF-8") {
    why = std::string("the MeCab dictionary ") + d->filename + " is in " + d->charset +
          ", not UTF-8: install mecab-ipadic-utf8 or name a UTF-8 dictionary";
    delete model;
    return nullptr;
  }
  MeCab::Tagger* tagger = model->createTagger();
  MeCab::Lattice* lattice = model->createLattice();
  if (tagger == nullptr || lattice == nullptr) {
    why = "the analyser MeCab cannot start: " + std::string(kInstall);
    delete lattice;
    delete tagger;
    delete model;
    return nullptr;
  }
  return std::make_unique<MecabAnalyser>(model, tagger, lattice);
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

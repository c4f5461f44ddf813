// HAPTODIFF: compares two BASE documents by their braille, aligned by pages and lines, and
// prints the differences in the unified form: hunks headed by their place ("@@ P3-L5 @@"),
// each line as its cell codes with the changed cells marked and its kana reading beside them.
// Exit status 0 when they are the same, 1 when they differ, 2 on trouble.

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/base_reader.hh"
#include "document/document_diff.hh"
#include "document/line_diff.hh"
#include "platform/file_util.hh"
#include "platform/sjis_text.hh"
#include "platform/whole_file.hh"
#include "translate/dictionary.hh"
#include "translate/reading.hh"

namespace {

using hapto::BodyLine;
using hapto::LineEnd;
using hapto::LineView;
using hapto::PageFormat;

constexpr const char* kUsage =
    "Usage: haptodiff [OPTIONS] A.bse B.bse\n"
    "Compares two BASE documents by their braille, headers apart (a different format\n"
    "is reported first), and prints the differences as hunks headed by their place:\n"
    "  @@ P3-L5 @@           the same page and line in both\n"
    "  @@ -P3-L5 +P4-L1 @@   the place in A, then in B\n"
    "Each line shows its cell codes, the changed cells between { and }, then its kana\n"
    "reading; \"-\" lines are A's, \"+\" lines B's, the others context. A line ending its\n"
    "page with a form feed says [form feed]: a difference only of page breaks shows\n"
    "as the same line on both sides, one of them with the form feed.\n"
    "Exit status: 0 the same, 1 different, 2 trouble.\n"
    "\n"
    "Options:\n"
    "  --unicode          cells as Unicode braille\n"
    "  --cleanup          the kana reading with the editor's clean-up (M key)\n"
    "  --brief            only says whether they differ\n"
    "  -U N, --context N  lines of context around each change (default 3)\n"
    "  --help             shows this text\n"
    "The kana reading uses HAPTO.dic, haptozen.dic and haptokey.dic beside the program.\n";

struct Options {
  std::string a, b;
  bool unicode = false, cleanup = false, brief = false;
  size_t context = 3;
};

std::optional<std::string> parse_options(int argc, char** argv, Options& o, bool& help) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      return std::nullopt;
    } else if (arg == "--unicode") {
      o.unicode = true;
    } else if (arg == "--cleanup") {
      o.cleanup = true;
    } else if (arg == "--brief" || arg == "-q") {
      o.brief = true;
    } else if (arg == "-U" || arg == "--context" || arg.compare(0, 10, "--context=") == 0) {
      std::string v;
      if (arg.size() > 10) {
        v = arg.substr(10);
      } else if (i + 1 < argc) {
        v = argv[++i];
      }
      if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos) {
        return arg + " takes a number of lines";
      }
      o.context = std::stoul(v);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return std::string("give two documents to compare");
  o.a = files[0];
  o.b = files[1];
  return std::nullopt;
}

std::optional<std::string> load_dictionaries(const char* argv0, hapto::Dictionaries& d) {
  const std::string dir = hapto::program_directory(argv0);
  std::string bytes[3];
  const char* names[3] = {"HAPTO.dic", "haptozen.dic", "haptokey.dic"};
  for (int i = 0; i < 3; ++i) {
    const std::string path = hapto::find_own_file(dir, names[i]);
    if (const int e = hapto::read_whole(path, bytes[i]); e != 0) {
      return "cannot read the dictionary " + path + ": " + std::strerror(e);
    }
  }
  hapto::load_dictionaries(d, bytes[0], bytes[1], bytes[2]);
  return std::nullopt;
}

// The foreign-quotation state of the reading after a line, as the reading carries it.
bool quotation_after(std::string_view cells, bool open) {
  if (!open && cells.find('8') == std::string_view::npos) return false;  // most lines
  for (const char c : cells) {
    if (!open && c == '8') {
      open = true;
    } else if (open && c == '0') {
      open = false;
    }
  }
  return open;
}

// Two changed lines of more cells than this together are not compared cell by cell.
constexpr size_t kMarkedCells = 2048;
// Changed lines held at most before they are printed.
constexpr size_t kBlockLines = 1024;

struct Place {
  int page = 0, line = 0;
  bool operator==(const Place&) const = default;
};

std::string place_text(const Place& p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "P%d-L%d", p.page + 1, p.line + 1);
  return buf;
}

// A line as shown, with the quotation state its reading starts in.
struct Shown {
  BodyLine line;
  bool quotation = false;
  Place other;  // for an equal line, the place of its partner on the other side
};

// One side of the comparison: its format, the quotation state and the place of its next line.
struct Side {
  PageFormat format;
  bool quotation = false;
  Place next;

  // The quotation state the line's reading starts in; the side moves past the line.
  bool take(const LineView& l) {
    const bool before = quotation;
    quotation = quotation_after(l.cells, quotation);
    if (l.end == LineEnd::kFormFeed || (l.end == LineEnd::kCrLf && format.lines_per_page > 0 &&
                                        l.line + 1 == format.lines_per_page)) {
      next = Place{l.page + 1, 0};
    } else {
      next = Place{l.page, l.line + 1};
    }
    return before;
  }
};

Place place_of(const BodyLine& l) {
  return Place{l.page, l.line};
}
Place place_of(const LineView& l) {
  return Place{l.page, l.line};
}

bool ends_page(const BodyLine& l) {
  return l.end == LineEnd::kFormFeed;
}
bool ends_page(const LineView& l) {
  return l.end == LineEnd::kFormFeed;
}

LineView view_of(const BodyLine& l) {
  return LineView{l.cells, l.end, l.page, l.line};
}

BodyLine copy_of(const LineView& l) {
  return BodyLine{std::string(l.cells), l.end, l.page, l.line};
}

// The UTF-8 of readings, character by character from tables of the characters met so far,
// each converted once; a reading with a character that does not convert alone goes through
// the converter whole. Shift-JIS keeps no state between characters, so both ways give the
// same text.
class ReadingText {
 public:
  void append(std::string& out, const std::string& sjis) {
    const size_t start = out.size();
    // No character is let grow past twice its bytes; two more let every one be copied as
    // four bytes.
    out.resize(start + 2 * sjis.size() + 2);
    char* to = out.data() + start;
    for (size_t k = 0; k < sjis.size();) {
      const auto b = static_cast<uint8_t>(sjis[k]);
      const int lead = lead_index(b);
      const size_t length = lead >= 0 && k + 1 < sjis.size() ? 2 : 1;
      const Char& c = length == 2 ? double_byte(lead, sjis, k) : char_of(singles_[b], sjis, k, 1);
      if (c.size > 2 * length) {
        out.resize(start);
        out += hapto::sjis_to_utf8(sjis);
        return;
      }
      std::memcpy(to, c.bytes, 4);
      to += c.size;
      k += length;
    }
    out.resize(static_cast<size_t>(to - out.data()));
  }

 private:
  struct Char {
    uint8_t size = 0;  // 0: not converted yet; over 4: does not convert alone
    char bytes[4] = {};
  };
  using Block = std::array<Char, 256>;

  // The lead bytes of two-byte characters: 0x81-0x9F and 0xE0-0xFC, as 0-58; else -1.
  static int lead_index(uint8_t b) {
    if (b >= 0x81 && b <= 0x9F) return b - 0x81;
    if (b >= 0xE0 && b <= 0xFC) return b - 0xE0 + 0x1F;
    return -1;
  }

  const Char& double_byte(int lead, const std::string& sjis, size_t k) {
    auto& block = blocks_[static_cast<size_t>(lead)];
    if (!block) block = std::make_unique<Block>();
    return char_of((*block)[static_cast<uint8_t>(sjis[k + 1])], sjis, k, 2);
  }

  static const Char& char_of(Char& c, const std::string& sjis, size_t k, size_t length) {
    if (c.size != 0) return c;
    const std::string u = hapto::sjis_to_utf8(std::string_view(sjis).substr(k, length));
    if (u.empty() || u.size() > 4 || u.find("\xEF\xBF\xBD") != std::string::npos) {
      c.size = 5;
    } else {
      c.size = static_cast<uint8_t>(u.size());
      std::memcpy(c.bytes, u.data(), u.size());
    }
    return c;
  }

  Block singles_{};
  std::array<std::unique_ptr<Block>, 59> blocks_;
};

// The last equal lines, in slots that keep their storage: every equal line of a long document
// passes through here, so this must not allocate.
class ContextLines {
 public:
  explicit ContextLines(size_t capacity) : slots_(std::max<size_t>(capacity, 1)), cap_(capacity) {}

  // Adds a line, dropping the oldest when full.
  void push(const LineView& l, bool quotation, Place other) {
    if (cap_ == 0) return;
    if (size_ == cap_) {
      head_ = head_ + 1 == cap_ ? 0 : head_ + 1;
      --size_;
    }
    Shown& s = slots_[slot(size_)];
    s.line.cells.assign(l.cells.data(), l.cells.size());
    s.line.end = l.end;
    s.line.page = l.page;
    s.line.line = l.line;
    s.quotation = quotation;
    s.other = other;
    ++size_;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Shown& operator[](size_t i) const { return slots_[slot(i)]; }
  void clear() {
    head_ = 0;
    size_ = 0;
  }

 private:
  // The slot of the i-th line (every equal line comes here: no division).
  size_t slot(size_t i) const { return head_ + i < cap_ ? head_ + i : head_ + i - cap_; }

  std::vector<Shown> slots_;
  size_t cap_;
  size_t head_ = 0, size_ = 0;
};

// Prints the unified form as the alignment comes in. Equal lines wait in a ring of context;
// changed lines gather in a block until the next equal line, so the removed and added lines
// of one change can be paired and their cells compared.
class UnifiedPrinter : public hapto::DiffSink {
 public:
  UnifiedPrinter(const Options& o, const hapto::Dictionaries& d, const PageFormat& fa,
                 const PageFormat& fb)
      : o_(o), dict_(d), before_(o.context), after_(2 * o.context + 1) {
    a_.format = fa;
    b_.format = fb;
    width_ = std::max<int>(std::max<int>(fa.line_width, fb.line_width), 1);
    if (fa.line_width != fb.line_width || fa.lines_per_page != fb.lines_per_page) {
      file_header();
      out_ += "@@ format @@\n-" + format_text(fa) + "\n+" + format_text(fb) + "\n";
    }
  }

  bool differ() const { return differ_; }

  void same(const LineView& a, const LineView& b) override {
    if (!removed_.empty() || !added_.empty()) print_block();
    const bool qa = a_.take(a), qb = b_.take(b);
    if (ends_page(a) != ends_page(b)) {
      // The same line, the page break moved: shown on both sides.
      open_hunk(place_of(a), place_of(b));
      print_line('-', Shown{copy_of(a), qa, Place{}}, nullptr);
      print_line('+', Shown{copy_of(b), qb, Place{}}, nullptr);
      return;
    }
    if (hunk_open_) {
      after_.push(a, qa, place_of(b));
      if (after_.size() > 2 * o_.context) close_hunk();
    } else {
      before_.push(a, qa, place_of(b));
    }
    flush(false);
  }
  // A change block goes out when it grows long, so two documents that differ throughout need
  // no more memory than two that hardly differ.
  void removed(const BodyLine& a) override {
    const bool q = a_.take(view_of(a));
    removed_.push_back(Shown{a, q, Place{}});
    if (removed_.size() + added_.size() >= kBlockLines) print_block();
  }
  void added(const BodyLine& b) override {
    const bool q = b_.take(view_of(b));
    added_.push_back(Shown{b, q, Place{}});
    if (removed_.size() + added_.size() >= kBlockLines) print_block();
  }

  // Prints what is left at the end of both documents.
  void finish() {
    if (!removed_.empty() || !added_.empty()) print_block();
    if (hunk_open_) close_hunk();
    flush(true);
  }

  bool write_failed() const { return write_failed_; }

 private:
  static std::string format_text(const PageFormat& f) {
    return std::to_string(f.line_width) + " cells, " + std::to_string(f.lines_per_page) +
           " lines a page";
  }

  void file_header() {
    if (differ_) return;
    differ_ = true;
    out_ += "--- " + o_.a + "\n+++ " + o_.b + "\n";
  }

  // Starts a hunk at the first context line, or at the change itself; the lines kept since
  // the last change go out as its context.
  void open_hunk(Place a, Place b) {
    file_header();
    if (!hunk_open_) {
      if (!before_.empty()) {
        a = place_of(before_[0].line);
        b = before_[0].other;
      }
      out_ += a == b ? "@@ " + place_text(a) + " @@\n"
                     : "@@ -" + place_text(a) + " +" + place_text(b) + " @@\n";
      for (size_t i = 0; i < before_.size(); ++i) print_line(' ', before_[i], nullptr);
      before_.clear();
      hunk_open_ = true;
    }
    for (size_t i = 0; i < after_.size(); ++i) print_line(' ', after_[i], nullptr);
    after_.clear();
  }

  void close_hunk() {
    const size_t trailing = std::min(after_.size(), o_.context);
    for (size_t i = 0; i < trailing; ++i) print_line(' ', after_[i], nullptr);
    before_.clear();
    for (size_t i = trailing; i < after_.size(); ++i) {
      before_.push(view_of(after_[i].line), after_[i].quotation, after_[i].other);
    }
    after_.clear();
    hunk_open_ = false;
  }

  void print_block() {
    const Place a = removed_.empty() ? a_.next : place_of(removed_.front().line);
    const Place b = added_.empty() ? b_.next : place_of(added_.front().line);
    open_hunk(a, b);
    const size_t pairs = std::min(removed_.size(), added_.size());
    std::vector<std::vector<bool>> removed_marks(pairs), added_marks(pairs);
    for (size_t i = 0; i < pairs; ++i) {
      mark_cells(removed_[i].line.cells, added_[i].line.cells, removed_marks[i], added_marks[i]);
    }
    auto marks = [&](std::vector<std::vector<bool>>& m, size_t i) {
      return i < pairs && !m[i].empty() ? &m[i] : nullptr;
    };
    for (size_t i = 0; i < removed_.size(); ++i) {
      print_line('-', removed_[i], marks(removed_marks, i));
    }
    for (size_t i = 0; i < added_.size(); ++i) {
      print_line('+', added_[i], marks(added_marks, i));
    }
    removed_.clear();
    added_.clear();
    flush(false);
  }

  // The cells of a changed line that its partner does not keep. Lines far longer than any
  // page's are shown whole: their cell script could take the square of their length.
  static void mark_cells(const std::string& a, const std::string& b, std::vector<bool>& ma,
                         std::vector<bool>& mb) {
    if (a.size() + b.size() > kMarkedCells) return;
    const std::vector<uint32_t> sa(a.begin(), a.end()), sb(b.begin(), b.end());
    ma.assign(a.size(), false);
    mb.assign(b.size(), false);
    size_t x = 0, y = 0;
    for (const hapto::EditRun& r : hapto::edit_script(sa, sb)) {
      for (int i = 0; i < r.count; ++i) {
        if (r.kind == hapto::EditKind::kSame) {
          ++x;
          ++y;
        } else if (r.kind == hapto::EditKind::kRemoved) {
          ma[x++] = true;
        } else {
          mb[y++] = true;
        }
      }
    }
  }

  void print_line(char prefix, const Shown& s, const std::vector<bool>* marks) {
    const std::string& cells = s.line.cells;
    out_ += prefix;
    int shown = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
      const bool changed = marks != nullptr && (*marks)[i];
      if (changed && (i == 0 || !(*marks)[i - 1])) {
        out_ += '{';
        ++shown;
      }
      if (o_.unicode) {
        out_ += hapto::unicode_cell(static_cast<uint8_t>(cells[i]));
      } else {
        out_ += cells[i];
      }
      ++shown;
      if (changed && (i + 1 == cells.size() || !(*marks)[i + 1])) {
        out_ += '}';
        ++shown;
      }
    }
    // One reading state for every line, so its buffer keeps its storage.
    reading_.cleanup = o_.cleanup;
    reading_.foreign_quotation = s.quotation;
    hapto::build_reading(reading_, dict_, cells.c_str());
    if (!reading_.buffer.empty() || ends_page(s.line)) {
      out_.append(static_cast<size_t>(std::max(width_ - shown, 0)) + 2, ' ');
      text_.append(out_, reading_.buffer);
    }
    if (ends_page(s.line)) out_ += "  [form feed]";
    out_ += '\n';
  }

  void flush(bool all) {
    if (!all && out_.size() < 64 * 1024) return;
    if (!out_.empty() && std::fwrite(out_.data(), 1, out_.size(), stdout) != out_.size()) {
      write_failed_ = true;
    }
    out_.clear();
  }

  const Options& o_;
  const hapto::Dictionaries& dict_;
  Side a_, b_;
  int width_ = 32;
  bool differ_ = false;
  bool hunk_open_ = false;
  bool write_failed_ = false;
  ContextLines before_;  // equal lines that may lead the next hunk
  ContextLines after_;   // equal lines since the hunk's last change
  std::vector<Shown> removed_, added_;
  std::string out_;
  hapto::ReadingState reading_;
  ReadingText text_;
};

// Only whether they differ: stops at the first difference.
class DifferenceSeen : public hapto::DiffSink {
 public:
  void same(const LineView& a, const LineView& b) override {
    if (ends_page(a) != ends_page(b)) seen = true;
  }
  void removed(const BodyLine&) override { seen = true; }
  void added(const BodyLine&) override { seen = true; }
  bool go_on() override { return !seen; }
  bool seen = false;
};

int trouble(const std::string& text) {
  std::fprintf(stderr, "haptodiff: %s\n", text.c_str());
  return 2;
}

std::string describe(const std::string& file, const hapto::FormatError& e) {
  std::string s = file + ": ";
  if (e.page > 0) s += "page " + std::to_string(e.page) + ", line " + std::to_string(e.line) + ": ";
  return s + e.what;
}

int run(int argc, char** argv) {
  Options o;
  bool help = false;
  if (auto e = parse_options(argc, argv, o, help)) {
    return trouble(*e + " (haptodiff --help lists the options)");
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  hapto::BaseReader a, b;
  if (auto e = a.open(o.a)) return trouble(describe(o.a, *e));
  if (auto e = b.open(o.b)) return trouble(describe(o.b, *e));
  const PageFormat fa = a.format(), fb = b.format();
  const bool format_differs =
      fa.line_width != fb.line_width || fa.lines_per_page != fb.lines_per_page;
  bool differ = false;
  bool walked = true;
  if (o.brief) {
    DifferenceSeen seen;
    if (!format_differs) walked = hapto::diff_documents(a, b, seen);
    differ = format_differs || seen.seen;
    if (walked && differ) std::printf("Documents %s and %s differ\n", o.a.c_str(), o.b.c_str());
  } else {
    hapto::Dictionaries dict;
    if (auto e = load_dictionaries(argv[0], dict)) return trouble(*e);
    UnifiedPrinter printer(o, dict, fa, fb);
    walked = hapto::diff_documents(a, b, printer);
    if (walked) printer.finish();
    differ = printer.differ();
    if (printer.write_failed()) return trouble("cannot write standard output");
  }
  if (!walked) {
    std::fflush(stdout);
    return a.error() ? trouble(describe(o.a, *a.error())) : trouble(describe(o.b, *b.error()));
  }
  if (std::fflush(stdout) != 0) return trouble("cannot write standard output");
  return differ ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  return run(argc, argv);
}

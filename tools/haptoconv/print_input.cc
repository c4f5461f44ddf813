/*
 * Makes a braille document from print text or ready braille kana in two stages. The first takes
 * its own options out of argv into a PrintInput; the second uses them to read the input, bring it
 * to UTF-8, translate it and copy the resulting pages into the document's lines. The options must
 * therefore be taken before the document is made. Failures come back as message text, while bad
 * dictionary lines and characters without a braille form are reported on standard error and the
 * work goes on.
 */
#include "print_input.hh"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_util.hh"
#include "platform/whole_file.hh"
#include "translate/print_text.hh"
#include "translate/print_translator.hh"

namespace hapto {

const char* const kPrintInputUsage =
    "\n"
    "Print text into braille (IN is .txt, or \"-\" with --from txt):\n"
    "  --from txt       the input is print text (needed with IN \"-\", standard input)\n"
    "  --sjis           the print text is Shift-JIS (CP932), not UTF-8\n"
    "  --kana           the text is already braille kana as written (kana, ー, blanks\n"
    "                   between words): no analysis, only the layout\n"
    "  --indent N       blank cells that start a paragraph (an input line), default 2\n"
    "  --user-dictionary FILE\n"
    "                   \"surface,reading\" lines that override the analyser (default:\n"
    "                   HAPTO.udc beside the program, where it exists)\n"
    "  --mecab-dictionary DIR\n"
    "                   the analyser's dictionary (default: the one MeCab's mecabrc names)\n"
    "Print is analysed with MeCab (packages libmecab-dev and mecab-ipadic-utf8).\n"
    "Characters with no braille form are reported with their braille page and line.\n";

namespace {

// The value of an option at argv[i] ("--x=V" or "--x V"); advances i past it.
std::optional<std::string> value_of(int argc, char** argv, int& i, const std::string& name) {
  // For "--indent=4" the name has 8 characters, so the "=" is at index 8 and the value starts at
  // 9. "--indent=" gives an empty value, not a missing one.
  const std::string arg = argv[i];
  if (arg.size() > name.size() && arg[name.size()] == '=') return arg.substr(name.size() + 1);
  if (i + 1 >= argc) return std::nullopt;
  // The next argument is taken whatever it looks like: "--indent --kana" reads "--kana" as the
  // number, which take_one then refuses.
  return std::string(argv[++i]);
}

// The name must end the argument or be followed by "=", so a longer option that merely begins with
// the name does not match.
bool is_option(const std::string& arg, const std::string& name) {
  return arg == name ||
         (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0);
}

// Sets taken to false for an argument that is not one of these options, so the caller keeps it. An
// error comes back with taken still true.
std::optional<std::string> take_one(int argc, char** argv, int& i, PrintInput& p, bool& taken) {
  const std::string arg = argv[i];
  taken = true;
  if (arg == "--sjis") {
    p.sjis = true;
  } else if (arg == "--kana") {
    p.kana = true;
  } else if (is_option(arg, "--from") || is_option(arg, "--indent") ||
             is_option(arg, "--user-dictionary") || is_option(arg, "--mecab-dictionary")) {
    const std::string name = arg.substr(0, arg.find('='));
    const auto v = value_of(argc, argv, i, name);
    if (!v) return name + " needs a value";
    if (name == "--from") {
      if (*v != "txt") return "--from takes txt (print text), not \"" + *v + "\"";
      p.from_txt = true;
    } else if (name == "--indent") {
      // At most two digits and no sign: this holds the range to 0-99 and lets std::stoi neither
      // throw nor overflow.
      if (v->empty() || v->size() > 2 || !all_digits(*v, 0, v->size())) {
        return "--indent takes a number of cells 0-99, not \"" + *v + "\"";
      }
      p.indent = std::stoi(*v);
    } else if (name == "--user-dictionary") {
      p.user_dictionary = *v;
    } else {
      p.mecab_dictionary = *v;
    }
  } else {
    taken = false;
  }
  return std::nullopt;
}

// The bytes are read raw, and an empty input is a success. On failure the reason is in why.
bool read_input(const std::string& path, std::string& out, std::string& why) {
  if (path != "-") {
    const int e = read_whole(path, out);
    if (e != 0) why = std::strerror(e);
    return e == 0;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    // A signal may interrupt the read before any byte arrives; trying again loses nothing.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      return false;
    }
    // Zero is the end of the input. A short read, usual on a pipe, is just appended and the loop
    // goes on.
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

// The character itself and its code with at least four hex digits, as in "é" (U+00E9).
std::string character_name(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  std::string s = "\"";
  append_utf8(s, c);
  return s + "\" (" + code + ")";
}

// A dictionary named by the user must be readable, while the default one may be absent.
std::optional<std::string> load_user_dictionary(const PrintInput& p, const char* argv0,
                                                PrintTranslator& t) {
  std::string path = p.user_dictionary;
  if (path.empty()) {
    path = find_own_file(program_directory(argv0), "HAPTO.udc");
    // Tests for existence, not for permission, so a default file that is there but cannot be read
    // is still reported below.
    if (::access(path.c_str(), F_OK) != 0) return std::nullopt;
  }
  std::string text, why;
  if (!read_input(path, text, why)) return "cannot read the user dictionary " + path + ": " + why;
  UserDictionary d;
  // The numbers of the lines that load did not accept; they are warned about and do not stop the
  // translation.
  const std::vector<int> bad = d.load(text);
  for (int line : bad) {
    std::fprintf(stderr,
                 "haptoconv: %s: line %d: not a \"surface,reading\" line in kana; left out\n",
                 path.c_str(), line);
  }
  t.set_user_dictionary(std::move(d));
  return std::nullopt;
}

}  // namespace

// Closes up argv in place: kept never passes i, so no argument is overwritten before it is read.
// "prog --indent 4 a.txt --kana" becomes "prog a.txt" with argc 2. On an error argc is unchanged
// and argv may be partly shifted.
std::optional<std::string> take_print_options(int& argc, char** argv, PrintInput& p) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    bool taken = false;
    const int first = i;
    if (auto e = take_one(argc, argv, i, p, taken)) return e;
    if (!taken) argv[kept++] = argv[first];
  }
  argc = kept;
  // Keeps the C rule that argv ends with a null pointer, for parsers that rely on it.
  argv[argc] = nullptr;
  return std::nullopt;
}

std::optional<std::string> print_text_document(const std::string& path, const PrintInput& p,
                                               const std::optional<PageFormat>& format,
                                               const char* argv0, BrailleText& doc) {
  std::string bytes, why;
  if (!read_input(path, bytes, why)) return "cannot read " + path + ": " + why;
  std::string text;
  int bad_line = 0;
  if (p.sjis) {
    if (!sjis_text_to_utf8(bytes, text, bad_line)) {
      return path + ": line " + std::to_string(bad_line) + ": the bytes are not Shift-JIS text";
    }
  } else {
    bad_line = first_bad_utf8_line(bytes);
    if (bad_line != 0) {
      return path + ": line " + std::to_string(bad_line) +
             ": the bytes are not UTF-8 text (--sjis reads Shift-JIS)";
    }
    text = std::move(bytes);
  }
  // Done after decoding, so one test serves both encodings; otherwise the mark would go to the
  // translator as the first character of the text.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a byte order mark
  // A failure to read or decode leaves the caller's document as it was; later failures leave it
  // without lines.
  doc = BrailleText();
  if (format) doc.format = *format;
  // Built from the document's own format, given or default, so the text is laid out to the size
  // that the document states.
  const LayoutFormat f{doc.format.line_width, doc.format.lines_per_page, p.indent};
  std::vector<std::string> mecab;
  if (!p.mecab_dictionary.empty()) mecab = {"-d", p.mecab_dictionary};
  PrintTranslator t(mecab);
  // Must come before the translation, so that the user's readings are in place for it.
  if (auto e = load_user_dictionary(p, argv0, t)) return e;
  Translation out;
  // Kana skips the analysis and has no failure to report here; print can fail in the analyser.
  if (p.kana) {
    t.translate_kana(text, f, out);
  } else if (!t.translate_print(text, f, out)) {
    return t.analyser_error() + (Analyser::built_in()
                                     ? " (--kana translates text already written as braille kana)"
                                     : "");
  }
  for (const MissingCharacter& m : out.missing) {
    std::fprintf(stderr, "haptoconv: %s: page %d, line %d (text line %d): %s has no braille form\n",
                 path.c_str(), m.page, m.line, m.text_line, character_name(m.character).c_str());
  }
  for (size_t pg = 0; pg < out.pages.size(); ++pg) {
    for (size_t l = 0; l < out.pages[pg].size(); ++l) {
      doc.lines.push_back(
          BodyLine{out.pages[pg][l], LineEnd::kCrLf, static_cast<int>(pg), static_cast<int>(l)});
    }
  }
  return std::nullopt;
}

}  // namespace hapto

// HAPTOCONV: converts a BASE document to BRF, Unicode braille, PEF or its kana reading, and
// BRF or Unicode braille back to BASE. Every failure names the file and the bad place, exits
// with status 1 and leaves no output file behind.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "document/braille_formats.hh"
#include "platform/file_util.hh"
#include "platform/sjis_text.hh"
#include "platform/whole_file.hh"
#include "print_input.hh"
#include "translate/dictionary.hh"
#include "translate/reading_text.hh"

namespace {

using hapto::BrailleText;
using hapto::FormatError;
using hapto::LineText;

constexpr const char* kUsage =
    "Usage: haptoconv [OPTIONS] IN OUT\n"
    "Converts braille documents. The formats follow from the file name extensions:\n"
    "  .bse  BASE document (the editor's own files)\n"
    "  .brf  BRF: ASCII braille, lines ended by CR LF, a form feed after each page\n"
    "  .pef  PEF 2008-1 (written only)\n"
    "  .txt  the kana reading, UTF-8, for proofreading; as input, print text\n"
    "        translated into braille (see below)\n"
    "One side is BASE, or a BASE document is made in between (BRF to PEF, for instance).\n"
    "OUT \"-\" writes to standard output.\n"
    "\n"
    "Options:\n"
    "  --unicode        the file that is not BASE is Unicode braille text (UTF-8,\n"
    "                   one line per braille line, a form feed between pages)\n"
    "  --to FORMAT      the output format whatever OUT is called:\n"
    "                   bse, brf, pef, txt or unicode (needed with OUT \"-\")\n"
    "  --format LLPP    line width and lines per page of a BASE document made from\n"
    "                   BRF or Unicode braille, four digits (3218: 32 cells, 18 lines);\n"
    "                   without it the widest line and the longest page decide, but no\n"
    "                   less than 32 cells and 18 lines\n"
    "  --title TEXT     the PEF title (default: the input file's name)\n"
    "  --id TEXT        the PEF identifier (default: made from the document's content)\n"
    "  --cleanup        the kana reading with the editor's clean-up (M key)\n"
    "  --help           shows this text\n"
    "\n"
    "Bad input (bytes that are no braille cells, lines longer than the line width) is\n"
    "reported with its page and line; the exit status is then 1 and nothing is written.\n"
    "The kana reading uses HAPTO.dic, haptozen.dic and haptokey.dic beside the program.\n";

enum class Format { kNone, kBase, kBrf, kPef, kKana, kUnicode };

struct Options {
  std::string in, out;
  bool unicode = false;
  bool cleanup = false;
  std::optional<Format> to;
  std::optional<hapto::PageFormat> format;
  std::optional<std::string> title, id;
};

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

Format format_named(const std::string& name) {
  const std::string n = lower(name);
  if (n == "bse" || n == "base") return Format::kBase;
  if (n == "brf") return Format::kBrf;
  if (n == "pef") return Format::kPef;
  if (n == "txt") return Format::kKana;
  if (n == "unicode") return Format::kUnicode;
  return Format::kNone;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extension_of(const std::string& path) {
  const std::string name = base_name(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

std::string stem_of(const std::string& path) {
  const std::string name = base_name(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Parses the command line; a message on failure.
std::optional<std::string> parse_options(int argc, char** argv, Options& o, bool& help) {
  std::string positional[2];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        has_value = true;
      }
    }
    auto take_value = [&]() -> std::optional<std::string> {
      if (has_value) return value;
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      help = true;
      return std::nullopt;
    } else if (arg == "--unicode") {
      o.unicode = true;
    } else if (arg == "--cleanup") {
      o.cleanup = true;
    } else if (arg == "--to" || arg == "--format" || arg == "--title" || arg == "--id") {
      auto v = take_value();
      if (!v) return arg + " needs a value";
      if (arg == "--to") {
        const Format f = format_named(*v);
        if (f == Format::kNone)
          return "--to takes bse, brf, pef, txt or unicode, not \"" + *v + "\"";
        o.to = f;
      } else if (arg == "--format") {
        if (v->size() != 4 || !hapto::all_digits(*v, 0, 4)) {
          return "--format takes four digits LLPP (3218: 32 cells, 18 lines), not \"" + *v + "\"";
        }
        o.format = hapto::PageFormat{static_cast<int16_t>(std::stoi(v->substr(0, 2))),
                                     static_cast<int16_t>(std::stoi(v->substr(2, 2)))};
      } else if (arg == "--title") {
        o.title = *v;
      } else {
        o.id = *v;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else {
      if (count == 2) return "more than two file names";
      positional[count++] = arg;
    }
  }
  if (count < 2) return "give an input and an output file";
  o.in = positional[0];
  o.out = positional[1];
  return std::nullopt;
}

bool read_file(const std::string& path, std::string& out, std::string& why) {
  const int e = hapto::read_whole(path, out);
  if (e != 0) why = std::strerror(e);
  return e == 0;
}

// The output goes into place whole, so a failure never leaves a half-written OUT.
std::optional<std::string> write_output(const std::string& path, std::string_view data) {
  if (path == "-") {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::string("cannot write standard output: ") + std::strerror(errno);
      done += static_cast<size_t>(n);
    }
    return std::nullopt;
  }
  if (const int e = hapto::replace_whole(path, data); e != 0) {
    return "cannot write " + path + ": " + std::strerror(e);
  }
  return std::nullopt;
}

std::string describe(const std::string& file, const FormatError& e) {
  std::string s = file + ": ";
  if (e.page > 0) s += "page " + std::to_string(e.page) + ", line " + std::to_string(e.line) + ": ";
  return s + e.what;
}

std::optional<std::string> load_dictionaries(const char* argv0, hapto::Dictionaries& d) {
  const std::string dir = hapto::program_directory(argv0);
  std::string bytes[3];
  const char* names[3] = {"HAPTO.dic", "haptozen.dic", "haptokey.dic"};
  for (int i = 0; i < 3; ++i) {
    const std::string path = hapto::find_own_file(dir, names[i]);
    std::string why;
    if (!read_file(path, bytes[i], why)) return "cannot read the dictionary " + path + ": " + why;
  }
  hapto::load_dictionaries(d, bytes[0], bytes[1], bytes[2]);
  return std::nullopt;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa = {};
  struct stat sb = {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "haptoconv: %s\n", text.c_str());
  return 1;
}

int run(int argc, char** argv) {
  Options o;
  bool help = false;
  hapto::PrintInput print;
  if (auto e = hapto::take_print_options(argc, argv, print)) {
    return fail(*e + " (haptoconv --help lists the options)");
  }
  if (auto e = parse_options(argc, argv, o, help)) {
    return fail(*e + " (haptoconv --help lists the options)");
  }
  if (help) {
    std::fputs(kUsage, stdout);
    std::fputs(hapto::kPrintInputUsage, stdout);
    return 0;
  }

  Format in_fmt = format_named(extension_of(o.in));
  Format out_fmt =
      o.to ? *o.to : (o.out == "-" ? Format::kNone : format_named(extension_of(o.out)));
  if (o.unicode) {
    if (in_fmt == Format::kBase) {
      if (!o.to) out_fmt = Format::kUnicode;
    } else {
      in_fmt = Format::kUnicode;
    }
  }
  if (print.from_txt) in_fmt = Format::kKana;
  if (in_fmt == Format::kNone) {
    return fail(o.in + ": cannot tell its format: name it .bse, .brf or (with --unicode) any name");
  }
  if (in_fmt == Format::kPef) return fail(o.in + ": PEF files are written, not read");
  if (out_fmt == Format::kNone) {
    return fail(o.out == "-"
                    ? std::string("say the output format with --to for standard output")
                    : o.out + ": cannot tell its format: name it .bse, .brf, .pef or .txt");
  }
  if (in_fmt == Format::kBase && out_fmt == Format::kBase) {
    return fail("both files are BASE documents: nothing to convert");
  }
  if (o.format && in_fmt == Format::kBase) {
    return fail("--format applies to BRF and Unicode braille input; a BASE document has its own");
  }
  if (o.out != "-" && same_file(o.in, o.out)) return fail(o.out + ": is the input file");

  std::string input, why;
  if (in_fmt != Format::kKana && !read_file(o.in, input, why))
    return fail("cannot read " + o.in + ": " + why);

  BrailleText doc;
  std::optional<FormatError> bad;
  if (in_fmt == Format::kKana) {
    if (auto e = hapto::print_text_document(o.in, print, o.format, argv[0], doc)) return fail(*e);
  } else if (in_fmt == Format::kBase) {
    bad = hapto::parse_base(input, doc);
  } else {
    bad = hapto::parse_line_text(
        input, in_fmt == Format::kBrf ? LineText::kBrf : LineText::kUnicode, o.format, doc);
  }
  if (bad) return fail(describe(o.in, *bad));

  std::string output;
  switch (out_fmt) {
    case Format::kBase:
      output = hapto::write_base(doc);
      break;
    case Format::kBrf:
      output = hapto::write_line_text(doc, LineText::kBrf);
      break;
    case Format::kUnicode:
      output = hapto::write_line_text(doc, LineText::kUnicode);
      break;
    case Format::kPef: {
      hapto::PefInfo info;
      info.title = o.title ? *o.title : stem_of(o.in);
      info.identifier = o.id ? *o.id : hapto::pef_identifier(hapto::write_base(doc));
      output = hapto::write_pef(doc, info);
      break;
    }
    case Format::kKana: {
      hapto::Dictionaries dict;
      if (auto e = load_dictionaries(argv[0], dict)) return fail(*e);
      output = hapto::sjis_to_utf8(hapto::reading_text(dict, hapto::pages_of(doc), o.cleanup));
      break;
    }
    case Format::kNone:
      break;
  }
  if (auto e = write_output(o.out, output)) return fail(*e);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return run(argc, argv);
}

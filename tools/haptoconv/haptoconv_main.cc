// HAPTOCONV: converts a BASE document to BRF, Unicode braille, PEF, its kana reading or an
// HTML page view, and BRF, Unicode braille or PEF back to BASE. Every failure names the file and
// the bad place, exits with status 1 and leaves no output file behind.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "document/braille_formats.hh"
#include "document/page_view.hh"
#include "pef_reader.hh"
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

// run prints hapto::kPrintInputUsage straight after this text. The format names, the rules for
// options and the dictionary names repeat what format_named, option_misfit and load_dictionaries
// do, so a change there belongs here too.
constexpr const char* kUsage =
    "Usage: haptoconv [OPTIONS] IN OUT\n"
    "Converts braille documents. The formats follow from the file name extensions:\n"
    "  .bse  BASE document (the editor's own files)\n"
    "  .brf  BRF: ASCII braille, lines ended by CR LF, a form feed after each page\n"
    "  .pef  PEF 2008-1 (six-dot cells, no row gap, single-sided)\n"
    "  .txt  the kana reading, UTF-8, for proofreading; as input, print text\n"
    "        translated into braille (see below)\n"
    "  .html a page view: the pages drawn as dots with the kana under each line,\n"
    "        one page per sheet when printed (written only)\n"
    "One side is BASE, or a BASE document is made in between (BRF to PEF, for instance).\n"
    "OUT \"-\" writes to standard output.\n"
    "\n"
    "Options:\n"
    "  --unicode        the file that is not BASE is Unicode braille text (UTF-8,\n"
    "                   one line per braille line, a form feed between pages)\n"
    "  --to FORMAT      the output format whatever OUT is called:\n"
    "                   bse, brf, pef, txt, html or unicode (needed with OUT \"-\")\n"
    "  --format LLPP    line width and lines per page, four digits (3218: 32 cells,\n"
    "                   18 lines): of a BASE document made from BRF, Unicode braille or\n"
    "                   PEF (without it the widest line and the longest page decide, but\n"
    "                   no less than 32 cells and 18 lines; for PEF its cols and rows),\n"
    "                   or of the PEF or HTML pages made from a BASE document\n"
    "  --title TEXT     the PEF or HTML title (default: the input file's name)\n"
    "  --id TEXT        the PEF identifier (default: made from the document's content)\n"
    "  --lang TAG       the PEF or HTML language (default: ja)\n"
    "  --cleanup        the kana reading (text or HTML) with the editor's clean-up (M key)\n"
    "  --help           shows this text\n"
    "\n"
    "Bad input (bytes that are no braille cells, lines longer than a PEF row) is\n"
    "reported with its page and line, an option that does not fit the formats is\n"
    "refused; the exit status is then 1 and nothing is written.\n"
    "The kana reading uses HAPTO.dic, haptozen.dic and haptokey.dic beside the program.\n";

// kNone means that a name told nothing. kKana is the .txt format and has two meanings: as output
// it is the kana reading, as input it is print text to translate.
enum class Format { kNone, kBase, kBrf, kPef, kKana, kUnicode, kHtml };

// The optional members keep "not given" apart from every value, an empty title included.
// option_misfit relies on this to refuse only what the user really asked for, and make_output to
// fill in defaults.
struct Options {
  std::string in, out;
  bool unicode = false;
  bool cleanup = false;
  std::optional<Format> to;
  std::optional<hapto::PageFormat> format;
  std::optional<std::string> title, id, lang;
};

// Changes only ASCII A-Z, whatever the locale, and leaves other bytes of a file name alone.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Serves both file name extensions and the value of --to, so DOC.BSE and "--to base" both give
// kBase. An empty or unknown name gives kNone, which the callers turn into their own messages.
Format format_named(const std::string& name) {
  const std::string n = lower(name);
  if (n == "bse" || n == "base") return Format::kBase;
  if (n == "brf") return Format::kBrf;
  if (n == "pef") return Format::kPef;
  if (n == "txt") return Format::kKana;
  if (n == "unicode") return Format::kUnicode;
  if (n == "html" || n == "htm") return Format::kHtml;
  return Format::kNone;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The dot is looked for in the last path part only, so "v1.2/doc" has no extension. A leading dot
// does not count either: ".brf" is a name without an extension, while "a.b.brf" gives "brf".
std::string extension_of(const std::string& path) {
  const std::string name = base_name(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// Splits at the same dot as extension_of, so "dir/a.b.brf" gives "a.b" and ".brf" stays whole.
// make_output uses it for the default title.
std::string stem_of(const std::string& path) {
  const std::string name = base_name(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Parses the command line; a message on failure.
std::optional<std::string> parse_options(int argc, char** argv, Options& o, bool& help) {
  // Names are collected here and reach o only at the end, so o.in and o.out stay empty after an
  // error or --help.
  std::string positional[2];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      // Splits at the first '=', so a value may hold more of them: "--title=a=b" gives the title
      // "a=b". has_value keeps "--title=" apart from "--title": the first sets an empty title, the
      // second takes the next argument.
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
      // Moves i past the value, so the loop does not read it again as an option or a file name.
      // The next argument is taken even if it begins with a dash.
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      help = true;
      // Help returns the same nullopt as success, without checking the file names, so the caller
      // must look at help before it uses o.
      return std::nullopt;
    } else if (arg == "--unicode") {
      o.unicode = true;
    } else if (arg == "--cleanup") {
      o.cleanup = true;
    } else if (arg == "--to" || arg == "--format" || arg == "--title" || arg == "--id" ||
               arg == "--lang") {
      auto v = take_value();
      if (!v) return arg + " needs a value";
      if (arg == "--to") {
        const Format f = format_named(*v);
        if (f == Format::kNone)
          return "--to takes bse, brf, pef, txt, html or unicode, not \"" + *v + "\"";
        o.to = f;
      } else if (arg == "--format") {
        // The length is checked first, so that exactly four digits remain and each half is a
        // number from 0 to 99, which fits int16_t. 3218 becomes 32 and 18.
        if (v->size() != 4 || !hapto::all_digits(*v, 0, 4)) {
          return "--format takes four digits LLPP (3218: 32 cells, 18 lines), not \"" + *v + "\"";
        }
        o.format = hapto::PageFormat{static_cast<int16_t>(std::stoi(v->substr(0, 2))),
                                     static_cast<int16_t>(std::stoi(v->substr(2, 2)))};
      } else if (arg == "--title") {
        o.title = *v;
      } else if (arg == "--lang") {
        if (!hapto::is_language_tag(*v)) {
          return "--lang takes a language tag such as ja or en-GB, not \"" + *v + "\"";
        }
        o.lang = *v;
      } else {
        o.id = *v;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else {
      // Must come before the store: positional has room for two names.
      if (count == 2) return "more than two file names";
      positional[count++] = arg;
    }
  }
  if (count < 2) return "give an input and an output file";
  o.in = positional[0];
  o.out = positional[1];
  return std::nullopt;
}

// read_whole returns 0 or an errno value; the value becomes the text in why, which is left alone
// on success.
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
      // A pipe or terminal may take only part of the data, so the loop goes on from done. A signal
      // that interrupts the call before anything is written only leads to another try.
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

// Only the kana reading and the HTML page view come here, so other outputs do not need the
// dictionary files. The first file that cannot be read ends the loading with its path and the
// reason.
std::optional<std::string> load_dictionaries(const char* argv0, hapto::Dictionaries& d) {
  const std::string dir = hapto::program_directory(argv0);
  std::string bytes[3];
  // The order matters: bytes[0] to bytes[2] are passed on by position, so a name moved here would
  // hand its content to the wrong parameter.
  const char* names[3] = {"HAPTO.dic", "haptozen.dic", "haptokey.dic"};
  for (int i = 0; i < 3; ++i) {
    const std::string path = hapto::find_own_file(dir, names[i]);
    std::string why;
    if (!read_file(path, bytes[i], why)) return "cannot read the dictionary " + path + ": " + why;
  }
  hapto::load_dictionaries(d, bytes[0], bytes[1], bytes[2]);
  return std::nullopt;
}

// Compares device and inode, not the names, so links and different paths to one file are
// recognised. If either file cannot be examined the answer is false, which lets an output that
// does not exist yet pass.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa = {};
  struct stat sb = {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Prints the message and returns the exit status, so that run can end with "return fail(...)".
int fail(const std::string& text) {
  std::fprintf(stderr, "haptoconv: %s\n", text.c_str());
  return 1;
}

// An option that the formats at hand do not use is an error, not a silent no-op.
std::optional<std::string> option_misfit(const Options& o, Format in_fmt, Format out_fmt) {
  // PEF and HTML are the outputs that take a page format, a title and a language.
  const bool pages_out = out_fmt == Format::kPef || out_fmt == Format::kHtml;
  // With other inputs --format shapes the document being read, so it is accepted there whatever
  // the output is. A BASE input can use it only when its pages are laid out again for PEF or HTML.
  if (o.format && in_fmt == Format::kBase && !pages_out) {
    return std::string(
        "--format applies to BRF, Unicode braille and PEF input and to PEF and HTML output; a "
        "BASE document has its own");
  }
  if (o.title && !pages_out) return std::string("--title applies to PEF and HTML output");
  if (o.lang && !pages_out) return std::string("--lang applies to PEF and HTML output");
  if (o.id && out_fmt != Format::kPef) return std::string("--id applies to PEF output");
  if (o.cleanup && out_fmt != Format::kKana && out_fmt != Format::kHtml) {
    return std::string("--cleanup applies to the kana reading (.txt) and HTML output");
  }
  return std::nullopt;
}

bool is_one_of(Format f, std::initializer_list<Format> set) {
  return std::find(set.begin(), set.end(), f) != set.end();
}

// The formats of both files from their names and the options; a message when the options do
// not fit them, so that nothing is written under a name that says another format.
std::optional<std::string> resolve_formats(const Options& o, bool from_txt, Format& in_fmt,
                                           Format& out_fmt) {
  in_fmt = format_named(extension_of(o.in));
  const Format out_named = o.out == "-" ? Format::kNone : format_named(extension_of(o.out));
  // --to wins over the name, so "--to brf" writes BRF even to a file called x.txt. For "-" the
  // name says nothing and out_fmt stays kNone unless an option sets it.
  out_fmt = o.to ? *o.to : out_named;
  if (o.unicode) {
    // The file that is not BASE is Unicode braille text: a .txt name or one of no format.
    const bool in_base = in_fmt == Format::kBase;
    // --unicode speaks of one file only: the output when the input is BASE, otherwise the input.
    // For "a.bse b.txt" that is b.txt, which becomes Unicode braille and not the kana reading its
    // name would give; for "a.txt b.pef" it is a.txt.
    const std::string& other = in_base ? o.out : o.in;
    const Format named = in_base ? out_named : in_fmt;
    // "--to unicode" says the same thing and may stand beside --unicode. When the input is not
    // BASE, --to is about the other file and is free.
    if (in_base && o.to && *o.to != Format::kUnicode) {
      return std::string("--unicode writes Unicode braille text, which --to says it is not");
    }
    if (other != "-" && !is_one_of(named, {Format::kNone, Format::kKana})) {
      return other + ": --unicode " + (in_base ? "writes" : "reads") +
             " Unicode braille text, and the name says another format (name it .txt)";
    }
    (in_base ? out_fmt : in_fmt) = Format::kUnicode;
  }
  // A .txt input, or any input with --from txt, is print text to translate.
  if (from_txt) in_fmt = Format::kKana;
  // This and the kHtml check leave read_input with just BASE, BRF, PEF, Unicode braille and print
  // text to handle.
  if (in_fmt == Format::kNone) {
    return o.in + ": cannot tell its format: name it .bse, .brf, .pef or (with --unicode) any name";
  }
  if (in_fmt == Format::kHtml) return o.in + ": HTML page views are written, not read";
  // Tested after --unicode has been applied, so a BASE input with --unicode can go to "-" without
  // --to.
  if (out_fmt == Format::kNone) {
    return o.out == "-"
               ? std::string("say the output format with --to for standard output")
               : o.out + ": cannot tell its format: name it .bse, .brf, .pef, .txt or .html";
  }
  // Only this pair is refused. BRF to BRF, for instance, is read into a document and written out
  // again.
  if (in_fmt == Format::kBase && out_fmt == Format::kBase) {
    return std::string("both files are BASE documents: nothing to convert");
  }
  // Has to be last, since it needs the final formats: --unicode or print input may have changed
  // what the names said.
  return option_misfit(o, in_fmt, out_fmt);
}

// Wraps the place given by describe with what the user can do about it. The file named is the
// input, because that is where the long line has to be shortened.
std::string pef_width_hint(const std::string& file, const FormatError& e) {
  return describe(file, e) +
         "; a PEF row holds no more: give a wider format with --format LLPP, or shorten the "
         "line (the editor's output screen lists such pages with V)";
}

// Fills doc from any input format, so that make_output needs to know only the document. Parser
// errors come back with their page and line through describe; a file that cannot be read is
// reported with the system's reason.
std::optional<std::string> read_input(const Options& o, const hapto::PrintInput& print,
                                      const char* argv0, Format in_fmt, BrailleText& doc) {
  // Print text is handed over by path, before the read below, and needs argv0 as well.
  if (in_fmt == Format::kKana) return hapto::print_text_document(o.in, print, o.format, argv0, doc);
  std::string input, why;
  if (!read_file(o.in, input, why)) return "cannot read " + o.in + ": " + why;
  std::optional<FormatError> bad;
  if (in_fmt == Format::kBase) {
    bad = hapto::parse_base(input, doc);
    // Repaging waits for a successful parse. option_misfit has already refused --format for a BASE
    // input unless PEF or HTML is written, so this never changes the pages for another output. The
    // other parsers take the format directly.
    if (!bad && o.format) hapto::repage(doc, *o.format);
  } else if (in_fmt == Format::kPef) {
    bad = hapto::parse_pef(input, o.format, doc);
  } else {
    // BRF and Unicode braille are the only formats that can arrive here, and they share one
    // parser.
    bad = hapto::parse_line_text(
        input, in_fmt == Format::kBrf ? LineText::kBrf : LineText::kUnicode, o.format, doc);
  }
  if (bad) return describe(o.in, *bad);
  return std::nullopt;
}

// Builds the complete result in output and touches no file other than to read the dictionaries. On
// failure the caller drops whatever output holds.
std::optional<std::string> make_output(const Options& o, const char* argv0, Format out_fmt,
                                       const BrailleText& doc, std::string& output) {
  // The default title comes from a file name and is converted to UTF-8; a title from the command
  // line is passed on as given.
  const std::string title = o.title ? *o.title : hapto::name_to_utf8(stem_of(o.in));
  const std::string lang = o.lang ? *o.lang : "ja";
  switch (out_fmt) {
    case Format::kBase:
      output = hapto::write_base(doc);
      break;
    case Format::kBrf:
    case Format::kUnicode:
      output = hapto::write_line_text(
          doc, out_fmt == Format::kBrf ? LineText::kBrf : LineText::kUnicode);
      break;
    case Format::kPef: {
      // Without --id the identifier is made from the document's BASE form, so neither the title
      // nor the input file's name goes into it.
      hapto::PefInfo info{o.id ? *o.id : hapto::pef_identifier(hapto::write_base(doc)), title,
                          lang};
      if (auto e = hapto::write_pef(doc, info, output)) return pef_width_hint(o.in, *e);
      break;
    }
    case Format::kKana:
    case Format::kHtml: {
      hapto::Dictionaries dict;
      if (auto e = load_dictionaries(argv0, dict)) return e;
      auto lines = hapto::reading_lines(dict, hapto::pages_of(doc), o.cleanup);
      if (out_fmt == Format::kKana) {
        output = hapto::sjis_to_utf8(hapto::reading_text(dict, hapto::pages_of(doc), o.cleanup));
        break;
      }
      // The reading lines are Shift JIS while the page is written in UTF-8, so each line is
      // converted in place before write_page_view gets them.
      for (auto& page : lines) {
        for (auto& line : page) line = hapto::sjis_to_utf8(line);
      }
      output = hapto::write_page_view(doc, lines, hapto::PageViewInfo{title, lang});
      break;
    }
    // resolve_formats refuses an output without a format, so this case only completes the switch.
    case Format::kNone:
      break;
  }
  return std::nullopt;
}

// Settles options and formats before it opens the input for reading, and has the whole result in
// memory before it writes. Each step returns a message on failure, which goes through fail and
// ends the run with status 1.
int run(int argc, char** argv) {
  Options o;
  bool help = false;
  hapto::PrintInput print;
  // Comes before parse_options, which refuses options it does not know. It also sets
  // print.from_txt, which resolve_formats needs.
  if (auto e = hapto::take_print_options(argc, argv, print)) {
    return fail(*e + " (haptoconv --help lists the options)");
  }
  if (auto e = parse_options(argc, argv, o, help)) {
    return fail(*e + " (haptoconv --help lists the options)");
  }
  // Must come before the formats are resolved, because after --help there need not be any file
  // names.
  if (help) {
    std::fputs(kUsage, stdout);
    std::fputs(hapto::kPrintInputUsage, stdout);
    return 0;
  }
  Format in_fmt = Format::kNone, out_fmt = Format::kNone;
  if (auto e = resolve_formats(o, print.from_txt, in_fmt, out_fmt)) return fail(*e);
  // Checked before anything is read or written, so that a second name for the input cannot lead to
  // its being replaced.
  if (o.out != "-" && same_file(o.in, o.out)) return fail(o.out + ": is the input file");

  BrailleText doc;
  if (auto e = read_input(o, print, argv[0], in_fmt, doc)) return fail(*e);
  std::string output;
  if (auto e = make_output(o, argv[0], out_fmt, doc, output)) return fail(*e);
  // The only step that writes the output. A bad input or a failed conversion has returned by now,
  // so an existing OUT keeps its content.
  if (auto e = write_output(o.out, output)) return fail(*e);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return run(argc, argv);
}

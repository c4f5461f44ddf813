// HAPTOLINT: checks BASE documents for the braille slips a proofreader marks and prints one
// finding a line, "FILE:P3-L5-C12: warning: what [rule]", in the order of the document, then a
// summary. Exit status 0 when nothing was found, 1 when something was, 2 on trouble.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "document/base_reader.hh"
#include "document/lint_rules.hh"

namespace {

using hapto::LintFinding;
using hapto::LintRule;

constexpr const char* kUsage =
    "Usage: haptolint [OPTIONS] DOC.bse...\n"
    "Checks BASE documents for braille slips and prints one finding a line:\n"
    "  DOC.bse:P3-L5-C12: warning: what was found [rule-name]\n"
    "(page, line and cell from 1), in the order of the document, then a summary.\n"
    "Exit status: 0 nothing found, 1 something found, 2 trouble (a file that cannot be\n"
    "read or is no BASE document).\n"
    "\n"
    "Options:\n"
    "  --no-RULE          leaves the rule out (--no-trailing-blank)\n"
    "  --format json      the findings as JSON lines, one object each, no summary\n"
    "  --page-format LLPP the line width and lines per page to check against, four\n"
    "                     digits (3218); default: the document's own\n"
    "  --rules            lists the rules\n"
    "  --help             shows this text\n";

// Indexed by the numeric value of LintRule, so the order here must follow the enum: --rules prints
// entry r beside the name of rule r. An entry left out would leave a null pointer at the end, not
// a compile error.
constexpr const char* kRuleHelp[hapto::kLintRuleCount] = {
    "a connector after a number before a kana that cannot be read as a digit",
    "a number sign with no digit after it",
    "a prefix cell before a cell that cannot take it, or at the end of a line",
    "an opening bracket or quotation with no closing one in the paragraph",
    "two or more blanks inside a line (two after a sentence's end are right)",
    "a blank at the end of a line",
    "a line that starts with blanks other than an indent (2 blanks, a heading 4 or 6)",
    "a prefix cell, number sign or capital sign at a line end, its cell on the next line",
    "a line with cells past the line width",
    "a page with lines past the lines per page",
    "a capital sign that no letter follows",
};

struct Options {
  std::vector<std::string> files;
  hapto::LintOptions lint;
  // Empty without --page-format; check() then takes the format of each document.
  std::optional<hapto::PageFormat> limits;
  bool json = false;
};

// The rule matters for ',' alone, since dot 6 is both the semi-voiced sign and the capital sign.
// describe() passes the finding's sign field here, not its rule.
const char* sign_name(uint8_t code, LintRule rule) {
  switch (code) {
    case '"':
      return "the voiced sign (dot 5)";
    case ',':
      return rule == LintRule::kCapitalNoLetter ? "the capital sign (dot 6)"
                                                : "the semi-voiced sign (dot 6)";
    case '@':
      return "the contracted sign (dot 4)";
    case '^':
      return "the voiced contracted sign (dots 4-5)";
    case '.':
      return "the semi-voiced contracted sign (dots 4-6)";
    case '_':
      return "the special sound sign (dots 4-5-6)";
    case '#':
      return "the number sign (dots 3-4-5-6)";
    case '7':
      return "the parenthesis (dots 2-3-5-6)";
    case '8':
      return "the foreign-language quotation (dots 2-3-6)";
    case '-':
      return "the corner bracket (dots 3-6)";
    default:
      return "the cell";
  }
}

std::string plural(int n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// What the finding says, in words.
std::string describe(const LintFinding& f) {
  // f.sign tells which kind of sign the cell is, in terms of the rule for it. A kCutAtLineEnd
  // finding needs this: code ',' with sign kCapitalNoLetter reads as the capital sign cut from its
  // letter, with kPrefixNoKana as the semi-voiced sign cut from its kana.
  const std::string sign = sign_name(f.code, f.sign);
  switch (f.rule) {
    case LintRule::kNeedlessConnector:
      return "connector (dots 3-6) after a number before a kana that cannot be read as a digit";
    case LintRule::kNumberSignNoDigit:
      return sign + (f.at_line_end ? " at the end of the line" : "") + " with no digit after it";
    case LintRule::kPrefixNoKana:
      return sign +
             (f.at_line_end ? " at the end of the line" : " before a cell that cannot take it");
    case LintRule::kUnclosedBracket:
      return sign + " opened and not closed in the paragraph";
    case LintRule::kDoubleBlank:
      return plural(f.count, "blank") + " inside the line";
    case LintRule::kTrailingBlank:
      // A run of trailing blanks that begins in cell 1 fills the whole line.
      return f.cell == 1 ? "a line of " + plural(f.count, "blank") + " only"
                         : plural(f.count, "blank") + " at the end of the line";
    case LintRule::kLeadingBlank:
      return "the line starts with " + plural(f.count, "blank") +
             " (an indent is 2 blanks, a heading's 4 or 6)";
    case LintRule::kCutAtLineEnd:
      return sign + " at the end of the line, cut from its " +
             (f.sign == LintRule::kNumberSignNoDigit ? "digit"
              : f.sign == LintRule::kCapitalNoLetter ? "letter"
                                                     : "kana") +
             " on the next line";
    case LintRule::kLineTooLong:
      return "the line has " + std::to_string(f.count) + " cells, more than the line width " +
             std::to_string(f.limit);
    case LintRule::kPageTooLong:
      return "the page has more lines than the " + std::to_string(f.limit) + " lines per page";
    case LintRule::kCapitalNoLetter:
      return sign + (f.at_line_end ? " at the end of the line" : " not followed by a letter");
  }
  // Reached only for a value outside the cases. With no default label above, compilers that check
  // enum switches can warn when a new rule has no text.
  return "";
}

void append_json_string(std::string& out, const std::string& s) {
  out += '"';
  for (const char ch : s) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the < 0x20 test as
    // control characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  out += '"';
}

// Appends one finding's line to out, its numbers written in place: a document full of slips
// prints a line for each of them.
void append_finding(std::string& out, const std::string& file, const LintFinding& f, bool json) {
  const std::string_view rule = hapto::lint_rule_name(f.rule);
  // Holds only the fixed text and three numbers; even at 11 characters each these need under 60
  // bytes. The file name can be of any length, so it goes straight to out.
  char place[96];
  if (!json) {
    out += file;
    std::snprintf(place, sizeof place, ":P%d-L%d-C%d: warning: ", f.page, f.line, f.cell);
    out += place;
    out += describe(f);
    out += " [";
    out += rule;
    out += "]\n";
    return;
  }
  out += "{\"file\":";
  append_json_string(out, file);
  std::snprintf(place, sizeof place, ",\"page\":%d,\"line\":%d,\"cell\":%d", f.page, f.line,
                f.cell);
  out += place;
  out += ",\"severity\":\"warning\",\"rule\":\"";
  out += rule;
  out += "\",\"message\":";
  append_json_string(out, describe(f));
  out += "}\n";
}

void flush(std::string& out) {
  std::fwrite(out.data(), 1, out.size(), stdout);
  out.clear();
}

// Parses the command line; a message on failure, "" for --help or --rules (already printed).
std::optional<std::string> parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the value from "--format=json" or, for "--format json", from the next argument; ++i
    // moves the outer loop past it so that it is not read as a file name. An option that comes
    // last without a value yields nullopt.
    auto value = [&](const std::string& name) -> std::optional<std::string> {
      if (arg.compare(0, name.size() + 1, name + "=") == 0) return arg.substr(name.size() + 1);
      if (arg == name && i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return "";
    }
    if (arg == "--rules") {
      for (int r = 0; r < hapto::kLintRuleCount; ++r) {
        std::printf("%-22s %s\n",
                    std::string(hapto::lint_rule_name(static_cast<LintRule>(r))).c_str(),
                    kRuleHelp[r]);
      }
      return "";
    }
    if (arg == "--format" || arg.compare(0, 9, "--format=") == 0) {
      const auto v = value("--format");
      if (!v || (*v != "json" && *v != "text")) return std::string("--format takes json or text");
      o.json = *v == "json";
    } else if (arg == "--page-format" || arg.compare(0, 14, "--page-format=") == 0) {
      const auto v = value("--page-format");
      // The length is tested first, so std::stoi below gets exactly two digits each time and has
      // no reason to throw.
      if (!v || v->size() != 4 || !hapto::all_digits(*v, 0, 4)) {
        return std::string("--page-format takes four digits LLPP (3218: 32 cells, 18 lines)");
      }
      // 3218 gives 32 cells and 18 lines; two decimal digits reach 99 at most, so the casts lose
      // nothing.
      o.limits = hapto::PageFormat{static_cast<int16_t>(std::stoi(v->substr(0, 2))),
                                   static_cast<int16_t>(std::stoi(v->substr(2, 2)))};
    } else if (arg.compare(0, 5, "--no-") == 0) {
      // "--no-trailing-blank" looks up "trailing-blank". This branch must stay ahead of the one
      // for unknown options, which takes whatever else starts with a dash.
      const auto rule = hapto::lint_rule_named(arg.substr(5));
      if (!rule) return "no rule is called " + arg.substr(5) + " (haptolint --rules lists them)";
      o.lint.enabled[static_cast<int>(*rule)] = false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else {
      o.files.push_back(arg);
    }
  }
  // Tested after the loop, so --help and --rules work with no document named.
  if (o.files.empty()) return std::string("give a document to check");
  return std::nullopt;
}

// Checks one document, printing its findings as they are final. The number found, or -1 on
// trouble (reported).
long check(const std::string& file, const Options& o) {
  hapto::BaseReader reader;
  if (auto e = reader.open(file)) {
    std::fprintf(stderr, "haptolint: %s: %s\n", file.c_str(), e->what.c_str());
    return -1;
  }
  // A copy for this document, so its own format does not carry over to the next one. Limits from
  // the command line win over reader.format(), which is asked only after open() has succeeded.
  hapto::LintOptions lint = o.lint;
  lint.limits = o.limits ? *o.limits : reader.format();
  hapto::Linter linter(lint);
  std::vector<LintFinding> ready;
  std::string out;
  long found = 0;
  // Formats and counts what is in ready, then empties it so that nothing is counted twice. The
  // text collects in out and is written once it passes 64 KiB, not finding by finding.
  auto emit = [&] {
    for (const LintFinding& f : ready) append_finding(out, file, f, o.json);
    found += static_cast<long>(ready.size());
    ready.clear();
    if (out.size() > 64 * 1024) flush(out);
  };
  hapto::LineView line;
  while (reader.next(line)) {
    linter.add_line(line);
    linter.take_ready(ready);
    if (!ready.empty()) emit();
  }
  // After a read error finish() is left out, so the break is not judged as the end of the
  // document. The findings already taken are still printed below.
  if (!reader.error()) {
    linter.finish();
    linter.take_ready(ready);
  }
  emit();
  flush(out);
  if (const auto& e = reader.error()) {
    // The findings go out before the message on stderr, which keeps their order when both streams
    // end in the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "haptolint: %s: page %d, line %d: %s\n", file.c_str(), e->page, e->line,
                 e->what.c_str());
    return -1;
  }
  if (!o.json) {
    std::printf("%s: %s\n", file.c_str(),
                found == 0 ? "no warnings" : plural(static_cast<int>(found), "warning").c_str());
  }
  return found;
}

int run(int argc, char** argv) {
  Options o;
  if (auto e = parse_options(argc, argv, o)) {
    if (e->empty()) return 0;
    std::fprintf(stderr, "haptolint: %s (haptolint --help lists the options)\n", e->c_str());
    return 2;
  }
  bool trouble = false, found = false;
  for (const std::string& file : o.files) {
    // A document that fails does not stop the loop: the rest are still checked, and -1 counts as
    // trouble, not as a finding.
    const long n = check(file, o);
    trouble = trouble || n < 0;
    found = found || n > 0;
  }
  // stdout is buffered, so a failed write may show only at fflush; ferror catches one from
  // earlier, which flush() does not report. Without both tests a full disk could pass for a
  // document with no findings.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "haptolint: cannot write standard output\n");
    return 2;
  }
  // Trouble outranks findings: one document with 3 findings and one that cannot be read give 2.
  return trouble ? 2 : found ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  return run(argc, argv);
}

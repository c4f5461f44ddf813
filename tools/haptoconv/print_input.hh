#pragma once
#include <optional>
#include <string>

#include "document/braille_formats.hh"

namespace hapto {

// Print text (or braille kana) as the input of haptoconv: its options and its translation into
// a braille document.
struct PrintInput {
  bool from_txt = false;         // --from txt: the input (also "-") is print text
  bool sjis = false;             // --sjis: the input is Shift-JIS, not UTF-8
  bool kana = false;             // --kana: the input is braille kana as written, not print
  int indent = 2;                // --indent N: blank cells that start a paragraph
  std::string user_dictionary;   // --user-dictionary FILE (default HAPTO.udc beside the program)
  std::string mecab_dictionary;  // --mecab-dictionary DIR (default: MeCab's own choice)
};

// The lines of haptoconv --help about print input.
extern const char* const kPrintInputUsage;

// Takes the print input options out of argv (argc shrinks), so the other options are parsed
// as before. A message when one of them is wrong.
std::optional<std::string> take_print_options(int& argc, char** argv, PrintInput& p);

// Reads the print text of path ("-" for standard input) and translates it into doc, with the
// page format given or 32 cells by 18 lines. Characters with no braille form are reported on
// standard error with their braille page and line and their text line; the translation goes
// on without them. A message when the text cannot be read or translated.
std::optional<std::string> print_text_document(const std::string& path, const PrintInput& p,
                                               const std::optional<PageFormat>& format,
                                               const char* argv0, BrailleText& doc);

}  // namespace hapto
